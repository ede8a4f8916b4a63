#!/usr/bin/env bash
# Sets up, builds both trees and runs every test: the native tree's unit tests
# under the sanitizers, the Windows tree's unit and end-to-end tests under Wine.
set -euo pipefail
KV_ROOT="$(cd "$(dirname "$0")/.." && pwd)"
source "$KV_ROOT/cmake/headless.sh"
jobs=${KV_JOBS:-$(nproc)}

bash "$KV_ROOT/cmake/setup.sh" test
kv_configure native linux-i686.cmake Debug
kv_configure windows mingw-i686.cmake Release
cmake --build "$KV_BUILD/native" -j "$jobs"
cmake --build "$KV_BUILD/windows" -j "$jobs"

trap kv_stop_headless EXIT
kv_start_display
kv_prepare_wine "$KV_BUILD/windows/wineprefix"

status=0
echo "== native tree (32-bit Linux, sanitizers)"
ctest --test-dir "$KV_BUILD/native" -j "$jobs" --output-on-failure || status=1
echo "== windows tree (32-bit Windows under Wine)"
ctest --test-dir "$KV_BUILD/windows" -j "$jobs" --output-on-failure --timeout 600 || status=1
exit $status
