#!/usr/bin/env bash
# Runs a command (typically: wine PROGRAM ...) in a Wine session of its own: a private copy of the
# tree's prefix (so its own wine server: named events, shared blocks and
# windows are not seen by other sessions) on a headless X display of its own
# (so focus and always-on-top windows do not cross either). Lets end-to-end
# cases that use the same fixed names run side by side.
#
# Usage: wine-session.sh BASE_PREFIX NAME COMMAND [ARGS...]
set -euo pipefail
base="$1" name="$2"
shift 2
prefix="$base-sessions/$name"

export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=C.UTF-8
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
    WINEPREFIX="$prefix" wineboot -i >/dev/null 2>&1
    WINEPREFIX="$prefix" wineserver -w
  fi
fi
export WINEPREFIX="$prefix"

display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb=$!
trap 'wineserver -k >/dev/null 2>&1 || true; kill $xvfb 2>/dev/null || true; rm -f "$display_file"' EXIT
for _ in $(seq 100); do
  [[ -s "$display_file" ]] && break
  sleep 0.05
done
export DISPLAY=":$(tr -d '\n' <"$display_file")"

wineserver -p >/dev/null 2>&1 </dev/null || true
wine wineboot </dev/null >/dev/null 2>&1
# With no window manager on the display, Wine would wait 2 s for one at
# every window it hides; windows left unmanaged go at once.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
"$@"
