#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each stage says how long it took, and the run ends with the list.
times=()
stage() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  times+=("$(printf '%-28s %5d s' "$name" $((SECONDS - start)))")
  echo "== stage $name: $((SECONDS - start)) s"
}

stage setup bash scripts/setup.sh

stage configure cmake --preset dev
stage build cmake --build build -j"$(nproc)"
stage tests ctest --test-dir build --output-on-failure -j"$(nproc)"

# The same tests, and the drawing's, under AddressSanitizer and
# UndefinedBehaviorSanitizer (one build for both), then one minute of
# fuzzing for each libFuzzer target. Any of them failing fails the run.
stage sanitizers bash scripts/sanitizers.sh

# The fuzzers run side by side (scripts/fuzz.sh), and beside them the
# Debian package is made from the build above, installed with apt-get, the
# installed program checked, and the package removed again.
fuzz_log=$(mktemp)
bash scripts/fuzz.sh 60 -DCRADLEWISE_TOPOLOGY=OFF > "$fuzz_log" 2>&1 &
fuzz_pid=$!
trap 'kill "$fuzz_pid" 2>/dev/null || true; rm -f "$fuzz_log"' EXIT
stage package bash tests/package/check_package.sh build
fuzz_result() {
  local rc=0
  wait "$fuzz_pid" || rc=$?
  cat "$fuzz_log"
  return "$rc"
}
stage fuzz fuzz_result

echo "== stages"
printf '%s\n' "${times[@]}"
echo "total                        $SECONDS s"
