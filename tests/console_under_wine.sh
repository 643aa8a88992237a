#!/bin/sh
# What a user of the Windows build sees on a console: vantrel.exe run under
# Wine in a terminal that tmux drives, its screen read back with
# `tmux capture-pane` and compared line by line, then the same runs into a
# pipe, compared byte for byte. Names outside ASCII must show as typed on
# the console and go out as UTF-8 into the pipe.
#   console_under_wine.sh RUN-UNDER-WINE.sh vantrel.exe SAMPLE-DIR WORK-DIR
# Exits 77 (skipped) when tmux or Wine is missing.
set -u
wrapper=$1
program=$2
samples=$3
work=$4

command -v tmux >/dev/null 2>&1 || { echo "skipped: no tmux"; exit 77; }
if [ -z "${VANTREL_WINE:-}" ] && ! command -v wine64 >/dev/null 2>&1 && ! command -v wine >/dev/null 2>&1 &&
   [ ! -x /usr/lib/wine/wine64 ] && [ ! -x /usr/lib64/wine/wine64 ] &&
   [ ! -x /usr/lib/x86_64-linux-gnu/wine/wine64 ]; then
  echo "skipped: no Wine"
  exit 77
fi

LC_ALL=C.UTF-8
export LC_ALL
socket=vantrel-console-$$
failed=0
# The tmux server of this run, and the window it may still hold, go with it.
trap 'tmux -L "$socket" kill-server 2>/dev/null' EXIT
trap 'exit 1' HUP INT TERM

rm -rf "$work"
mkdir -p "$work/Grüße" || exit 1
cp "$samples/SAMPLER.DAT" "$samples/SAMPLER.NAM" "$work/Grüße/" || exit 1
cd "$work" || exit 1

# Runs the shell command $1 in a fresh tmux window, waits for it to end
# and leaves what the window shows, without its trailing empty lines, in
# the file $2.
on_console() {
  tmux -L "$socket" -u new-session -d -x 160 -y 40 \
    "$1; echo \"status \$?\"; sleep 600" || { echo "tmux did not start"; exit 1; }
  waited=0
  while :; do
    tmux -L "$socket" capture-pane -p > "$2.screen"
    grep -q '^status [0-9]' "$2.screen" && break
    waited=$((waited + 1))
    if [ "$waited" -gt 240 ]; then
      echo "no end after 120 seconds; the screen shows:"
      cat "$2.screen"
      break
    fi
    sleep 0.5
  done
  tmux -L "$socket" kill-server 2>/dev/null
  # The screen's lines without the empty ones after the last.
  awk '{ line[NR] = $0 } NF { last = NR } END { for (i = 1; i <= last; ++i) print line[i] }' "$2.screen" > "$2"
}

# Compares the file $2 with the text $3; $1 says which case it is.
expect() {
  printf '%s\n' "$3" > "$2.expected"
  if ! cmp -s "$2" "$2.expected"; then
    echo "$1: the screen differs from what it should show:"
    diff "$2.expected" "$2"
    failed=1
  fi
}

banner='Vantrel - printshop graphics libraries to Apple II hi-res and MiniPix files
Copyright (C) 2026 The Vantrel developers. MIT licence.'
run="sh '$wrapper' '$program'"

# Both streams on the console.
on_console "$run 'Grüße\\SAMPLER' further" both
expect "standard output and error on the console" both "$banner
vantrel: 1 further argument ignored; vantrel-disk takes several libraries
Images will be created in directory: Grüße\\SAMPLER
Done! 2 images created. 12 minipix created.
status 0"

# Standard error on the console, standard output into a file.
on_console "$run 'Grüße\\NICHTS' > out.txt" errors
expect "standard error on the console" errors "vantrel: Grüße\\NICHTS.DAT: No such file or directory
status 1"
printf '%s\r\n' "Vantrel - printshop graphics libraries to Apple II hi-res and MiniPix files" \
  "Copyright (C) 2026 The Vantrel developers. MIT licence." "Unable to open Grüße\\NICHTS.DAT." > out.expected
if ! cmp -s out.txt out.expected; then
  echo "standard output into a file: not the UTF-8 lines ending in CR LF:"
  od -c out.txt
  failed=1
fi

# Both into a pipe: the UTF-8 bytes, each line ending in CR LF.
sh "$wrapper" "$program" 'Grüße\SAMPLER' further 2>&1 | cat > pipe.txt
printf '%s\r\n' "Vantrel - printshop graphics libraries to Apple II hi-res and MiniPix files" \
  "Copyright (C) 2026 The Vantrel developers. MIT licence." \
  "vantrel: 1 further argument ignored; vantrel-disk takes several libraries" \
  "Images will be created in directory: Grüße\\SAMPLER" "Done! 2 images created. 12 minipix created." \
  > pipe.expected
if ! cmp -s pipe.txt pipe.expected; then
  echo "both streams into a pipe: not the UTF-8 lines ending in CR LF:"
  od -c pipe.txt
  failed=1
fi

[ "$failed" -eq 0 ] && echo "the console and the pipe show every name as typed"
exit "$failed"
