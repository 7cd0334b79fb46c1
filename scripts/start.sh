#!/usr/bin/env bash
# Installs what is missing, builds the program and starts the window.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake --preset dev
cmake --build build -j"$(nproc)" --target cradlewise cradlewise-verdict
exec build/ui/cradlewise
