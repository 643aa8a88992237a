#!/usr/bin/env bash
# Times vantrel-import against vantrel in paired, interleaved runs and prints
# the median ratio of each:
#   - importing the directory vantrel made of a full library (291 graphics,
#     all named) back into a library, against converting that library
#     (aimed at no more than 1.5 times);
#   - importing 291 PNG pictures of 176 x 104 (what vantrel-png makes of the
#     MiniPix files) with --fit none, against the same conversion (aimed at
#     no more than 3 times).
#
#   bench/import-vs-vantrel.sh [BUILD_DIR [RUNS]]     (default build/bench, 21)
set -euo pipefail
build=$(cd "${1:-build/bench}" && pwd)
runs=${2:-21}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

head -c $((291 * 572)) /dev/urandom >"$work/ART.DAT"
for n in $(seq 1 291); do printf 'G%-15s' "$n" | tr ' ' '\0'; done >"$work/ART.NAM"
cd "$work"
"$build/bin/vantrel" ART >/dev/null
mkdir pictures
for n in $(seq 1 291); do
  "$build/bin/vantrel-png" -o "pictures/G$n.png" "ART/G$n" >/dev/null
done
cp -r ART SOURCE

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
show() { printf '%s, median of %d paired runs: %d.%03d\n' "$1" "$2" $(($3 / 1000)) $(($3 % 1000)); }

# ratio NAME COMMAND...: the command's time over vantrel's, both orders.
ratio() {
  local name=$1 ratios=() start middle end
  shift
  for run in $(seq 1 "$runs"); do
    rm -rf ART BACK.DAT BACK.NAM
    start=$(now); "$@" >/dev/null; middle=$(now)
    "$build/bin/vantrel" ART >/dev/null; end=$(now)
    ratios+=("$(( (middle - start) * 1000 / (end - middle) ))")
    rm -rf ART BACK.DAT BACK.NAM
    start=$(now); "$build/bin/vantrel" ART >/dev/null; middle=$(now)
    "$@" >/dev/null; end=$(now)
    ratios+=("$(( (end - middle) * 1000 / (middle - start) ))")
  done
  show "$name" "${#ratios[@]}" "$(printf '%s\n' "${ratios[@]}" | median)"
}

ratio "vantrel-import of a vantrel directory / vantrel (aim: 1.5)" \
  "$build/bin/vantrel-import" -o BACK SOURCE/
ratio "vantrel-import of 291 PNGs of 176 x 104 / vantrel (aim: 3)" \
  "$build/bin/vantrel-import" --fit none -o BACK $(for n in $(seq 1 291); do echo "pictures/G$n.png"; done)
