#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz (clang, address and undefined
# behaviour sanitizers) and runs them side by side, each for SECONDS seconds
# (default 60).
#
#   bash scripts/fuzz.sh [SECONDS] [extra cmake arguments...]
#
# The seeds in fuzz/corpus/<target>/ are only read: new inputs go to a
# temporary directory that is removed at the end. A crash, leak, timeout or
# broken invariant fails the script; the input that caused it is kept in
# build-fuzz/artifacts/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
[[ $# -gt 0 ]] && shift
if ! [[ $seconds =~ ^[0-9]+$ ]] || ((seconds < 1)); then
  echo "usage: bash scripts/fuzz.sh [SECONDS] [cmake arguments...]" >&2
  exit 2
fi

dir=build-fuzz
targets=(check_input weave handlers)

cmake --preset fuzz "$@"
cmake --build "$dir" -j2 --target "${targets[@]/#/fuzz_}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# The targets run side by side, each for SECONDS seconds, and are reported
# in a fixed order once all have ended.
pids=()
for t in "${targets[@]}"; do
  artifacts="$dir/artifacts/$t"
  mkdir -p "$work/$t" "$artifacts"
  "$dir/fuzz/fuzz_$t" "$work/$t" "fuzz/corpus/$t" \
    -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" >"$work/$t.log" 2>&1 &
  pids+=($!)
done
# A fuzzer left running when this script is stopped is ended with it.
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT

status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  artifacts="$dir/artifacts/$t"
  log="$work/$t.log"
  rc=0
  wait "${pids[$i]}" || rc=$?
  execs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log")
  if ((rc != 0)); then
    echo "fuzz_$t: FAILED (exit $rc) after ${execs:-?} executions; last lines of its log:"
    tail -n 60 "$log"
    echo "fuzz_$t: reproduce with $dir/fuzz/fuzz_$t <input>, inputs kept in $artifacts/"
    status=1
  else
    echo "fuzz_$t: ${execs:-?} executions in ${seconds} s, corpus $(ls "$work/$t" | wc -l) new + $(ls "fuzz/corpus/$t" | wc -l) seed inputs, no failure"
  fi
done
exit "$status"
