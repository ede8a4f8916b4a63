#!/usr/bin/env bash
# Checks that cmake/setup.sh installs everything the configured trees found.
# Each tree lists the programs, libraries and files its configure step found
# in kv-requirements.txt (cmake/Requirements.cmake); each one is mapped to its Debian package with
# dpkg -S (as found, and with links and alternatives resolved), and the check
# fails, naming the package, when neither is one that
# `cmake/setup.sh PURPOSE` installs: a package of its list or one that such a
# package depends on (alternatives aside: apt may pick either).
#
#   bash cmake/check-setup.sh PURPOSE TREE_FOLDER...
set -euo pipefail
KV_ROOT="$(cd "$(dirname "$0")/.." && pwd)"
purpose="$1"
shift

native=$(dpkg --print-architecture)
listed=$(bash "$KV_ROOT/cmake/setup.sh" --list "$purpose")

# Every installed package as name:arch with its plain dependencies.
installed=$(dpkg-query -W -f='${db:Status-Abbrev}|${Package}:${Architecture}|${Pre-Depends}, ${Depends}\n' |
  sed -n 's/^ii *|//p')

# The packages that set-up installs: its list and, transitively, what those
# depend on without alternatives; one name:arch a line.
installs() {
  awk -v native="$native" -F'|' '
    # "name", "name:arch" or "name:any" in the context of a package of arch
    # "arch": the installed package meant, or "".
    function resolve(name, arch,   parts) {
      sub(/:any$/, "", name)
      if (name ~ /:/) return (name in deps) ? name : ""
      if ((name ":" arch) in deps) return name ":" arch
      if ((name ":all") in deps) return name ":all"
      if ((name ":" native) in deps) return name ":" native
      return ""
    }
    FNR == NR { deps[$1] = $2; next }
    { if ((found = resolve($0, native)) != "") queue[++tail] = found }
    END {
      while (head < tail) {
        package = queue[++head]
        if (package in done) continue
        done[package] = 1
        print package
        split(package, own, ":")
        count = split(deps[package], item, ",")
        for (i = 1; i <= count; i++) {
          if (item[i] ~ /\|/) continue
          name = item[i]; sub(/\(.*/, "", name); gsub(/[ \t]/, "", name)
          if (name != "" && (found = resolve(name, own[2])) != "") queue[++tail] = found
        }
      }
    }' <(printf '%s\n' "$installed") <(printf '%s\n' "$listed")
}

# The packages owning a file: "name" or "name:arch" words, as dpkg -S gives
# them, for the path as found and as resolved, with and without /usr (merged
# /usr: packages may ship /bin/x that is found as /usr/bin/x).
owners() {
  local path candidates=() real
  real=$(realpath -e "$1" 2>/dev/null || echo "$1")
  for path in "$1" "$real"; do
    candidates+=("$path")
    case $path in
    /usr/*) candidates+=("${path#/usr}") ;;
    *) candidates+=("/usr$path") ;;
    esac
  done
  dpkg -S "${candidates[@]}" 2>/dev/null | grep -v '^diversion ' | sed 's/: \/.*//; s/,/ /g' | tr ' ' '\n' |
    awk 'NF && !seen[$0]++' || true
}

# One owner as name:arch.
qualified() {
  if [[ $1 == *:* ]]; then
    echo "$1"
  elif grep -qx "$1:$native" <<<"$installed_names"; then
    echo "$1:$native"
  elif grep -qx "$1:all" <<<"$installed_names"; then
    echo "$1:all"
  else
    grep -m1 "^$1:" <<<"$installed_names" || echo "$1"
  fi
}

installed_names=$(cut -d'|' -f1 <<<"$installed")
allowed=$(installs)
status=0
# Files already found to come from a package set-up installs: the trees
# share most of theirs, and each dpkg -S takes a while.
declare -A passed
for tree in "$@"; do
  list="$tree/kv-requirements.txt"
  if [[ ! -f $list ]]; then
    echo "setup check: $list is missing (configure $tree first)" >&2
    status=1
    continue
  fi
  while IFS=$'\t' read -r file what; do
    [[ -n $file ]] || continue
    if [[ $file == - ]]; then
      echo "setup check: $(basename "$tree") looked for $what and found nothing: install it, and add" \
        "its package to the list of 'cmake/setup.sh $purpose'" >&2
      status=1
      continue
    fi
    [[ -n ${passed[$file]:-} ]] && continue
    mapfile -t packages < <(owners "$file")
    if ((${#packages[@]} == 0)); then
      echo "setup check: $(basename "$tree") uses $file ($what), which no Debian package installs" >&2
      status=1
      continue
    fi
    ok=
    for package in "${packages[@]}"; do
      grep -qx "$(qualified "$package")" <<<"$allowed" && ok=yes && break
    done
    if [[ -n $ok ]]; then
      passed[$file]=yes
    else
      echo "setup check: $(basename "$tree") uses $file ($what) from the package ${packages[0]}," \
        "which 'cmake/setup.sh $purpose' does not install: add ${packages[0]} to its list" >&2
      status=1
    fi
  done <"$list"
done
exit $status
