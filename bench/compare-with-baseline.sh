#!/usr/bin/env bash
# Times vantrel on a full library (291 graphics, all named) against
# vantrel_baseline making the same files with no pixel work, in paired,
# interleaved runs, and prints the median ratio of each pair:
#
#   fresh / atomic      vantrel into a new directory against unnamed files
#                       linked to their names (the atomic floor)
#   fresh / plain       the same against files opened with O_CREAT | O_TRUNC
#   unchanged / fresh   vantrel again over its own unchanged files against
#                       vantrel into a new directory
#   changed / replace   vantrel over the files of another library against
#                       every file written to a temporary file, synced and
#                       renamed over the earlier one
#
# The floors end as vantrel does, with the file system and the directory
# synced (see baseline.cpp).
#
# Then counts vantrel's user-space instructions for one run with callgrind,
# when valgrind is there.
#
#   bench/compare-with-baseline.sh [BUILD_DIR [RUNS]]     (default build/bench, 41)
set -euo pipefail
bench_dir=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build/bench}" && pwd)
runs=${2:-41}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
vantrel=$build/bin/vantrel
baseline=$build/bin/vantrel_baseline

# Two full libraries: 291 graphics and 291 names each.
mkdir "$work/one" "$work/two"
for library in one two; do
  head -c $((291 * 572)) /dev/urandom >"$work/$library/ART.DAT"
  for n in $(seq 1 291); do printf 'G%-15s' "$n" | tr ' ' '\0'; done >"$work/$library/ART.NAM"
done
cd "$work"
cp one/ART.DAT one/ART.NAM .

source "$bench_dir/paired_runs.sh"

fresh='rm -rf ART BASE; cp one/ART.DAT one/ART.NAM .'
paired "fresh / atomic" "$fresh" '"$vantrel" ART >/dev/null' "$fresh" '"$baseline" atomic BASE'
paired "fresh / plain" "$fresh" '"$vantrel" ART >/dev/null' "$fresh" '"$baseline" plain BASE'
# The unchanged run goes over the files a run of the same library left.
unchanged='rm -rf ART BASE; cp one/ART.DAT one/ART.NAM .; "$vantrel" ART >/dev/null'
paired "unchanged / fresh" "$unchanged" '"$vantrel" ART >/dev/null' "$fresh" '"$vantrel" ART >/dev/null'
# The changed run goes over the files of the other library; the floor over
# files of its own. Both replace files that are on the disk, as an earlier
# run leaves them: a file still only in memory, never given blocks, costs
# less to replace than one the disk holds.
changed='rm -rf ART BASE; cp two/ART.DAT two/ART.NAM .; "$vantrel" ART >/dev/null; cp one/ART.DAT one/ART.NAM .'
replace='rm -rf ART BASE; "$baseline" atomic BASE'
paired "changed / replace" "$changed" '"$vantrel" ART >/dev/null' "$replace" '"$baseline" replace BASE'

if command -v valgrind >/dev/null 2>&1; then
  rm -rf ART
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$vantrel" ART >/dev/null 2>"$work/valgrind.log"
  instructions=$(grep -m1 '^summary:' "$work/callgrind.out" | awk '{ print $2 }')
  echo "vantrel user-space instructions for one full run: $instructions"
fi
