#!/usr/bin/env bash
# Builds the native tree without sanitizers, optimised, and runs every
# benchmark program (or the ones named: bash cmake/bench.sh block_bench).
set -euo pipefail
KV_ROOT="$(cd "$(dirname "$0")/.." && pwd)"
source "$KV_ROOT/cmake/headless.sh"

bash "$KV_ROOT/cmake/setup.sh" bench
cmake -S "$KV_ROOT" -B "$KV_ROOT/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKV_SANITIZE=OFF -DCMAKE_TOOLCHAIN_FILE="$KV_ROOT/cmake/linux-i686.cmake" >/dev/null
cmake --build "$KV_ROOT/build/bench" -j "$(nproc)" >/dev/null
programs=("$@")
if ((${#programs[@]} == 0)); then
  mapfile -t programs < <(find "$KV_ROOT/build/bench/bench" -maxdepth 1 -type f -executable -name '*_bench' -printf '%f\n' | sort)
fi
for program in "${programs[@]}"; do
  echo "== $program"
  "$KV_ROOT/build/bench/bench/$program"
done
