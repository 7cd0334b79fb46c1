#!/usr/bin/env bash
# Builds the drawing and its read-back test with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan-draw and runs the test there. The
# drawing needs the topology module (Regina), which the main sanitizer run
# leaves out. Regina's Link::fromGauss, in its own header, leaks a few small
# arrays on some codes; that one leak is suppressed, nothing else.
#
#   bash scripts/sanitizers-drawing.sh [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build-asan-draw
# The flags are the preset's (CMakePresets.json).
cmake --preset asan-drawing "$@"

suppressions="$(mktemp)"
trap 'rm -f "$suppressions"' EXIT
echo "leak:regina::Link::fromGauss" > "$suppressions"
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1
export LSAN_OPTIONS="suppressions=$suppressions"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

cmake --build "$dir" -j2 --target cradlewise_drawing_tests
"$dir/tests/drawing/cradlewise_drawing_tests"
