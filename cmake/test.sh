#!/usr/bin/env bash
# Sets up, builds the three trees and runs every test: the native tree's unit
# tests under the sanitizers with g++ (build/native) and with clang
# (build/native-clang, which also fuzzes each fuzz target with libFuzzer for
# a bounded time), and the Windows tree's unit and end-to-end tests under
# Wine (build/windows). Full build and test logs: build/logs/.
set -euo pipefail
KV_ROOT="$(cd "$(dirname "$0")/.." && pwd)"
source "$KV_ROOT/cmake/headless.sh"
source "$KV_ROOT/cmake/report.sh"
jobs=${KV_JOBS:-$(nproc)}
start=$SECONDS

bash "$KV_ROOT/cmake/setup.sh" test
kv_configure native linux-i686.cmake Debug
# KV_FUZZ_SECONDS: how long each fuzz target runs (default: its share of two minutes).
kv_configure native-clang linux-i686-clang.cmake Debug -DKV_LIBFUZZER=ON -DKV_FUZZ_SECONDS="${KV_FUZZ_SECONDS:-}"
kv_configure windows mingw-i686.cmake Release

# Wine makes its prefix meanwhile: that is mostly waiting.
trap kv_stop_headless EXIT
kv_start_display
prefix="$KV_BUILD/windows/wineprefix"
export WINEPREFIX="$prefix" # for the clean-up, whatever happens first
(kv_prepare_wine "$prefix") &
wine_ready=$!

status=0
rm -f "$KV_LOGS"/*-tests.log
run_tree() {
  local tree="$1" label="$2"
  shift 2
  if kv_build_tree "$tree" "$label"; then
    kv_test_tree "$tree" "$label" "$@" || status=1
  else
    status=1
  fi
}
run_tree native "native, g++, sanitizers"
run_tree native-clang "native, clang, sanitizers, libFuzzer"
wait "$wine_ready" || true
kv_prepare_wine "$prefix"
run_tree windows "windows, mingw-w64, under Wine" --timeout 600

kv_closing_counts "$KV_LOGS"/*-tests.log
if ((status == 0)); then
  echo "all tests passed in $(kv_seconds_since $start)"
else
  echo "SOME TESTS FAILED (in $(kv_seconds_since $start)); logs in $KV_LOGS"
fi
exit $status
