#!/bin/bash
# The command line against Regina alone, whole processes, on the generated
# corpus (600 scrambled unknots of 50-200 crossings, 200 scrambled knots of
# 100 crossings; fixed seed), or on COPIES copies of it one after the other:
#   1. cradlewise-cli analyse --jobs 1 CORPUS      (check, moves, codes, verdict)
#   2. cradlewise-regina-yardstick CORPUS          (parse, intelligentSimplify,
#                                                   group, Jones)
#   3. cradlewise-cli analyse --jobs 2 CORPUS
#   4. what the machine allows two jobs: the corpus cut in two halves (odd
#      and even lines), each half by its own cradlewise-cli analyse --jobs 1,
#      both at once; the whole with one job against this is the most any
#      split of the work into two processes can gain here
# The four take turns, RUNS rounds (default 5), so that a change in the
# machine's load falls on all of them; the best wall time of each is printed
# with the ratios, the last of which is the share of what the machine allows
# that two jobs get. The load average is printed before and after. Uses
# hyperfine instead when it is installed.
#
#   bash bench/corpus/compare_regina.sh BUILD_DIR [RUNS] [COPIES]
set -euo pipefail
build=${1:?usage: compare_regina.sh BUILD_DIR [RUNS] [COPIES]}
runs=${2:-5}
copies=${3:-1}
[[ $runs =~ ^[1-9][0-9]*$ && $copies =~ ^[1-9][0-9]*$ ]] || { echo "RUNS and COPIES are whole numbers above 0" >&2; exit 2; }
cli=$build/tools/cli/cradlewise-cli
yard=$build/bench/topology/cradlewise-regina-yardstick
make=$build/bench/topology/cradlewise-make-corpus
for p in "$cli" "$yard" "$make"; do
  [ -x "$p" ] || { echo "missing $p: build cradlewise-cli cradlewise-regina-yardstick cradlewise-make-corpus" >&2; exit 2; }
done
dir=$build/bench/corpus
mkdir -p "$dir"
"$make" > "$dir/corpus.txt.new" && mv "$dir/corpus.txt.new" "$dir/corpus.txt"
corpus=$dir/corpus.txt
if [ "$copies" -gt 1 ]; then
  corpus=$dir/corpus-x$copies.txt
  for _ in $(seq "$copies"); do cat "$dir/corpus.txt"; done > "$corpus.new" && mv "$corpus.new" "$corpus"
fi
echo "corpus: $(wc -l < "$corpus") figures in $corpus"
awk 'NR % 2 == 1' "$corpus" > "$corpus.odd"
awk 'NR % 2 == 0' "$corpus" > "$corpus.even"
halves="$cli analyse --jobs 1 $corpus.odd > /dev/null & odd=\$!; $cli analyse --jobs 1 $corpus.even > /dev/null && wait \$odd"

if command -v hyperfine > /dev/null; then
  hyperfine --warmup 1 --runs "$runs" \
    "$cli analyse --jobs 1 $corpus" "$yard $corpus" "$cli analyse --jobs 2 $corpus" "$halves"
  exit 0
fi

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
timed() {  # wall time in seconds of the command, to the microsecond; fails with it
  local start=$EPOCHREALTIME
  "$@" > /dev/null || { echo "failed: $*" >&2; return 1; }
  awk "BEGIN{printf \"%.6f\", $EPOCHREALTIME - $start}"
}
least() {  # the lesser of two times; the second when the first is empty
  if [ -z "$1" ] || awk "BEGIN{exit !($2 < $1)}"; then echo "$2"; else echo "$1"; fi
}
one= regina= two= apart=
for _ in $(seq "$runs"); do
  t=$(timed "$cli" analyse --jobs 1 "$corpus"); one=$(least "$one" "$t")
  t=$(timed "$yard" "$corpus"); regina=$(least "$regina" "$t")
  t=$(timed "$cli" analyse --jobs 2 "$corpus"); two=$(least "$two" "$t")
  t=$(timed bash -c "$halves"); apart=$(least "$apart" "$t")
done
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
echo "cradlewise-cli, 1 job:   $one s"
echo "Regina yardstick:        $regina s"
echo "cradlewise-cli, 2 jobs:  $two s"
echo "two halves at once:      $apart s"
awk "BEGIN{printf \"cli (1 job) / Regina: %.2f\n2 jobs speed-up: %.2fx\nmost two processes gain here: %.2fx\n2 jobs get %.2f of it\n\", \
  $one/$regina, $one/$two, $one/$apart, ($one/$two)/($one/$apart)}"
