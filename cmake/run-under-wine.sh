#!/bin/sh
# Runs a Windows program under Wine: the cross-compiling emulator of the
# Windows build, through which CTest runs its tests.
#   run-under-wine.sh PROGRAM.exe [ARGUMENT...]
# Wine is looked for on every run, not when the build is configured, so the
# build needs no Wine and one installed later serves without configuring
# again. VANTREL_WINE, when set, names the Wine loader to use.
if [ -n "${VANTREL_WINE:-}" ]; then
  wine=$VANTREL_WINE
else
  wine=
  for candidate in wine64 wine; do
    if found=$(command -v "$candidate"); then
      wine=$found
      break
    fi
  done
  if [ -z "$wine" ]; then
    for candidate in /usr/lib/wine/wine64 /usr/lib64/wine/wine64 /usr/lib/x86_64-linux-gnu/wine/wine64; do
      if [ -x "$candidate" ]; then
        wine=$candidate
        break
      fi
    done
  fi
fi
if [ -z "$wine" ] || [ ! -x "$wine" ]; then
  echo "run-under-wine.sh: cannot run ${1:-a Windows program}: Wine not found" \
       "(Debian: apt-get install wine64; or set VANTREL_WINE)" >&2
  exit 127
fi

# Quiet, and without offering to install .NET or a browser engine into a new
# Wine configuration.
WINEDEBUG=${WINEDEBUG:--all}
WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEDEBUG WINEDLLOVERRIDES
exec "$wine" "$@"
