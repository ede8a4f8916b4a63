#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for both build trees and the
# Wine-based tests. Idempotent; prints nothing when everything is present.
set -euo pipefail

need_packages=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi

for p in g++-multilib g++-mingw-w64-i686-posix wine wine32:i386 xvfb xauth ninja-build cmake \
         googletest libgtest-dev libbenchmark-dev clang lld llvm-dev lua5.4 \
         libpcre2-dev:i386 liblua5.4-dev:i386 libmimalloc-dev:i386 libjemalloc-dev:i386 \
         libbenchmark-dev:i386 libexpat1-dev:i386 clang-format locales; do
  have "$p" || need_packages+=("$p")
done

if ((${#need_packages[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null
  apt-get install -y -qq --no-install-recommends "${need_packages[@]}" >/dev/null
fi

# The thread tests need a user locale whose decimal separator is a comma.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
