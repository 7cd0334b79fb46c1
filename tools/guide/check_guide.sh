#!/usr/bin/env bash
# Checks the rendered user's guide: every chapter and the texts a reader
# looks for are in its text layer, the pages are numbered, and it holds
# its pictures.
# usage: check_guide.sh PDFTOTEXT "Cradlewise DOC.pdf"
set -euo pipefail
pdftotext=$1
pdf=$2
[[ -s $pdf ]] || { echo "no guide at $pdf"; exit 1; }
text=$("$pdftotext" -layout "$pdf" -)
# Phrases may be broken across lines and pages: look in the words alone.
flat=$("$pdftotext" -raw "$pdf" - | tr -s ' \n\f' '   ')
status=0
need() {
  if ! grep -qF -- "$1" <<<"$flat"; then
    echo "missing from the guide: $1"
    status=1
  fi
}
for heading in "Contents" "Getting started" "The notation" "Numbering the crossings" "Following the string" \
  "A worked example: the trefoil" "The main window" "Check Input and its messages" \
  "Analyse Sequence and the three moves" "Rule 1: a twist" "Rule 2: one strand over another" \
  "Move 3: a strand slides across a crossing" "Weave changes and trace mode" "Trace mode: the codes + and -" \
  "The verdict line" "Suggest" "The Figure window" "The Trace window" "Look-alikes" "From a photograph to its look-alikes" \
  "Collections and the design and shape codes" "Design and shape codes" "The command line" "Limits" \
  "Troubleshooting"; do
  need "$heading"
done
# Every Check Input message, the trace mode codes, what a reversible group
# is, the verdict line on another figure than Input's, and the limits.
for phrase in "must be followed by a numeric" "0 cannot be used as a label" "is not permitted" \
  "keep each value entered under 1000" "number of crossings must not exceed 200" "too many Ns" \
  "check for +/- N" "number of terms should be even" "odd number of terms between N and -N" \
  "UNRAVELS (with any weave changes applied) TO AN OPEN LOOP" "Try changing the weave of reversible groups" \
  "LOM Test Mode" "81 weave changes" "200 crossings" "2000 Move 3 attempts" "cradlewise-cli analyse" \
  "A reversible group is" "Stored figure (not the one in Input)"; do
  need "$phrase"
done
# Page numbers: the last page's number stands alone at its foot.
pages=$(grep -c $'\f' <<<"$text" || true)
if (( pages < 10 )); then
  echo "only $pages pages"
  status=1
fi
last=$(awk 'BEGIN{RS="\f"} NF{p=$0} END{print p}' <<<"$text" | awk 'NF{l=$0} END{gsub(/ /,"",l); print l}')
if [[ $last != "$pages" ]]; then
  echo "the last page is numbered \"$last\", not $pages"
  status=1
fi
# The pictures: the window pictures and the drawings of the moves.
if command -v pdfimages >/dev/null; then
  images=$(pdfimages -list "$pdf" | tail -n +3 | wc -l)
  if (( images < 12 )); then
    echo "only $images pictures in the guide"
    status=1
  fi
fi
exit $status
