#!/usr/bin/env bash
# Sets up, builds the three trees and runs every test: the native tree's unit
# tests under the sanitizers with g++ (build/native) and with clang
# (build/native-clang, which also fuzzes each fuzz target with libFuzzer for
# a bounded time), and the Windows tree's unit and end-to-end tests under
# Wine (build/windows). The trees are the presets of CMakePresets.json, under
# $KV_BUILD (default: build/). Full build and test logs: build/logs/.
# With CI set (.ci/run), warnings are errors.
set -euo pipefail
KV_ROOT="$(cd "$(dirname "$0")/.." && pwd)"
source "$KV_ROOT/cmake/headless.sh"
source "$KV_ROOT/cmake/report.sh"
jobs=${KV_JOBS:-$(nproc)}
start=$SECONDS

kv_check_build_folder
bash "$KV_ROOT/cmake/setup.sh" test
kv_configure native
# KV_FUZZ_SECONDS: how long each fuzz target runs (default: its share of two minutes).
kv_configure native-clang -DKV_FUZZ_SECONDS="${KV_FUZZ_SECONDS:-}"
kv_configure windows
bash "$KV_ROOT/cmake/check-setup.sh" test "$KV_BUILD"/{native,native-clang,windows}

# Wine starts the Windows tree's session (X server, prefix) meanwhile: that
# is mostly waiting. Its tests end the session; so does the exit.
wine_run=("$KV_ROOT/cmake/wine-run.sh" "$KV_BUILD/windows/wine.env")
trap '"${wine_run[@]}" --stop' EXIT
("${wine_run[@]}" --start) &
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
run_tree windows "windows, mingw-w64, under Wine"

kv_closing_counts "$KV_LOGS"/*-tests.log
if ((status == 0)); then
  echo "all tests passed in $(kv_seconds_since $start)"
else
  echo "SOME TESTS FAILED (in $(kv_seconds_since $start)); logs in $KV_LOGS"
fi
exit $status
