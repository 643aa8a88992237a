#!/usr/bin/env bash
# Times vantrel-png drawing a full library (291 graphics, all named) as a
# contact sheet, and drawing the 33 page images that vantrel makes of it, each
# against vantrel converting that library into a new directory, in paired,
# interleaved runs, and the A4 booklet of the library against the same, with
# the booklet's size, and prints the median ratios. Then, when optipng is
# installed, compares the size of each picture with what `optipng -o7` makes
# of it: the sheet, the 33 pages and a MiniPix file's picture.
#
# Two full libraries: one of random graphics, the hardest to compress, and one
# of clip art, the sample library's twelve graphics over and over in a
# changing order. Last, the two pictures of the sample library in docs/.
#
#   bench/compare-png-with-vantrel.sh [BUILD_DIR [RUNS]]     (default build/bench, 41)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build/bench}" && pwd)
runs=${2:-41}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }
have_optipng() { command -v optipng >/dev/null 2>&1; }

# size_against_optipng PICTURE: prints "BYTES OPTIPNG_BYTES RATIO_IN_THOUSANDTHS".
size_against_optipng() {
  cp "$1" "$work/optimised.png"
  optipng -quiet -o7 "$work/optimised.png"
  local ours theirs
  ours=$(wc -c <"$1")
  theirs=$(wc -c <"$work/optimised.png")
  echo "$ours $theirs $((ours * 1000 / theirs))"
}

# measure LIBRARY: the times and sizes for the library LIBRARY.DAT/.NAM in $work.
measure() {
  local library=$1
  cd "$work"
  rm -rf "$library" PAGES
  "$build/bin/vantrel" "$library" >/dev/null
  mv "$library" PAGES
  local pages=(PAGES/SET.?)
  [ ${#pages[@]} -eq 33 ] || { echo "vantrel made ${#pages[@]} pages, not 33" >&2; exit 1; }

  local sheet_ratios=() page_ratios=() start middle end
  for run in $(seq 1 "$runs"); do
    rm -rf "$library"
    start=$(now); "$build/bin/vantrel" "$library" >/dev/null; middle=$(now)
    "$build/bin/vantrel-png" "$library" >/dev/null; end=$(now)
    sheet_ratios+=("$(( (end - middle) * 1000 / (middle - start) ))")
    rm -rf "$library" PAGES/*.png
    # The other order, so that neither side always runs on a warm cache.
    start=$(now); "$build/bin/vantrel-png" "${pages[@]}" >/dev/null; middle=$(now)
    "$build/bin/vantrel" "$library" >/dev/null; end=$(now)
    page_ratios+=("$(( (middle - start) * 1000 / (end - middle) ))")
  done
  echo "  contact sheet / vantrel converting the library, median of $runs paired runs:" \
    "$(ratio "$(printf '%s\n' "${sheet_ratios[@]}" | median)")"
  echo "  the 33 page pictures / vantrel converting the library, median of $runs paired runs:" \
    "$(ratio "$(printf '%s\n' "${page_ratios[@]}" | median)")"

  local booklet_ratios=()
  for run in $(seq 1 "$runs"); do
    rm -rf "$library" BOOK.pdf
    if [ $((run % 2)) -eq 1 ]; then
      start=$(now); "$build/bin/vantrel" "$library" >/dev/null; middle=$(now)
      "$build/bin/vantrel-png" -o BOOK.pdf "$library.DAT" >/dev/null; end=$(now)
      booklet_ratios+=("$(( (end - middle) * 1000 / (middle - start) ))")
    else
      start=$(now); "$build/bin/vantrel-png" -o BOOK.pdf "$library.DAT" >/dev/null; middle=$(now)
      "$build/bin/vantrel" "$library" >/dev/null; end=$(now)
      booklet_ratios+=("$(( (middle - start) * 1000 / (end - middle) ))")
    fi
  done
  echo "  the A4 booklet / vantrel converting the library, median of $runs paired runs:" \
    "$(ratio "$(printf '%s\n' "${booklet_ratios[@]}" | median)")"
  echo "  the A4 booklet, bytes: $(wc -c <BOOK.pdf)"

  if ! have_optipng; then
    return
  fi
  "$build/bin/vantrel-png" "$library/G1" >/dev/null
  local sizes
  read -r -a sizes <<<"$(size_against_optipng "$library.png")"
  echo "  contact sheet: ${sizes[0]} bytes, optipng -o7 ${sizes[1]}, $(ratio "${sizes[2]}")"
  read -r -a sizes <<<"$(size_against_optipng "$library/G1.png")"
  echo "  a MiniPix file's picture: ${sizes[0]} bytes, optipng -o7 ${sizes[1]}, $(ratio "${sizes[2]}")"
  local ours=0 theirs=0 worst=0 worst_page=
  for page in "${pages[@]}"; do
    read -r -a sizes <<<"$(size_against_optipng "$page.png")"
    ours=$((ours + sizes[0]))
    theirs=$((theirs + sizes[1]))
    if [ "${sizes[2]}" -gt "$worst" ]; then worst=${sizes[2]}; worst_page=$page; fi
  done
  echo "  the 33 page pictures: $ours bytes, optipng -o7 $theirs, $(ratio $((ours * 1000 / theirs)));" \
    "the largest against optipng: $(ratio "$worst") (${worst_page#PAGES/})"
}

# Random graphics and names G1 to G291.
head -c $((291 * 572)) /dev/urandom >"$work/RANDOM.DAT"
for n in $(seq 1 291); do printf 'G%-15s' "$n" | tr ' ' '\0'; done >"$work/RANDOM.NAM"
# The sample library's graphics, graphic 5n mod 12 at place n.
for n in $(seq 0 290); do
  dd if="$source_dir/examples/SAMPLER.DAT" bs=572 skip=$((n * 5 % 12)) count=1 status=none
done >"$work/CLIPART.DAT"
cp "$work/RANDOM.NAM" "$work/CLIPART.NAM"

echo "A full library of random graphics:"
measure RANDOM
echo "A full library of clip art:"
measure CLIPART

if have_optipng; then
  echo "The pictures of the sample library in docs/:"
  for picture in sampler.png sampler-set-a.png; do
    read -r -a sizes <<<"$(size_against_optipng "$source_dir/docs/$picture")"
    echo "  $picture: ${sizes[0]} bytes, optipng -o7 ${sizes[1]}, $(ratio "${sizes[2]}")"
  done
else
  echo "no optipng: sizes not compared"
fi
