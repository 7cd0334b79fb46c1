#!/usr/bin/env bash
# Runs the same benchmarks of two builds in one run, turn about, and prints
# each benchmark's least CPU time in both (the least is the run the
# machine disturbed least) and their ratio (new / old).
# Used to show that a change makes no step slower: build the commit before
# it in a second tree, then
#
#   bash bench/compare_builds.sh OLD_BUILD_DIR NEW_BUILD_DIR [ROUNDS]
#
# Only the benchmarks both builds have are compared. Each round runs every
# binary once, old then new, so a load that comes and goes touches both.
set -euo pipefail

if [[ $# -lt 2 ]]; then
  echo "usage: bash bench/compare_builds.sh OLD_BUILD_DIR NEW_BUILD_DIR [ROUNDS]" >&2
  exit 2
fi
old=$1 new=$2 rounds=${3:-3}
# Each binary with the benchmarks of the steps a user waits for; Regina's
# yardstick and the first forms are the same code in both builds and left
# out. BENCHMARKS=NAME... limits the run to those binaries.
declare -A filters=(
  [cradlewise_logic_bench]='^BM_(CheckInput200|Analyse/)'
  [cradlewise_bench]='^BM_(Sample|Random400|Unravelling400|SuggestSample|SuggestGenerated|Lookalikes)'
  [cradlewise_drawing_bench]='^BM_Layout'
  [cradlewise_tracing_bench]='^BM_'
  [cradlewise_collection_bench]='^BM_'
  [cradlewise_start_bench]='^BM_'
)
read -r -a binaries <<< "${BENCHMARKS:-cradlewise_logic_bench cradlewise_bench cradlewise_drawing_bench cradlewise_tracing_bench cradlewise_collection_bench cradlewise_start_bench}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for ((r = 1; r <= rounds; ++r)); do
  for b in "${binaries[@]}"; do
    for side in old new; do
      dir=$old
      [[ $side == new ]] && dir=$new
      exe="$dir/bench/$b"
      [[ -x $exe ]] || { echo "missing $exe" >&2; exit 1; }
      QT_QPA_PLATFORM=offscreen "$exe" --benchmark_filter="${filters[$b]}" --benchmark_format=json \
        --benchmark_min_time=0.05 > "$work/$side-$b-$r.json" 2> /dev/null
    done
  done
done

python3 - "$work" <<'EOF'
import json, glob, os, sys
work = sys.argv[1]
times = {"old": {}, "new": {}}
for path in glob.glob(os.path.join(work, "*.json")):
    side = os.path.basename(path).split("-")[0]
    with open(path) as f:
        data = json.load(f)
    for b in data["benchmarks"]:
        if b.get("run_type", "iteration") != "iteration":
            continue
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b["time_unit"]]
        # Manual-time and real-time benchmarks keep their measure in
        # real_time, the others in cpu_time.
        t = b["real_time"] if ("manual_time" in b["name"] or "real_time" in b["name"]) else b["cpu_time"]
        times[side].setdefault(b["name"], []).append(t * scale)
names = sorted(set(times["old"]) & set(times["new"]))
worst = 0.0
print(f"{'benchmark':48} {'old µs':>12} {'new µs':>12} {'new/old':>8}")
for n in names:
    o = min(times["old"][n])
    w = min(times["new"][n])
    if o <= 0:
        print(f"{n:48} {o:12.2f} {w:12.2f} {'-':>8}")
        continue
    worst = max(worst, w / o)
    print(f"{n:48} {o:12.2f} {w:12.2f} {w / o:8.2f}")
print(f"largest ratio: {worst:.2f}")
EOF
