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

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer (the
# drawing's, which need Regina, on their own), then one minute of fuzzing
# per libFuzzer target. Any of them failing fails the run.
stage sanitizers bash scripts/sanitizers.sh -DCRADLEWISE_TOPOLOGY=OFF
stage sanitizers-drawing bash scripts/sanitizers-drawing.sh
stage fuzz bash scripts/fuzz.sh 60 -DCRADLEWISE_TOPOLOGY=OFF

# Last: the Debian package from the build above, installed with apt-get,
# the installed program checked, and the package removed again.
stage package bash tests/package/check_package.sh build

echo "== stages"
printf '%s\n' "${times[@]}"
echo "total                        $SECONDS s"
