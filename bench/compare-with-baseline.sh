#!/usr/bin/env bash
# Times vantrel converting a full library (291 graphics, all named) into a new
# output directory against vantrel_baseline making the same files with no
# pixel work, in paired, interleaved runs, and prints the median ratio. Then
# counts vantrel's user-space instructions for one run with callgrind, when
# valgrind is there.
#
#   bench/compare-with-baseline.sh [BUILD_DIR [RUNS]]     (default build/bench, 41)
set -euo pipefail
build=$(cd "${1:-build/bench}" && pwd)
runs=${2:-41}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A full library: 291 graphics and 291 names.
head -c $((291 * 572)) /dev/urandom >"$work/ART.DAT"
for n in $(seq 1 291); do printf 'G%-15s' "$n" | tr ' ' '\0'; done >"$work/ART.NAM"

now() { date +%s%N; }
ratios=()
cd "$work"
for run in $(seq 1 "$runs"); do
  rm -rf ART BASE
  start=$(now); "$build/bin/vantrel" ART >/dev/null; middle=$(now)
  "$build/bin/vantrel_baseline" BASE; end=$(now)
  ratios+=("$(( (middle - start) * 1000 / (end - middle) ))")
  rm -rf ART BASE
  # The other order, so that neither side always runs on a warm cache.
  start=$(now); "$build/bin/vantrel_baseline" BASE; middle=$(now)
  "$build/bin/vantrel" ART >/dev/null; end=$(now)
  ratios+=("$(( (end - middle) * 1000 / (middle - start) ))")
done
median=$(printf '%s\n' "${ratios[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
printf 'vantrel / baseline, median of %d paired runs: %d.%03d\n' "${#ratios[@]}" $((median / 1000)) $((median % 1000))

if command -v valgrind >/dev/null 2>&1; then
  rm -rf ART
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$build/bin/vantrel" ART >/dev/null 2>"$work/valgrind.log"
  instructions=$(grep -m1 '^summary:' "$work/callgrind.out" | awk '{ print $2 }')
  echo "vantrel user-space instructions for one full run: $instructions"
fi
