#!/bin/bash
# The command line against Regina alone, whole processes, on the generated
# corpus (600 scrambled unknots of 50-200 crossings, 200 scrambled knots of
# 100 crossings; fixed seed):
#   1. cradlewise-cli analyse --jobs 1 CORPUS      (check, moves, codes, verdict)
#   2. cradlewise-regina-yardstick CORPUS          (parse, intelligentSimplify,
#                                                   group, Jones)
#   3. cradlewise-cli analyse --jobs 2 CORPUS
# Each is run RUNS times (default 5); the best wall time of each is printed
# with the ratios. Uses hyperfine when it is installed, else /usr/bin/time.
#
#   bash bench/corpus/compare_regina.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:?usage: compare_regina.sh BUILD_DIR [RUNS]}
runs=${2:-5}
cli=$build/tools/cli/cradlewise-cli
yard=$build/bench/topology/cradlewise-regina-yardstick
make=$build/bench/topology/cradlewise-make-corpus
for p in "$cli" "$yard" "$make"; do
  [ -x "$p" ] || { echo "missing $p: build cradlewise-cli cradlewise-regina-yardstick cradlewise-make-corpus" >&2; exit 2; }
done
corpus=$build/bench/corpus/corpus.txt
mkdir -p "$(dirname "$corpus")"
"$make" > "$corpus"
echo "corpus: $(wc -l < "$corpus") figures in $corpus"

if command -v hyperfine > /dev/null; then
  hyperfine --warmup 1 --runs "$runs" \
    "$cli analyse --jobs 1 $corpus" "$yard $corpus" "$cli analyse --jobs 2 $corpus"
  exit 0
fi

best() {  # best wall time in seconds of RUNS runs of the command
  local t b=
  for _ in $(seq "$runs"); do
    t=$( { /usr/bin/time -f %e "$@" > /dev/null; } 2>&1 | tail -1)
    if [ -z "$b" ] || awk "BEGIN{exit !($t < $b)}"; then b=$t; fi
  done
  echo "$b"
}
one=$(best "$cli" analyse --jobs 1 "$corpus")
regina=$(best "$yard" "$corpus")
two=$(best "$cli" analyse --jobs 2 "$corpus")
echo "cradlewise-cli, 1 job:   $one s"
echo "Regina yardstick:        $regina s"
echo "cradlewise-cli, 2 jobs:  $two s"
awk "BEGIN{printf \"cli (1 job) / Regina: %.2f\n2 jobs speed-up: %.2fx\n\", $one/$regina, $one/$two}"
