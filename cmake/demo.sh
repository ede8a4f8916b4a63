#!/usr/bin/env bash
# Sets up, builds what the demo runs, lays out an install folder and launches
# the launcher twice under Wine: first with no application running (startup
# screen, application started, hand-shake), then with a file name that is
# handed over to the running application. The install folder, the logs and
# the screenshots (PNG) land in demo/ beside the trees ($KV_BUILD/demo).
set -euo pipefail
KV_ROOT="$(cd "$(dirname "$0")/.." && pwd)"
source "$KV_ROOT/cmake/headless.sh"

kv_check_build_folder
bash "$KV_ROOT/cmake/setup.sh" demo
kv_configure windows
bash "$KV_ROOT/cmake/check-setup.sh" demo "$KV_BUILD/windows"
kv_wine_tools "$KV_BUILD/windows/wine.env"
echo "building the launcher, a stand-in application and a resource library ..."
cmake --build "$KV_BUILD/windows" -j "${KV_JOBS:-$(nproc)}" --target Korvane frame_stub common_rsc screen_shot >/dev/null

demo="$KV_BUILD/demo"
install="$demo/Korvane"
bin="$KV_BUILD/windows/bin"
rm -rf "$demo" && mkdir -p "$install/System"
cp "$bin/Korvane.exe" "$install/"
cp "$bin/frame_stub.exe" "$install/Korvane-app.exe"
cp "$bin/common_rsc.dll" "$install/System/CommonRsc.dll"
echo "install folder: $install"
echo "  Korvane.exe (the launcher), Korvane-app.exe (a stand-in application),"
echo "  System/CommonRsc.dll (the startup picture, bitmap 261)"

trap kv_stop_headless EXIT
kv_start_display
kv_prepare_wine "$kv_wineprefix"
cd "$install"
# The startup screen on, whatever an earlier run left in the prefix.
"$kv_wine" reg delete 'HKCU\Software\Halvard Sonics\KorvanePro6\General' /v StartupScreen /f \
  </dev/null >>"$demo/wine.out" 2>&1 || true
log="$demo/stand-in.log"
# The stand-in logs what it sees and signals that it is up 3 s after its
# window opened, so the startup screen stays long enough to be seen.
export KV_STAND_IN_LOG="$("$kv_winepath" -w "$log")" KV_STAND_IN_EVENT_DELAY_MS=3000

# A started application inherits the launcher's output: launches write to
# files, never to a pipe that would stay open while the application runs.
launch() {
  local code=0
  "$kv_wine" Korvane.exe "$@" </dev/null >>"$demo/wine.out" 2>&1 || code=$?
  echo "$code"
}

record_text() { # hex bytes of a logged record, without its terminator
  local hex=${1##*bytes=}
  printf '%b' "$(printf '%s' "${hex%00}" | sed 's/../\\x&/g')"
}

echo
echo "== the first launch: no application is running"
"$kv_wine" "$bin/screen_shot.exe" "$("$kv_winepath" -w "$demo/startup-screen.png")" VtStartupScreen \
  </dev/null >>"$demo/wine.out" 2>&1 &
shot=$!
code=$(launch first.wav)
screen=0
wait "$shot" && screen=1
command=$(grep -m1 '^start ' "$log" | sed 's/.*command=//')
loader=$(grep -m1 '^loader ' "$log" || true)
if ((screen)); then
  echo "   startup screen: shown, screenshot in $demo/startup-screen.png"
else
  echo "   startup screen: not seen"
fi
echo "   application started, given the launcher's path first: $command"
if [[ $loader =~ pid=([0-9]+)\ constant=([0-9]+) ]]; then
  echo "   from the launcher's shared block \"KvLoader\" it learned the launcher's process id," \
    "${BASH_REMATCH[1]}, and the constant ${BASH_REMATCH[2]}"
else
  echo "   it found no shared block \"KvLoader\" of the launcher"
fi
if grep -q '^event set' "$log"; then
  echo "   it signalled \"KvLoaderEvent\"; $( ((screen)) && echo "the screen closed and ")the launcher ended"
fi
echo "   exit code of the first launch: $code"

echo
echo "== the second launch: the application is running, a file is opened"
code=$(launch "second take.wav")
record=$(grep '^record ' "$log" | tail -1 || true)
cb=${record#*cbData=}
echo "   the main window received ${cb%% *} bytes: this text, then its terminator"
echo "      $(record_text "$record")"
echo "   no second application: $(grep -c '^start ' "$log") application started in all"
echo "   exit code of the second launch: $code"
"$kv_wine" "$bin/screen_shot.exe" "$("$kv_winepath" -w "$demo/application.png")" KorvaneFrame \
  </dev/null >>"$demo/wine.out" 2>&1 && echo "   the application's window: $demo/application.png"
