#!/usr/bin/env bash
# Starts the real program under a virtual X server and ends it as a user
# does (see real_start.py).
#   real_start.sh PATH/TO/cradlewise
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
for tool in xvfb-run xwininfo python3; do
  command -v "$tool" >/dev/null || { echo "real_start: $tool is missing (packages xvfb, x11-utils, python3)"; exit 1; }
done
exec timeout 150 xvfb-run -a -s "-screen 0 1100x600x24 -noreset" python3 "$here/real_start.py" "$1"
