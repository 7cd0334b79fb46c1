#!/usr/bin/env bash
# Starts the real program under a virtual X server and ends it as a user
# does (see real_start.py).
#   real_start.sh PATH/TO/cradlewise
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec timeout 150 xvfb-run -a -s "-screen 0 1100x600x24 -noreset" python3 "$here/real_start.py" "$1"
