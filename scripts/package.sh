#!/usr/bin/env bash
# Builds the Debian package of Cradlewise with CPack into dist/, from a
# build tree (default: build/), building what the package holds first.
# Dependencies are found with dpkg-shlibdeps; the manual pages, changelog
# and copyright are the build's (cmake/Install.cmake). lintian checks the
# result: ctest -R package.lintian.
#   bash scripts/package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j"$(nproc)" --target cradlewise cradlewise-cli cradlewise-cli-qt cradlewise-verdict \
  cradlewise_guide cradlewise_package_docs
mkdir -p dist
(cd "$build" && cpack -G DEB --config CPackConfig.cmake)
ls -l dist/*.deb
