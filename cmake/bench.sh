#!/usr/bin/env bash
# Builds the native tree without sanitizers, optimised (build/bench), runs
# every benchmark program (build/bench/bench/*_bench) and every
# bench/*_bench.sh script, and writes the tables they publish into
# PERFORMANCE.md beside the README, under a header naming the date, the
# processor, the compiler and the build flags. Programs' console output goes
# to build/logs/.
#
# Named benchmarks only (bash cmake/bench.sh string_bench launch_bench): their
# tables go to build/bench/PERFORMANCE.md, and PERFORMANCE.md stays as it is.
set -euo pipefail
KV_ROOT="$(cd "$(dirname "$0")/.." && pwd)"
source "$KV_ROOT/cmake/headless.sh"
source "$KV_ROOT/cmake/report.sh"
jobs=${KV_JOBS:-$(nproc)}
tree="$KV_BUILD/bench"

kv_check_build_folder
bash "$KV_ROOT/cmake/setup.sh" bench
kv_configure bench
bash "$KV_ROOT/cmake/check-setup.sh" bench "$KV_BUILD/bench"
kv_build_tree bench "benchmarks" benchmarks

benchmarks=("$@")
if ((${#benchmarks[@]} == 0)); then
  report="$KV_ROOT/PERFORMANCE.md"
  mapfile -t benchmarks < <(
    find "$tree/bench" -maxdepth 1 -type f -executable -name '*_bench' -printf '%f\n'
    find "$KV_ROOT/bench" -maxdepth 1 -type f -name '*_bench.sh' -printf '%f\n' | sed 's/\.sh$//'
  )
  mapfile -t benchmarks < <(printf '%s\n' "${benchmarks[@]}" | sort)
else
  report="$tree/PERFORMANCE.md"
fi

flags=$(sed -n 's/^CMAKE_CXX_FLAGS\(_RELEASE\)\{0,1\}:STRING=//p' "$tree/CMakeCache.txt" | xargs)
compiler=$(awk -F'\t' '$2 == "CMAKE_CXX_COMPILER" { print $1 }' "$tree/kv-requirements.txt")
processor=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
cat >"$report" <<EOF
# Performance

Written by \`bash cmake/bench.sh\`, which builds the benchmarks and runs them;
every table below is what a benchmark program printed at the end of its run.
Do not edit by hand: run the script again.

- date: $(date -u '+%Y-%m-%d %H:%M UTC')
- processor: ${processor:-unknown} ($(nproc) logical processors; load average $(cut -d' ' -f1-3 /proc/loadavg) at the start)
- compiler: $("$compiler" --version | head -n 1), 32-bit native tree
- build flags: \`$flags\` (release, no sanitizers)

Each figure is the median of interleaved repetitions with the lowest and the
highest in brackets. The machine may be shared: figures of different runs vary.

EOF

export KV_ROOT KV_BUILD KV_BENCH_REPORT="$report"
status=0
for benchmark in "${benchmarks[@]}"; do
  log="$KV_LOGS/$benchmark.log"
  before=$(stat -c %s "$report")
  echo "== $benchmark (console output in $log)"
  if [[ -x $tree/bench/$benchmark ]]; then
    command=("$tree/bench/$benchmark")
  elif [[ -f $KV_ROOT/bench/$benchmark.sh ]]; then
    command=(bash "$KV_ROOT/bench/$benchmark.sh")
  else
    echo "no benchmark program or script named $benchmark" >&2
    status=1
    continue
  fi
  outcome=ok
  if ! "${command[@]}" >"$log" 2>&1; then
    echo "$benchmark FAILED; the end of its output:"
    tail -n 20 "$log" | sed 's/^/  | /'
    status=1
    outcome="The run failed: no figures."
  fi
  if (($(stat -c %s "$report") == before)); then
    [[ $outcome == ok ]] && outcome="The program printed no table."
    printf '### %s\n\n%s\n\n' "$benchmark" "$outcome" >>"$report"
  fi
  tail -c +"$((before + 1))" "$report"
done
echo "tables written to $report"
exit $status
