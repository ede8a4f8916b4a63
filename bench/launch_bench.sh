#!/usr/bin/env bash
# Launch benchmark under Wine: the time from starting the launcher to the
# stand-in application's main window, with the startup screen off and on,
# against the least any launcher must do (a program of no framework that
# loads the same system libraries and starts the stand-in) and against
# starting the stand-in directly; the hand-over of a file to a running
# stand-in against the least launcher's (medians of 10 interleaved rounds,
# ratios per round); and the launcher's CPU time while it waits 5 s for the
# application to signal. Prints markdown tables and, when KV_BENCH_REPORT
# names a file, appends them to it.
set -euo pipefail
KV_ROOT="$(cd "$(dirname "$0")/.." && pwd)"
source "$KV_ROOT/cmake/headless.sh"
bin="$KV_BUILD/windows/bin"
wine_env="$KV_BUILD/windows/wine.env"

# Inside the session: outputs go to files, as a started application inherits
# them and a pipe would stay open while it runs.
measure() {
  local work=$1
  kv_wine_tools "$wine_env"
  "$kv_wine" "$bin/launch_bench.exe" 10 </dev/null >"$work/launch.md" 2>&1

  # Wine reports no CPU time of other processes, so the system's account of
  # the launcher's process is read: from 1 s after its start (set-up done,
  # the application's window up) to 6 s, while the application delays its
  # signal.
  KV_STAND_IN_EVENT_DELAY_MS=6500 "$kv_wine" "$bin/Korvane.exe" </dev/null >"$work/wait.out" 2>&1 &
  local launcher=$!
  cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$launcher/stat"; }
  sleep 1
  local first last
  first=$(cpu_ticks)
  sleep 5
  last=$(cpu_ticks)
  wait "$launcher" || true
  echo $(((last - first) * 1000 / $(getconf CLK_TCK))) >"$work/wait_ms"
}

if [[ "${1:-}" == --in-session ]]; then
  measure "$2"
  exit
fi

kv_check_build_folder
bash "$KV_ROOT/cmake/setup.sh" demo
kv_configure windows
bash "$KV_ROOT/cmake/check-setup.sh" demo "$KV_BUILD/windows"
kv_wine_tools "$wine_env"
cmake --build "$KV_BUILD/windows" -j "${KV_JOBS:-$(nproc)}" --target Korvane frame_stub launch_bench least_launcher common_rsc >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$KV_ROOT/tests/e2e/wine-session.sh" "$wine_env" bench bash "$0" --in-session "$work"

{
  echo "#### Launch ($(date -u '+%Y-%m-%d %H:%M UTC'), $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $("$kv_wine" --version), $(nproc) cores)"
  echo
  tr -d '\r' <"$work/launch.md"
  echo
  echo "| launcher waiting for the application | CPU time |"
  echo "|---|---|"
  echo "| 5 s of waiting (system account, resolution $((1000 / $(getconf CLK_TCK))) ms) | $(cat "$work/wait_ms") ms |"
} >"$work/report.md"
cat "$work/report.md"
if [[ -n "${KV_BENCH_REPORT:-}" ]]; then
  cat "$work/report.md" >>"$KV_BENCH_REPORT"
fi
