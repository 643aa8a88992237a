#!/usr/bin/env bash
# The performance figures of the docs (docs/building.md, under Speed), all
# of them from one run of the benchmarks: compare-with-baseline.sh,
# compare-png-with-vantrel.sh, import-vs-vantrel.sh, disk-vs-dd.sh,
# vantrel_picture_bounds and, when the web preset is built, page-vs-native.sh. Prints the block of figures,
# with the commit and the machine they were measured on; with --readme, puts
# it into docs/building.md in place of the block between its markers. Run it
# before each release of figures; the figures in the docs are never typed by
# hand.
#
#   bench/figures.sh [--readme] [BUILD_DIR [RUNS [WEB_BUILD]]]
#       (default build/bench, 21, build/web)
#
# Needs the bench preset built; valgrind, perf and optipng for the rows that
# use them (a row without its tool says "not measured").
set -euo pipefail
bench_dir=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$bench_dir/.." && pwd)
into_readme=false
if [ "${1:-}" = "--readme" ]; then
  into_readme=true
  shift
fi
build=$(cd "${1:-build/bench}" && pwd)
runs=${2:-21}
web=${3:-build/web}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

begin_marker='<!-- bench/figures.sh: begin -->'
end_marker='<!-- bench/figures.sh: end -->'

echo "figures.sh: running the benchmarks, $runs paired runs each" >&2
bash "$bench_dir/compare-with-baseline.sh" "$build" "$runs" >"$work/baseline.txt"
bash "$bench_dir/compare-png-with-vantrel.sh" "$build" "$runs" >"$work/png.txt"
bash "$bench_dir/import-vs-vantrel.sh" "$build" "$runs" >"$work/import.txt"
bash "$bench_dir/disk-vs-dd.sh" "$build" "$runs" >"$work/disk.txt"
"$build/bin/vantrel_picture_bounds" "$build/bin/vantrel-import" 3 >"$work/pictures.txt" || true
if [ -f "$web/vantrel.html" ] && command -v node >/dev/null 2>&1; then
  bash "$bench_dir/page-vs-native.sh" "$web" "$build" 11 9 >"$work/page.txt" || : >"$work/page.txt"
else
  : >"$work/page.txt"
fi

