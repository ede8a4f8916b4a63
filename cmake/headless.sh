# Sourced by the top-level scripts and the Wine launchers: the build folder,
# the configure step of a tree, a private headless X server and the Windows
# tree's Wine prefix. The trees live under $KV_BUILD (default: build/ in the
# source tree), which must be writable; the checkout itself may be read-only.

KV_BUILD="${KV_BUILD:-$KV_ROOT/build}"

# Stops the calling script with one sentence when the trees cannot be written.
kv_check_build_folder() {
  local probe
  if ! mkdir -p "$KV_BUILD" 2>/dev/null || ! probe=$(mktemp -p "$KV_BUILD" 2>/dev/null); then
    echo "Cannot write the build folder $KV_BUILD: set KV_BUILD to a folder you can write, e.g. KV_BUILD=\$HOME/korvane-build bash cmake/$(basename "$0")." >&2
    exit 1
  fi
  rm -f "$probe"
}

# The Wine tools the Windows tree's configure step found, and its prefix:
# kv_wine, kv_wineserver, kv_winepath, kv_xvfb, kv_wineprefix.
kv_wine_tools() {
  # shellcheck disable=SC1090
  source "$1"
}

# Wine's settings for the prefix $1; file names in UTF-8 whatever the caller's
# locale (a test's LC_ALL still applies).
kv_wine_environment() {
  export WINEPREFIX="$1" WINEARCH=win32 WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml=" \
    LANG=C.UTF-8
}

kv_start_display() {
  local display
  for display in $(seq 90 130); do
    [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]] && continue
    "$kv_xvfb" ":$display" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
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
  kv_wine_environment "$1"
  if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    "$kv_wine" wineboot -i </dev/null >/dev/null 2>&1
    "$kv_wineserver" -w
  fi
  # One wine server and one set of Wine's own service processes for the whole
  # run, started here with no terminal or pipe, so that no test program's
  # output stays open through a service it happened to start.
  "$kv_wineserver" -p >/dev/null 2>&1 </dev/null || true
  "$kv_wine" wineboot </dev/null >/dev/null 2>&1
}

kv_stop_headless() {
  [[ -n "${WINEPREFIX:-}" ]] && "$kv_wineserver" -k >/dev/null 2>&1 || true
  [[ -n "${KV_XVFB_PID:-}" ]] && kill "$KV_XVFB_PID" 2>/dev/null || true
}

# Configures tree $1 from its preset in CMakePresets.json, under $KV_BUILD;
# further arguments go to cmake. CI builds treat warnings as errors.
kv_configure() {
  local tree="$1"
  shift
  local werror=OFF
  [[ -n ${CI:-} ]] && werror=ON
  cmake --preset "$tree" -S "$KV_ROOT" -B "$KV_BUILD/$tree" -DKV_WERROR=$werror "$@" >/dev/null
}
