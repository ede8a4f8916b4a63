# Sourced by the top-level scripts: a private headless X server and the Windows
# tree's Wine prefix, both taken down when the calling script exits. The trees
# live under $KV_BUILD (default: build/ in the source tree).

KV_BUILD="${KV_BUILD:-$KV_ROOT/build}"

kv_start_display() {
  local display
  for display in $(seq 90 130); do
    [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]] && continue
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    KV_XVFB_PID=$!
    export DISPLAY=":$display"
    for _ in $(seq 50); do
      [[ -e /tmp/.X11-unix/X$display ]] && return 0
      kill -0 "$KV_XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
  done
  echo "cannot start a headless X server" >&2
  return 1
}

kv_prepare_wine() {
  export WINEPREFIX="$1" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    wineboot -i >/dev/null 2>&1
    wineserver -w
  fi
  # One wine server and one set of Wine's own service processes for the whole
  # run, started here with no terminal or pipe, so that no test program's
  # output stays open through a service it happened to start.
  wineserver -p >/dev/null 2>&1 </dev/null || true
  wine wineboot </dev/null >/dev/null 2>&1
}

kv_stop_headless() {
  [[ -n "${WINEPREFIX:-}" ]] && wineserver -k >/dev/null 2>&1 || true
  [[ -n "${KV_XVFB_PID:-}" ]] && kill "$KV_XVFB_PID" 2>/dev/null || true
}

kv_configure() {
  local tree="$1" toolchain="$2" type="$3"
  cmake -S "$KV_ROOT" -B "$KV_BUILD/$tree" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
    -DCMAKE_TOOLCHAIN_FILE="$KV_ROOT/cmake/$toolchain" "${@:4}" >/dev/null
}
