#!/usr/bin/env bash
# Quit with an unsaved collection, on the real program under a virtual X
# server and a window manager (see real_quit.py).
#   real_quit.sh PATH/TO/cradlewise
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
for tool in xvfb-run xprop python3 xdotool openbox; do
  command -v "$tool" >/dev/null || { echo "real_quit: $tool is missing (packages xvfb, x11-utils, python3, xdotool, openbox)"; exit 1; }
done
exec timeout 150 xvfb-run -a -s "-screen 0 1280x800x24 -noreset" python3 "$here/real_quit.py" "$1"
