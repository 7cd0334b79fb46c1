#!/usr/bin/env bash
# The window's start time (see start_time.py) under a virtual X server.
# The time includes one xwininfo call's latency (a few ms) after the window
# is mapped.
#   bash bench/window/start_time.sh BUILD_DIR [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
program="${1:?usage: start_time.sh BUILD_DIR [RUNS]}/ui/cradlewise"
[ -x "$program" ] || { echo "start_time: no $program (build the target cradlewise)" >&2; exit 2; }
for tool in xvfb-run xwininfo python3; do
  command -v "$tool" >/dev/null || { echo "start_time: $tool is missing (packages xvfb, x11-utils, python3)" >&2; exit 2; }
done
exec xvfb-run -a -s "-screen 0 1100x600x24 -noreset" python3 -B "$here/start_time.py" "$program" "${2:-7}"