# last FILE TEXT: the last field of the first line of FILE that holds TEXT,
# "not measured" when none does.
last() {
  local value
  value=$(grep -F -m1 -- "$2" "$work/$1" | awk '{ print $NF }' || true)
  echo "${value:-not measured}"
}
# in_section FILE SECTION TEXT: the same, within the lines under the line
# SECTION up to the next line that does not start with a space.
in_section() {
  local value
  value=$(awk -v section="$2" -v text="$3" '
    $0 == section { inside = 1; next }
    /^[^ ]/ { inside = 0 }
    inside && index($0, text) { print; exit }' "$work/$1")
  echo "$value"
}
ratio_in() {
  local line
  line=$(in_section "$1" "$2" "$3")
  [ -n "$line" ] && echo "${line##* }×" || echo "not measured"
}
# size_in FILE SECTION TEXT: "BYTES / OPTIPNG (RATIO×)" from a line
# "  TEXT: BYTES bytes, optipng -o7 OPTIPNG, RATIO...".
size_in() {
  local line
  line=$(in_section "$1" "$2" "$3")
  [ -n "$line" ] || { echo "not measured"; return; }
  echo "$line" | sed -E 's/.*: ([0-9]+) bytes, optipng -o7 ([0-9]+), ([0-9.]+).*/\1 \/ \2 (\3×)/'
}
thousands() { [[ $1 =~ ^[0-9]+$ ]] && echo "$1" | sed -E ':a; s/([0-9])([0-9]{3})($|,)/\1,\2\3/; ta' || echo "${1:-not measured}"; }
times() { [[ $1 =~ ^[0-9.]+$ ]] && echo "$1×" || echo "$1"; }
# page_field WHAT COLUMN: a column of page-vs-native.sh's table row WHAT.
page_field() {
  local value
  value=$(awk -v what="$1" -v column="$2" 'index($0, "  " what " ") == 1 {
      sub("^  " what " +", ""); split($0, f, " +"); print f[column]; exit }' "$work/page.txt")
  echo "${value:-not measured}"
}

rows=()
# row WHAT MEASURED TARGET: one row of the table.
row() { rows+=("| $1 | $2 | $3 |"); }

random='A full library of random graphics:'
clip='A full library of clip art:'
row "\`vantrel\` on a full library (291 graphics, all named, 324 files), user-space instructions (callgrind)" \
  "$(thousands "$(last baseline.txt 'instructions for one full run')")" "≤ 900,000"
row "\`vantrel\` into a new directory / a program making the same files the same way with no pixel work (\`vantrel_baseline atomic\`)" \
  "$(times "$(last baseline.txt 'fresh / atomic')")" "≤ 1.05×"
row "the same / the same files opened with \`O_CREAT\` and \`O_TRUNC\`, no sync (\`vantrel_baseline plain\`)" \
  "$(times "$(last baseline.txt 'fresh / plain')")" ""
row "\`vantrel\` again over its own unchanged files / into a new directory" \
  "$(times "$(last baseline.txt 'unchanged / fresh')")" "≤ 1.0×"
row "\`vantrel\` over another library's files / each written, synced and renamed over (\`vantrel_baseline replace\`)" \
  "$(times "$(last baseline.txt 'changed / replace')")" "≤ 1.1×"
row "\`vantrel-png\`, a full library's contact sheet / \`vantrel\` converting it: random graphics" \
  "$(ratio_in png.txt "$random" 'contact sheet / vantrel')" "≤ 3×"
row "the same, clip art" "$(ratio_in png.txt "$clip" 'contact sheet / vantrel')" ""
row "\`vantrel-png\`, the 33 page pictures in one run / \`vantrel\` converting the library: random graphics" \
  "$(ratio_in png.txt "$random" 'the 33 page pictures / vantrel')" "≤ 2×"
row "the same, clip art" "$(ratio_in png.txt "$clip" 'the 33 page pictures / vantrel')" ""
row "\`vantrel-png -o BOOK.pdf\`, a full library's A4 booklet / \`vantrel\` converting it: random graphics" \
  "$(ratio_in png.txt "$random" 'the A4 booklet / vantrel')" "≤ 5×"
row "the same, clip art" "$(ratio_in png.txt "$clip" 'the A4 booklet / vantrel')" ""
row "that booklet, bytes: random graphics" "$(thousands "$(in_section png.txt "$random" 'the A4 booklet, bytes:' | awk '{ print $NF }')")" "≤ 400,000"
row "the same, clip art" "$(thousands "$(in_section png.txt "$clip" 'the A4 booklet, bytes:' | awk '{ print $NF }')")" ""
row "PNG bytes / \`optipng -o7\` of the same picture: contact sheet, random graphics" \
  "$(size_in png.txt "$random" 'contact sheet:')" "≤ 1.00×"
row "the 33 page pictures, random graphics" "$(size_in png.txt "$random" 'the 33 page pictures:')" "≤ 1.00×"
row "a MiniPix file's picture, random graphics" "$(size_in png.txt "$random" "a MiniPix file's picture:")" "≤ 1.00×"
row "contact sheet, clip art" "$(size_in png.txt "$clip" 'contact sheet:')" "≤ 1.00×"
row "the 33 page pictures, clip art" "$(size_in png.txt "$clip" 'the 33 page pictures:')" "≤ 1.00×"
row "a MiniPix file's picture, clip art" "$(size_in png.txt "$clip" "a MiniPix file's picture:")" "≤ 1.00×"
row "\`docs/sampler.png\`" "$(size_in png.txt 'The pictures of the sample library in docs/:' 'sampler.png:')" ""
row "\`docs/sampler-set-a.png\`" "$(size_in png.txt 'The pictures of the sample library in docs/:' 'sampler-set-a.png:')" ""
row "\`vantrel-import\` of the directory \`vantrel\` made of a full library / that \`vantrel\` run" \
  "$(times "$(last import.txt 'vantrel-import of a vantrel directory')")" "≤ 0.5×"
row "\`vantrel-import --fit none\` of the 291 PNG pictures of 176 × 104 \`vantrel-png\` makes of its MiniPix files / that \`vantrel\` run" \
  "$(times "$(last import.txt 'vantrel-import of 291 PNGs')")" "≤ 3×"
row "\`vantrel-disk\`, fifty full libraries onto two 32m images / \`dd\` (bs=1M) copying the same two images" \
  "$(times "$(last disk.txt 'fifty / dd')")" "≤ 1.5×"
row "\`vantrel-disk --add-to\` of a full library to an 800k startup disk / a new 800k image of it under a free name" \
  "$(times "$(last disk.txt 'add / new ')")" ""
row "the same / a new image replacing a disk that is there" "$(times "$(last disk.txt 'add / new over one')")" "≤ 1.5×"
row "the same, in processor time (perf)" \
  "$(grep -m1 'processor time' "$work/disk.txt" | sed -E 's/.*: ([0-9.]+) .*/\1×/' || echo 'not measured')" "≤ 1.5×"
row "\`vantrel-disk --add-to\` of a full library to a 32m disk holding another / a new 32m image of it under a free name" \
  "$(times "$(last disk.txt 'add 32m / new 32m')")" ""
row "the same / a new 32m image replacing a disk that is there" "$(times "$(last disk.txt 'add 32m / over one')")" "≤ 1.2×"
row "the same, peak memory, kB: \`--add-to\` / new image" \
  "$(last disk.txt 'add 32m, peak memory') / $(last disk.txt 'new 32m, peak memory')" ""
row "\`vantrel-import\` of that 32m disk, peak memory, kB" "$(last disk.txt 'vantrel-import of a 32m disk, peak memory')" "≤ 42,000"
row "\`vantrel-import\` of each of 18 pictures of at most 64 MiB made to cost it time or memory (\`vantrel_picture_bounds\`): the slowest decoded or refused, median of 3 runs, s" \
  "$(last pictures.txt 'the slowest decoded or refused')" "≤ 1"
row "the same, the most memory held, kB" "$(last pictures.txt 'the most memory held, kB')" "≤ 250,000"
row "start-up before \`main\` and \`--version\`, user-space instructions (callgrind): \`vantrel-disk\` / \`vantrel-png\`" \
  "$(thousands "$(last disk.txt 'vantrel-disk start-up')") / $(thousands "$(last disk.txt 'vantrel-png start-up')")" "≤ 200,000"
row "\`vantrel.html\` in Chromium, the core's call that draws a full library's contact sheet / the same call natively, each after a pause of 250 ms (\`bench/page-vs-native.sh\`)" \
  "$(times "$(page_field sheet 3)")" "≤ 1.5×"
row "the same for the core's call that makes its 800k disk image" "$(times "$(page_field disk 3)")" "≤ 2×"
row "\`vantrel.html\` ready to take files after it is opened, median, ms" "$(page_field ready 1)" "≤ 1000"
row "\`vantrel.html\`, bytes" \
  "$(thousands "$(grep -m1 '^vantrel.html:' "$work/page.txt" | awk '{ print $2 }' || true)")" "≤ 600,000"

commit=$(git -C "$source_dir" rev-parse HEAD 2>/dev/null || echo unknown)
changes=""
if [ -n "$(git -C "$source_dir" status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  changes=" with changes not yet committed"
fi
cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || true)
machine="$(uname -sr) $(uname -m), $(nproc) × ${cpu:-unknown processor}"

block() {
  echo "$begin_marker"
  echo "Measured at commit \`$commit\`$changes on $machine, $(date -u +%Y-%m-%d), by \`bench/figures.sh\` ($runs paired runs each; ratios are medians of paired, interleaved runs):"
  echo
  echo "| what | measured | target |"
  echo "|---|---|---|"
  printf '%s\n' "${rows[@]}"
  echo "$end_marker"
}

if ! $into_readme; then
  block
  exit 0
fi
readme=$source_dir/docs/building.md
block >"$work/block.md"
awk -v begin="$begin_marker" -v end="$end_marker" -v block="$work/block.md" '
  $0 == begin { while ((getline line < block) > 0) print line; skipping = 1; found = 1; next }
  $0 == end { skipping = 0; next }
  !skipping { print }
  END { if (!found) exit 1 }' "$readme" >"$work/building.md" || {
  echo "figures.sh: docs/building.md has no line $begin_marker" >&2
  exit 1
}
cp "$work/building.md" "$readme"
echo "figures.sh: docs/building.md's figures made again" >&2
