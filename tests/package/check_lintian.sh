#!/usr/bin/env bash
# Makes the Debian package from a built tree into a scratch directory of the
# build (dist/ is left alone) and runs lintian on it at its default level:
# any error (E:) or warning (W:) fails. Exit status 77, which ctest counts as
# skipped, where lintian is not installed.
#   bash tests/package/check_lintian.sh BUILD_DIR [CPACK]
set -euo pipefail
build=$(cd "${1:?usage: check_lintian.sh BUILD_DIR [CPACK]}" && pwd)
cpack=${2:-cpack}

if ! command -v lintian >/dev/null; then
  echo "lintian is not installed: skipped"
  exit 77
fi

out=$build/lintian-check
rm -rf "$out"
mkdir -p "$out"
cat >"$out/config.cmake" <<CONFIG
include("$build/CPackConfig.cmake")
set(CPACK_OUTPUT_FILE_PREFIX "$out")
set(CPACK_PACKAGE_DIRECTORY "$out")
CONFIG
if ! (cd "$out" && "$cpack" -G DEB --config config.cmake >cpack.log 2>&1); then
  cat "$out/cpack.log"
  echo "FAILED: cpack could not make the package"
  exit 1
fi
debs=("$out"/cradlewise_*.deb)
if [[ ${#debs[@]} != 1 || ! -f ${debs[0]} ]]; then
  echo "FAILED: cpack made no single package: ${debs[*]}"
  exit 1
fi

echo "== lintian ${debs[0]##*/}"
status=0
report=$(lintian --fail-on none "${debs[0]}" 2>"$out/lintian.err") || status=$?
printf '%s\n' "$report"
cat "$out/lintian.err"
if ((status != 0)); then
  echo "FAILED: lintian ended with status $status"
  exit 1
fi
if grep -q '^[EW]: ' <<<"$report"; then
  echo "FAILED: lintian reports errors or warnings"
  exit 1
fi
rm -rf "$out"
echo "lintian: no errors, no warnings"
