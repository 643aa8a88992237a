#!/usr/bin/env bash
# Times vantrel-disk in paired, interleaved runs and prints the median ratio
# of each pair:
#
#   fifty / dd          fifty full libraries (291 graphics, all named, each)
#                       onto 32m images, against dd copying the same images
#                       (bs=1M) into new files (aimed at no more than 1.5);
#                       vantrel-disk puts its images on the disk before the
#                       run ends (each synced, then their directory), so dd
#                       syncs each copy (conv=fsync) and then the directory
#                       (sync DIR) too: the least any program can do to make
#                       those bytes durably under their names
#   add / new           one full library added with --add-to to an 800k
#                       startup disk (a copy of it made before each run, not
#                       timed), against making a new 800k image of the same
#                       library (aimed at no more than 1.5); the disk added
#                       to is synced before it is replaced, the new image
#                       under a free name is not
#   add / new over one  the same, the new image replacing a copy of the
#                       startup disk, so that both are synced
#   add 32m / new 32m   one library added to a 32m disk holding another,
#                       against a new 32m image of it under a free name
#   add 32m / over one  the same, the new image replacing a copy of that
#                       disk (aimed at no more than 1.2): replacing a file of
#                       32 MiB costs the file system the freeing of its
#                       blocks and of its pages in memory, more than half of
#                       such a run, which a new image under a free name does
#                       not pay; then the peak memory of each, and
#                       of vantrel-import reading that disk (aimed at no more
#                       than 42 MB)
#
# Then, when perf is there, sets the processor time of the two against each
# other; and counts the start-up of vantrel-disk and vantrel-png (--version) in
# user-space instructions with callgrind, when valgrind is there (aimed at no
# more than 200,000).
#
#   bench/disk-vs-dd.sh [BUILD_DIR [RUNS]]     (default build/bench, 21)
set -euo pipefail
bench_dir=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build/bench}" && pwd)
runs=${2:-21}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
disk=$build/bin/vantrel-disk
export SOURCE_DATE_EPOCH=1700000000

cd "$work"
mkdir libraries made copies
for l in $(seq -w 1 50); do
  head -c $((291 * 572)) /dev/urandom >"libraries/L$l.DAT"
  for n in $(seq 1 291); do printf 'G%-15s' "$n" | tr ' ' '\0'; done >"libraries/L$l.NAM"
done
"$disk" -s 32m -o made/ALL.po libraries/L*.DAT >/dev/null
images=(made/ALL-*.po)
[ "${#images[@]}" -eq 2 ] || { echo "expected two 32m images, made ${#images[@]}" >&2; exit 1; }

# The startup disk: an 800k volume with a library on it already.
"$disk" -s 800k -o START.po "$bench_dir/../examples/SAMPLER.DAT" >/dev/null

source "$bench_dir/paired_runs.sh"

paired "fifty / dd" 'rm -rf out; mkdir out' '"$disk" -s 32m -o out/ALL.po libraries/L*.DAT >/dev/null' \
  'rm -f copies/*' 'for i in "${images[@]}"; do dd if="$i" of="copies/${i#made/}" bs=1M conv=fsync status=none; done; sync copies'
paired "add / new" 'cp START.po DISK.po' '"$disk" --add-to DISK.po libraries/L01.DAT >/dev/null' \
  'rm -f NEW.po' '"$disk" -s 800k -o NEW.po libraries/L01.DAT >/dev/null'
# Both replacing a disk that is there, so that both sync it before the rename.
paired "add / new over one" 'cp START.po DISK.po' '"$disk" --add-to DISK.po libraries/L01.DAT >/dev/null' \
  'cp START.po NEW.po' '"$disk" -s 800k -o NEW.po libraries/L01.DAT >/dev/null'

# A library added to a 32m disk with another on it already, against a new
# 32m image of the library under a free name, and one replacing a disk
# (aimed at no more than 1.2).
# The copy of the disk is synced before each run, untimed: a user's disk is
# a file at rest on the disk, not one whose 32 MiB are still being written
# back, which replacing it would otherwise throw away inside the timed run.
"$disk" -s 32m -o BIG.po libraries/L02.DAT >/dev/null
paired "add 32m / new 32m" 'cp BIG.po DISK.po; sync DISK.po' '"$disk" --add-to DISK.po libraries/L01.DAT >/dev/null' \
  'rm -f NEW.po' '"$disk" -s 32m -o NEW.po libraries/L01.DAT >/dev/null'
paired "add 32m / over one" 'cp BIG.po DISK.po; sync DISK.po' '"$disk" --add-to DISK.po libraries/L01.DAT >/dev/null' \
  'cp BIG.po NEW.po; sync NEW.po' '"$disk" -s 32m -o NEW.po libraries/L01.DAT >/dev/null'

# The peak memory of the two on the 32m disk, and of vantrel-import reading
# it (aimed at no more than 42 MB), when GNU time is there.
if [ -x /usr/bin/time ]; then
  peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
  cp BIG.po DISK.po
  echo "add 32m, peak memory, kB: $(peak "$disk" --add-to DISK.po libraries/L01.DAT)"
  rm -f NEW.po
  echo "new 32m, peak memory, kB: $(peak "$disk" -s 32m -o NEW.po libraries/L01.DAT)"
  rm -f BACK.DAT BACK.NAM
  echo "vantrel-import of a 32m disk, peak memory, kB: $(peak "$build/bin/vantrel-import" -o BACK DISK.po)"
fi

# The processor time of the two, apart from the time waiting for the disk
# (the sync of the disk added to), when perf is there.
if command -v perf >/dev/null 2>&1; then
  cpu() { perf stat -x, -e task-clock -r "$runs" --pre "$1" -- "${@:2}" 2>&1 >/dev/null | awk -F, '/task-clock/ { print $1 }'; }
  add_cpu=$(cpu 'cp START.po DISK.po' "$disk" --add-to DISK.po libraries/L01.DAT)
  new_cpu=$(cpu 'rm -f NEW.po' "$disk" -s 800k -o NEW.po libraries/L01.DAT)
  awk -v a="$add_cpu" -v n="$new_cpu" 'BEGIN { printf "add / new, processor time (perf, mean of %d): %.3f (%.2f ms / %.2f ms)\n", '"$runs"', a / n, a, n }'
fi

if command -v valgrind >/dev/null 2>&1; then
  for program in vantrel-disk vantrel-png; do
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$build/bin/$program" --version \
      >/dev/null 2>"$work/valgrind.log"
    instructions=$(grep -m1 '^summary:' "$work/callgrind.out" | awk '{ print $2 }')
    echo "$program start-up (--version), user-space instructions: $instructions"
  done
fi
