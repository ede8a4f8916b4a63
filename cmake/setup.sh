#!/usr/bin/env bash
# Installs what a Debian 12 ("bookworm", the release with CMake 3.25) machine
# lacks for one of the project's commands; prints nothing when all is there.
#
#   bash cmake/setup.sh demo    the Windows tree and Wine (cmake/demo.sh)
#   bash cmake/setup.sh test    and the native trees, g++ and clang (cmake/test.sh; the default)
#   bash cmake/setup.sh bench   and the benchmark library and its peers (cmake/bench.sh)
#   bash cmake/setup.sh --list test    prints a command's packages, one a line
#
# cmake/check-setup.sh, run by each command after its configure steps, fails
# when a tree found a program or library (kv-requirements.txt) from a package
# that the command's list here does not install: add the package it names.
#
# Changes to the system: the packages below, the i386 architecture added to
# dpkg (Wine and the 32-bit libraries), and for the tests the de_DE.UTF-8
# locale. Installing needs root; finding that nothing is missing does not.
set -euo pipefail

# Each set adds to the one before it. One package a line.
demo_packages=(
  cmake
  ninja-build
  googletest
  g++-mingw-w64-i686-posix
  wine
  wine32:i386
  xvfb
  mingw-w64-tools
  libwine-dev:i386
)
test_packages=(
  g++-multilib
  libexpat1-dev:i386
  clang
  lld
  libclang-rt-dev
  llvm
  locales
  lua5.4
)
bench_packages=(
  libbenchmark-dev:i386
  libpcre2-dev:i386
  liblua5.4-dev:i386
  libmimalloc-dev:i386
  libjemalloc-dev:i386
  libmsgpack-dev:i386
)
# The thread tests need a user locale whose decimal separator is a comma.
test_locale=de_DE.UTF-8

list_only=
if [[ ${1:-} == --list ]]; then
  list_only=yes
  shift
fi
purpose=${1:-test}
case "$purpose" in
demo) wanted=("${demo_packages[@]}") ;;
test) wanted=("${demo_packages[@]}" "${test_packages[@]}") ;;
bench) wanted=("${demo_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}") ;;
*)
  echo "usage: bash cmake/setup.sh [--list] [demo|test|bench]" >&2
  exit 2
  ;;
esac

if [[ -n $list_only ]]; then
  printf '%s\n' "${wanted[@]}"
  exit 0
fi

have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
has_locale() { [[ $(locale -a 2>/dev/null) =~ (^|$'\n')${test_locale/UTF-8/utf8}($|$'\n') ]]; }
# Debian 12 or later; a named release (testing, a derivative) passes.
new_enough_debian() {
  local release
  release=$(cut -d. -f1 /etc/debian_version 2>/dev/null) || return 1
  [[ ! $release =~ ^[0-9]+$ ]] || ((release >= 12))
}

missing=()
for package in "${wanted[@]}"; do
  have "$package" || missing+=("$package")
done
add_i386=$([[ $(dpkg --print-foreign-architectures) =~ (^|$'\n')i386($|$'\n') ]] || echo yes)
make_locale=$([[ $purpose == demo ]] || has_locale || echo yes)
if ((${#missing[@]} == 0)) && [[ -z $add_i386 && -z $make_locale ]]; then
  exit 0
fi

if ((EUID != 0)); then
  echo "This machine lacks what the $purpose command needs:" >&2
  ((${#missing[@]})) && echo "  packages: ${missing[*]}" >&2
  [[ -n $add_i386 ]] && echo "  the i386 architecture in dpkg" >&2
  [[ -n $make_locale ]] && echo "  the $test_locale locale" >&2
  echo "Run as root, then again: sudo bash cmake/setup.sh $purpose" >&2
  exit 1
fi
if ! new_enough_debian; then
  echo "cmake/setup.sh installs with apt on Debian 12 (bookworm) or later (CMake 3.25);" \
    "this is $(. /etc/os-release 2>/dev/null && echo "${PRETTY_NAME:-unknown}")." >&2
  echo "Install the equivalents of: ${missing[*]}" >&2
  exit 1
fi

[[ -n $add_i386 ]] && dpkg --add-architecture i386
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
if [[ $purpose != demo ]] && ! has_locale; then
  echo "setup: making the $test_locale locale"
  localedef -i "${test_locale%%.*}" -f UTF-8 "$test_locale"
fi
