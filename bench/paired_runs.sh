# Sourced by the timing scripts: paired, interleaved runs of two commands.
# Needs $runs.

now() { date +%s%N; }

# paired NAME PREPARE_A RUN_A PREPARE_B RUN_B: the median of RUN_A's time over
# RUN_B's, each run after its PREPARE (not timed), in both orders.
paired() {
  local name=$1 prepare_a=$2 run_a=$3 prepare_b=$4 run_b=$5 ratios=() start a b
  for run in $(seq 1 "$runs"); do
    eval "$prepare_a"; start=$(now); eval "$run_a"; a=$(($(now) - start))
    eval "$prepare_b"; start=$(now); eval "$run_b"; b=$(($(now) - start))
    ratios+=("$((a * 1000 / b))")
    eval "$prepare_b"; start=$(now); eval "$run_b"; b=$(($(now) - start))
    eval "$prepare_a"; start=$(now); eval "$run_a"; a=$(($(now) - start))
    ratios+=("$((a * 1000 / b))")
  done
  local median
  median=$(printf '%s\n' "${ratios[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  printf '%-20s median of %d paired runs: %d.%03d\n' "$name" "${#ratios[@]}" $((median / 1000)) $((median % 1000))
}
