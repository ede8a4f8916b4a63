# Sourced by cmake/test.sh and cmake/bench.sh (after headless.sh, with $jobs
# set): builds a tree and runs its tests with their full output in logs under
# $KV_BUILD/logs, and prints what a person reads: one line per build (a live
# step count on a terminal), the count of test programs done while a tree's
# tests run (live on a terminal, every 15 s otherwise), a short summary of
# each tree's tests with the skipped ones, and the output of whatever failed.

KV_LOGS="$KV_BUILD/logs"

kv_seconds_since() { echo "$((SECONDS - $1)) s"; }

# Folds ninja's "[n/m] ..." lines into one line rewritten in place.
kv_fold_progress() {
  local label="$1" line
  while IFS= read -r line; do
    if [[ -t 1 && $line =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
      printf '\r%s: building %s/%s' "$label" "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
    fi
  done
  [[ -t 1 ]] && printf '\r\033[K'
  return 0
}

# Builds tree $1 (shown as $2), or the targets named after them; on failure
# prints the compiler's messages.
kv_build_tree() {
  local tree="$1" label="$2" log="$KV_LOGS/$1-build.log" start=$SECONDS
  shift 2
  mkdir -p "$KV_LOGS"
  if (set -o pipefail && cmake --build "$KV_BUILD/$tree" -j "$jobs" ${1:+--target "$@"} 2>&1 | tee "$log" |
    kv_fold_progress "$label"); then
    echo "$label: built in $(kv_seconds_since $start)"
    return 0
  fi
  echo "$label: BUILD FAILED after $(kv_seconds_since $start); its messages (all in $log):"
  grep -v '^\[[0-9]*/[0-9]*\] ' "$log" | tail -n 60 | sed 's/^/  | /'
  return 1
}

# Runs the tests of tree $1 (shown as $2) with its test preset; further
# arguments go to ctest. While they run, shows how many test programs are done.
kv_test_tree() {
  local tree="$1" label="$2" log="$KV_LOGS/$1-tests.log" status=0 ctest_pid
  shift 2
  local ctest=(ctest --preset "$tree" --test-dir "$KV_BUILD/$tree" "$@")
  local total
  total=$("${ctest[@]}" -N 2>/dev/null | sed -n 's/^Total Tests: //p')
  "${ctest[@]}" -j "$jobs" -V >"$log" 2>&1 &
  ctest_pid=$!
  kv_show_test_progress "$label" "$log" "$ctest_pid" "${total:-?}"
  wait "$ctest_pid" || status=1
  kv_summarise_tests "$label" "$log"
  return $status
}

# Until process $3 ends: the count of finished test programs in ctest's log $2
# against $4, on one line rewritten in place on a terminal, otherwise a line
# every 15 s.
kv_show_test_progress() {
  local label="$1" log="$2" pid="$3" total="$4" done last=$SECONDS
  while kill -0 "$pid" 2>/dev/null; do
    sleep 1
    done=$(grep -c '^ *[0-9]*/[0-9]* Test *#' "$log" 2>/dev/null || true)
    if [[ -t 1 ]]; then
      printf '\r\033[K%s: testing, %s of %s test programs done' "$label" "$done" "$total"
    elif ((SECONDS - last >= 15)); then
      echo "$label: testing, $done of $total test programs done"
      last=$SECONDS
    fi
  done
  [[ -t 1 ]] && printf '\r\033[K'
  return 0
}

# The summary of one ctest -V log: counts of test programs and of their
# cases, every skipped case with its reason, the fuzzers' runs, and the
# output of each failed program without its passing cases.
kv_summarise_tests() {
  local label="$1" log="$2"
  awk -v label="$label" -v logfile="$log" '
    function strip(line) { sub(/^[0-9]+: /, "", line); return line }
    match($0, /^[0-9]+: /) { number = substr($0, 1, RLENGTH - 2) + 0; text = strip($0) }
    /^ +Start +[0-9]+: / { name[$2 + 0] = $3 }
    /^[0-9]+: / {
      output[number] = output[number] "\n" text
      if (text ~ /^\[==========\] [0-9]+ tests? from .* ran\./) { split(text, word, " "); cases += word[2] }
      if (text ~ /^\[  SKIPPED \] .* \([0-9]+ ms\)$/) {
        skipped_case = text; sub(/^\[  SKIPPED \] /, "", skipped_case); sub(/ \([0-9]+ ms\)$/, "", skipped_case)
        group = name[number] (reason[number] != "" ? " (" reason[number] ")" : "")
        if (!(group in skipped)) order[++groups] = group
        skipped[group] = skipped[group] (skipped[group] == "" ? "" : ", ") skipped_case
        skipped_cases++
      }
      reason[number] = (previous[number] ~ /: Skipped$/) ? text : ""
      previous[number] = text
      if (text ~ /^Done [0-9]+ runs in / && name[number] !~ /_seeds$/) { split(text, word, " ")
        fuzz = fuzz sprintf("\n    fuzzed: %s, %s inputs in %s s", name[number], word[2], word[5]) }
    }
    /tests passed, [0-9]+ tests? failed out of [0-9]+/ { failed = $4; total = $NF }
    /^Total Test time \(real\)/ { seconds = $(NF - 1) }
    /^The following tests did not run:/ { section = "not run"; next }
    /^The following tests FAILED:/ { section = "failed"; next }
    section != "" && /^[ \t]+[0-9]+ - / {
      entry = $0; sub(/^[ \t]+/, "", entry); split(entry, part, " ")
      if (section == "not run") notrun = notrun "\n    not run: " entry
      else failures[part[1]] = entry
      next
    }
    { section = "" }
    END {
      if (total == "") { printf "%s: tests did not run; see %s\n", label, logfile; exit }
      printf "%s: %d of %d test programs passed in %d s (%d cases", label, total - failed, total, seconds, cases
      if (skipped_cases) printf ", %d skipped", skipped_cases
      printf ")\n"
      for (i = 1; i <= groups; i++) printf "    skipped in %s: %s\n", order[i], skipped[order[i]]
      if (notrun fuzz != "") printf "%s\n", substr(notrun fuzz, 2)
      for (n in failures) {
        printf "  FAILED %s; its output (all in %s):\n", failures[n], logfile
        lines = split(output[n], line, "\n"); shown = 0
        # Passing cases, progress lines of the fuzzer and the shadow map of the
        # address sanitizer tell nothing.
        for (i = 1; i <= lines; i++) {
          if (line[i] ~ /^Shadow bytes around the buggy address:/) shadow = 1
          if (!shadow && line[i] !~ /^\[ +(RUN|OK) +\]|^\[----------\]|^#[0-9]+\t|^$/) kept[++shown] = line[i]
          if (line[i] ~ /Right alloca redzone:/) shadow = 0
        }
        for (i = (shown > 60 ? shown - 59 : 1); i <= shown; i++) printf "  | %s\n", kept[i]
        delete kept
      }
    }' "$log"
}

# One closing line over the trees' test logs, in the plain form that readers
# of a CI run look for: "test programs: N passed, N failed".
kv_closing_counts() {
  awk '/tests passed, [0-9]+ tests? failed out of [0-9]+/ { failed += $4; total += $NF }
       END { printf "test programs: %d passed, %d failed\n", total - failed, failed }' "$@" </dev/null
}
