#!/usr/bin/env bash
# Builds the logic, the handlers, the drawing and their tests with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan and runs
# every test there. Any sanitizer report stops the test it occurs in and
# fails the run. _GLIBCXX_ASSERTIONS adds bounds checks to std::array
# indexing, which AddressSanitizer misses between the neighbouring arrays of
# FigureState. The drawing needs the topology module (Regina), which is
# built here for it; the verdict's own tests and those of its callers run
# in the normal build only (CRADLEWISE_TOPOLOGY_TESTS=OFF in the preset).
# Regina's Link::fromGauss, in its own header, leaks a few small arrays on
# some codes; that one leak is suppressed, nothing else.
#
#   bash scripts/sanitizers.sh [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build-asan
# The flags are the preset's (CMakePresets.json).
cmake --preset asan "$@"

suppressions="$(mktemp)"
trap 'rm -f "$suppressions"' EXIT
echo "leak:regina::Link::fromGauss" > "$suppressions"
# gtest_discover_tests runs the test binary while building, so the options
# must already be set here.
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1
export LSAN_OPTIONS="suppressions=$suppressions"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

cmake --build "$dir" -j"$(nproc)"
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" --timeout 600
