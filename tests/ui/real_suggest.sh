#!/usr/bin/env bash
# Suggest on the real program under a virtual X server (see real_suggest.py).
#   real_suggest.sh PATH/TO/cradlewise
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
for tool in xvfb-run xwininfo python3; do
  command -v "$tool" >/dev/null || { echo "real_suggest: $tool is missing (packages xvfb, x11-utils, python3)"; exit 1; }
done
exec timeout 150 xvfb-run -a -s "-screen 0 1100x600x24 -noreset" python3 "$here/real_suggest.py" "$1"
