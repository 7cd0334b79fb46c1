#!/usr/bin/env bash
# Builds the Debian package from a built tree, installs it with apt-get,
# checks the installed program, and removes the package again. Run as root.
#   bash tests/package/check_package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
here=$(pwd)

if dpkg-query -W -f='${Status}' cradlewise 2>/dev/null | grep -q "install ok installed"; then
  echo "cradlewise is already installed: not touching it" >&2
  exit 1
fi

bash scripts/package.sh "$build"
deb=$(ls -t dist/cradlewise_*.deb | head -n 1)
build_abs=$(cd "$build" && pwd)
echo "== contents of $deb"
dpkg-deb -c "$deb"
echo "== depends: $(dpkg-deb -f "$deb" Depends)"

cleanup() { apt-get remove -y -qq cradlewise >/dev/null 2>&1 || dpkg -r cradlewise >/dev/null 2>&1 || true; }
trap cleanup EXIT
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq --no-install-recommends "./$deb"

status=0
fail() { echo "FAILED: $*"; status=1; }

for f in /usr/bin/cradlewise /usr/bin/cradlewise-cli /usr/libexec/cradlewise/cradlewise-verdict \
         /usr/libexec/cradlewise/cradlewise-cli-qt; do
  [[ -x $f ]] || fail "$f is not installed"
done
for f in "/usr/share/doc/cradlewise/Cradlewise DOC.pdf" \
         /usr/share/applications/io.github.cradlewise.Cradlewise.desktop \
         /usr/share/metainfo/io.github.cradlewise.Cradlewise.metainfo.xml \
         /usr/share/icons/hicolor/scalable/apps/cradlewise.svg; do
  [[ -s $f ]] || fail "$f is not installed"
done
desktop-file-validate /usr/share/applications/io.github.cradlewise.Cradlewise.desktop || fail "desktop entry"
appstreamcli validate --no-net /usr/share/metainfo/io.github.cradlewise.Cradlewise.metainfo.xml || fail "metainfo"

# The command line from /usr/bin: a knotted sample gets its verdict and
# name from the installed program, an unknot unravels.
work=$(mktemp -d)
printf 'LOM Figure 1\t3 -4 -5 -2 1 -3 4 5 2 -1\nOpening A\t-1 -2 2 1\n' >"$work/two.txt"
(cd "$work" && /usr/bin/cradlewise-cli analyse --jobs 1 two.txt) >"$work/out.jsonl" || fail "cradlewise-cli analyse"
cat "$work/out.jsonl"
grep -q '"name": "LOM Figure 1".*"verdict": "knotted", "knot": "3_1"' "$work/out.jsonl" || fail "no knotted 3_1 for LOM Figure 1"
grep -q '"name": "Opening A".*"unravels": true' "$work/out.jsonl" || fail "Opening A did not unravel"
# lookalikes reaches the helper in /usr/libexec/cradlewise for the names.
(cd "$work" && /usr/bin/cradlewise-cli lookalikes --jobs 1 "?1 -2 3 ?1 2 -3") >"$work/look.json" || fail "lookalikes"
cat "$work/look.json"; echo
grep -q '"3_1"' "$work/look.json" || fail "lookalikes named no knot"

# The window program starts offscreen and stays up until it is ended.
QT_QPA_PLATFORM=offscreen /usr/bin/cradlewise >"$work/window.log" 2>&1 &
pid=$!
sleep 3
if kill -0 "$pid" 2>/dev/null; then
  echo "/usr/bin/cradlewise started offscreen"
  kill "$pid"; wait "$pid" 2>/dev/null || true
else
  cat "$work/window.log"; fail "/usr/bin/cradlewise did not stay up offscreen"
fi

# Its verdict: a first session under a virtual X server; the program must
# start its helper from /usr/libexec/cradlewise.
xvfb-run -a -s "-screen 0 1100x700x24" python3 tests/package/drive_window.py /usr/bin/cradlewise \
  --helper /usr/libexec/cradlewise/cradlewise-verdict "$build_abs/installed-window.png" || fail "the installed window's verdict"

# The guide where the program looks for it: ../share/doc/cradlewise from bin/.
[[ -s "/usr/bin/../share/doc/cradlewise/Cradlewise DOC.pdf" ]] || fail "the guide is not beside the program"

rm -rf "$work"
cleanup
trap - EXIT
if dpkg-query -W -f='${Status}' cradlewise 2>/dev/null | grep -q "install ok installed"; then
  fail "cradlewise is still installed"
fi
cd "$here"
[[ $status == 0 ]] && echo "package check passed"
exit $status
