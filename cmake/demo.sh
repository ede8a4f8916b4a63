#!/usr/bin/env bash
# Sets up, builds the Windows tree and runs a demo launch under Wine: a
# stand-in main window is started, then the launcher with a file name, and
# what the window received and the launcher's exit code are printed.
set -euo pipefail
KV_ROOT="$(cd "$(dirname "$0")/.." && pwd)"
source "$KV_ROOT/cmake/headless.sh"

bash "$KV_ROOT/cmake/setup.sh"
kv_configure windows mingw-i686.cmake Release
cmake --build "$KV_BUILD/windows" -j "$(nproc)" >/dev/null

demo="$KV_ROOT/demo"
rm -rf "$demo" && mkdir -p "$demo"
cp "$KV_BUILD/windows/bin/Korvane.exe" "$demo/"
cp "$KV_BUILD/windows/bin/frame_stub.exe" "$demo/KorvaneStandIn.exe"
echo "demo folder: $demo"

trap kv_stop_headless EXIT
kv_start_display
kv_prepare_wine "$KV_BUILD/windows/wineprefix"
cd "$demo"

launch() {
  echo "\$ Korvane.exe $*"
  local code=0
  wine Korvane.exe "$@" || code=$?
  echo "exit code: $code"
}

echo "== 1. no application is running"
echo "   (starting the application is not built yet: the launcher reports exit code 1)"
launch take1.wav

echo "== 2. the application's main window is open"
wine KorvaneStandIn.exe --log "$demo/received.log" >"$demo/stand-in.out" 2>/dev/null &
stand_in=$!
for _ in $(seq 300); do grep -q ready "$demo/stand-in.out" 2>/dev/null && break; sleep 0.1; done
launch take1.wav
launch "_NR_"
echo "records received by the main window (the second launch only brought it to the front):"
while read -r record; do
  hex=${record##*bytes=}
  text=$(printf '%s' "${hex%00}" | sed 's/../\\x&/g')
  printf '  %s  text="%b"\n' "$record" "$text"
done < "$demo/received.log"
kill "$stand_in" 2>/dev/null || true
