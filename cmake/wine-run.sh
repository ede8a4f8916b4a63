#!/usr/bin/env bash
# Runs a Windows program of a tree under Wine, in the tree's prefix and on the
# headless X server of the tree's Wine session; starts and ends that session.
#
#   wine-run.sh WINE_ENV PROGRAM [ARGS...]
#   wine-run.sh WINE_ENV --start    X server, prefix (made when missing), wine server
#   wine-run.sh WINE_ENV --stop
#
# WINE_ENV is the tree's wine.env: the Wine tools its configure step found and
# its prefix. A running session's display is kept beside the prefix.
set -euo pipefail
KV_ROOT="$(cd "$(dirname "$0")/.." && pwd)"
source "$KV_ROOT/cmake/headless.sh"
kv_wine_tools "$1"
shift
session="$kv_wineprefix.session"

case "${1:-}" in
--start)
  # shellcheck disable=SC1090
  if [[ -f $session ]] && source "$session" && kill -0 "$KV_XVFB_PID" 2>/dev/null; then
    exit 0
  fi
  kv_start_display
  kv_prepare_wine "$kv_wineprefix"
  printf 'export DISPLAY=%s\nKV_XVFB_PID=%s\n' "$DISPLAY" "$KV_XVFB_PID" >"$session"
  ;;
--stop)
  # shellcheck disable=SC1090
  [[ -f $session ]] && source "$session"
  export WINEPREFIX="$kv_wineprefix"
  kv_stop_headless
  rm -f "$session"
  ;;
*)
  # shellcheck disable=SC1090
  [[ -f $session ]] && source "$session"
  kv_wine_environment "$kv_wineprefix"
  exec "$kv_wine" "$@"
  ;;
esac
