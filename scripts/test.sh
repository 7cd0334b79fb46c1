#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake --preset dev
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer (the
# drawing's, which need Regina, on their own), then one minute of fuzzing
# per libFuzzer target. Any of them failing fails the run.
bash scripts/sanitizers.sh -DCRADLEWISE_TOPOLOGY=OFF
bash scripts/sanitizers-drawing.sh
bash scripts/fuzz.sh 60 -DCRADLEWISE_TOPOLOGY=OFF

# Last: the Debian package from the build above, installed with apt-get,
# the installed program checked, and the package removed again.
bash tests/package/check_package.sh build
