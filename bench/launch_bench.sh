#!/usr/bin/env bash
# Launch benchmark under Wine: the time from starting the launcher to the
# stand-in application's main window against starting the stand-in directly
# (medians of interleaved pairs, startup screen off), and the launcher's CPU
# time while it waits 5 s for the application to signal. Prints markdown
# tables and, when KV_BENCH_REPORT names a file, appends them to it.
set -euo pipefail
KV_ROOT="$(cd "$(dirname "$0")/.." && pwd)"
source "$KV_ROOT/cmake/headless.sh"

bash "$KV_ROOT/cmake/setup.sh"
kv_configure windows mingw-i686.cmake Release
cmake --build "$KV_BUILD/windows" -j "$(nproc)" --target Korvane frame_stub launch_bench >/dev/null
bin="$KV_BUILD/windows/bin"

trap kv_stop_headless EXIT
kv_start_display
kv_prepare_wine "$KV_BUILD/windows/wineprefix"
work=$(mktemp -d)
trap 'kv_stop_headless; rm -rf "$work"' EXIT

# Outputs go to files: a started application inherits them, and a pipe
# would stay open while it runs.
wine "$bin/launch_bench.exe" 10 </dev/null >"$work/launch.md" 2>&1

# Wine reports no CPU time of other processes, so the system's account of
# the launcher's process is read: from 1 s after its start (set-up done, the
# application's window up) to 6 s, while the application delays its signal.
KV_STAND_IN_EVENT_DELAY_MS=6500 wine "$bin/Korvane.exe" </dev/null >"$work/wait.out" 2>&1 &
launcher=$!
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$launcher/stat"; }
sleep 1
first=$(cpu_ticks)
sleep 5
last=$(cpu_ticks)
wait "$launcher" || true
ticks_per_second=$(getconf CLK_TCK)
wait_ms=$(((last - first) * 1000 / ticks_per_second))

{
  echo "### Launch ($(date -u '+%Y-%m-%d %H:%M UTC'), $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(wine --version), $(nproc) cores)"
  echo
  tr -d '\r' <"$work/launch.md"
  echo
  echo "| launcher waiting for the application | CPU time |"
  echo "|---|---|"
  echo "| 5 s of waiting (system account, resolution $((1000 / ticks_per_second)) ms) | $wait_ms ms |"
} >"$work/report.md"
cat "$work/report.md"
if [[ -n "${KV_BENCH_REPORT:-}" ]]; then
  cat "$work/report.md" >>"$KV_BENCH_REPORT"
fi
