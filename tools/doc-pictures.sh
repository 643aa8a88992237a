#!/bin/sh
# Makes again the pictures of the sample library that the README and
# docs/vantrel-png.md show, with the commands those pages give, from the top
# of the checkout:
#   sh tools/doc-pictures.sh [BIN]
# BIN is the directory of the programs (build/release/bin by default). The
# commands run in a scratch directory holding a copy of examples/, so that
# each picture is what the page's command makes (the booklet is titled
# examples/SAMPLER, the library as it is named there) and nothing is left in
# the checkout but the four pictures in docs/. tests/e2e/png_test.cpp fails
# when any of them is out of date. The booklet's picture needs Poppler's
# pdftoppm (poppler-utils).
set -eu
cd "$(dirname "$0")/.."
root=$PWD
bin=${1:-build/release/bin}
case $bin in
  /*) ;;
  *) bin=$root/$bin ;;
esac
for program in vantrel vantrel-png; do
  [ -x "$bin/$program" ] || { echo "doc-pictures.sh: $bin/$program: no such program; build it first" >&2; exit 1; }
done
command -v pdftoppm >/dev/null 2>&1 || { echo "doc-pictures.sh: pdftoppm not found: install poppler-utils" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/examples" "$work/docs"
cp examples/SAMPLER.DAT examples/SAMPLER.NAM "$work/examples/"
(
  cd "$work"
  "$bin/vantrel" examples/SAMPLER >/dev/null
  "$bin/vantrel-png" -o docs/sampler.png examples/SAMPLER >/dev/null
  "$bin/vantrel-png" -o docs/sampler-set-a.png examples/SAMPLER/SET.A >/dev/null
  "$bin/vantrel-png" --colour -o docs/sampler-set-a-colour.png examples/SAMPLER/SET.A >/dev/null
  "$bin/vantrel-png" -o SAMPLER.pdf examples/SAMPLER >/dev/null
  # The booklet's text in DejaVu Sans alone (fonts-dejavu-core), whatever
  # fonts the machine has for its Helvetica, so that every machine draws
  # the same picture.
  FONTCONFIG_FILE="$root/tests/web/fonts.conf" pdftoppm -r 60 -png -singlefile SAMPLER.pdf docs/sampler-booklet
)
for picture in sampler.png sampler-set-a.png sampler-set-a-colour.png sampler-booklet.png; do
  cp "$work/docs/$picture" "docs/$picture"
  echo "docs/$picture"
done
