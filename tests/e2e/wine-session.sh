#!/usr/bin/env bash
# Runs a command (typically: wine PROGRAM ...) in a Wine session of its own: a private copy of the
# tree's prefix (so its own wine server: named events, shared blocks and
# windows are not seen by other sessions) on a headless X display of its own
# (so focus and always-on-top windows do not cross either). Lets end-to-end
# cases that use the same fixed names run side by side.
#
# Usage: wine-session.sh WINE_ENV NAME COMMAND [ARGS...]
# WINE_ENV: the tree's wine.env (the Wine tools found and the tree's prefix).
set -euo pipefail
KV_ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
source "$KV_ROOT/cmake/headless.sh"
kv_wine_tools "$1"
base="$kv_wineprefix" name="$2"
shift 2
prefix="$base-sessions/$name"

kv_wine_environment "$prefix"
if [[ ! -f "$prefix/system.reg" ]]; then
  rm -rf "$prefix"
  mkdir -p "$(dirname "$prefix")"
  if [[ -f "$base/system.reg" ]]; then
    # Linked, not copied (the prefix is large); the registry files, which the
    # session's server rewrites, get copies of their own.
    cp -al "$base" "$prefix"
    for file in "$base"/*.reg "$base"/.update-timestamp; do
      [[ -f "$file" ]] && cp --remove-destination "$file" "$prefix/"
    done
  else
    "$kv_wine" wineboot -i </dev/null >/dev/null 2>&1
    "$kv_wineserver" -w
  fi
fi

display_file=$(mktemp)
"$kv_xvfb" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb=$!
trap '"$kv_wineserver" -k >/dev/null 2>&1 || true; kill $xvfb 2>/dev/null || true; rm -f "$display_file"' EXIT
for _ in $(seq 100); do
  [[ -s "$display_file" ]] && break
  sleep 0.05
done
export DISPLAY=":$(tr -d '\n' <"$display_file")"

"$kv_wineserver" -p >/dev/null 2>&1 </dev/null || true
"$kv_wine" wineboot </dev/null >/dev/null 2>&1
# With no window manager on the display, Wine would wait 2 s for one at
# every window it hides; windows left unmanaged go at once.
"$kv_wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
"$@"
