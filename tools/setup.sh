#!/bin/sh
# Sets Vantrel up on Debian or Ubuntu, from anywhere in a checkout:
#   sh tools/setup.sh run    builds the programs and converts the sample library
#                            examples/SAMPLER.DAT into examples/SAMPLER/
#   sh tools/setup.sh test   builds with every test and runs them all
# First it installs, with apt-get, those of the packages it needs that are
# missing, as root or through sudo. Run again, it installs nothing and
# rebuilds only what changed.
set -eu
cd "$(dirname "$0")/.."

case ${1:-} in
  run) packages="cmake g++ make libdeflate-dev zlib1g-dev libstb-dev libpng-dev libgif-dev libjpeg62-turbo-dev libhpdf-dev" ;;
  test) packages="cmake g++ make libdeflate-dev zlib1g-dev libstb-dev libpng-dev libgif-dev libjpeg62-turbo-dev libhpdf-dev libgtest-dev mandoc poppler-utils ghostscript mupdf-tools qpdf fonts-dejavu-core mame-tools" ;;
  *)
    echo "usage: sh tools/setup.sh run|test" >&2
    exit 2
    ;;
esac

missing=
for package in $packages; do
  if ! dpkg-query -W -f '${Status}\n' "$package" 2>/dev/null | grep -q ' installed$'; then
    missing="$missing $package"
  fi
done
if [ -n "$missing" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    as_root=
  elif command -v sudo >/dev/null 2>&1; then
    as_root=sudo
  else
    echo "setup.sh: missing packages:$missing; run as root or install sudo" >&2
    exit 1
  fi
  echo "setup.sh: installing:$missing"
  $as_root env DEBIAN_FRONTEND=noninteractive apt-get update
  $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi

case $1 in
  run)
    cmake --preset release
    cmake --build --preset release
    build/release/bin/vantrel examples/SAMPLER
    ;;
  test)
    cmake --preset test
    cmake --build --preset test
    ctest --preset test
    ;;
esac
