#!/bin/bash
# The command line against Regina alone, whole processes, on the generated
# corpus (600 scrambled unknots of 50-200 crossings, 200 scrambled knots of
# 100 crossings; fixed seed):
#   1. cradlewise-cli analyse --jobs 1 CORPUS      (check, moves, codes, verdict)
#   2. cradlewise-regina-yardstick CORPUS          (parse, intelligentSimplify,
#                                                   group, Jones)
#   3. cradlewise-cli analyse --jobs 2 CORPUS
#   4. what the machine allows two jobs: the corpus cut in two halves (odd
#      and even lines), each half by its own cradlewise-cli analyse --jobs 1,
#      both at once; the whole with one job against this is the most any
#      split of the work into two processes can gain here
# Each is run RUNS times (default 5); the best wall time of each is printed
# with the ratios. Uses hyperfine when it is installed, else bash's clock.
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
awk 'NR % 2 == 1' "$corpus" > "$corpus.odd"
awk 'NR % 2 == 0' "$corpus" > "$corpus.even"
halves="$cli analyse --jobs 1 $corpus.odd > /dev/null & $cli analyse --jobs 1 $corpus.even > /dev/null; wait"

if command -v hyperfine > /dev/null; then
  hyperfine --warmup 1 --runs "$runs" \
    "$cli analyse --jobs 1 $corpus" "$yard $corpus" "$cli analyse --jobs 2 $corpus" "$halves"
  exit 0
fi

best() {  # best wall time in seconds of RUNS runs of the command, to the microsecond
  local t b= start
  for _ in $(seq "$runs"); do
    start=$EPOCHREALTIME
    "$@" > /dev/null
    t=$(awk "BEGIN{printf \"%.6f\", $EPOCHREALTIME - $start}")
    if [ -z "$b" ] || awk "BEGIN{exit !($t < $b)}"; then b=$t; fi
  done
  echo "$b"
}
one=$(best "$cli" analyse --jobs 1 "$corpus")
regina=$(best "$yard" "$corpus")
two=$(best "$cli" analyse --jobs 2 "$corpus")
apart=$(best bash -c "$halves")
echo "cradlewise-cli, 1 job:   $one s"
echo "Regina yardstick:        $regina s"
echo "cradlewise-cli, 2 jobs:  $two s"
echo "two halves at once:      $apart s"
awk "BEGIN{printf \"cli (1 job) / Regina: %.2f\n2 jobs speed-up: %.2fx\nmost two processes gain here: %.2fx\n\", $one/$regina, $one/$two, $one/$apart}"
