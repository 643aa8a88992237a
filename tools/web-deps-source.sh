#!/bin/sh
# Unpacks Debian's source packages of the libraries the web preset compiles
# with Emscripten into vantrel.html, each into build/web-deps/PACKAGE:
# libdeflate, whose compressor the page's PNG pictures are deflated with
# exactly as vantrel-png's are; libharu with the zlib it compresses with,
# which make the page's booklet as vantrel-png makes it; and libjpeg-turbo
# and libpng (inflating with that zlib), whose decoders give the page's JPEG
# and PNG pictures the pixels vantrel-import's have. The version is the one of the -dev package this machine has, which
# the Linux programs are built with; where this machine's mirror lacks its
# source, that of the same upstream version (tools/debian-source.sh). apt-get
# source needs deb-src entries; run as root, this adds them, from the
# machine's own apt sources, when there are none. A package already
# unpacked is left as it is.
#   sh tools/web-deps-source.sh
set -eu
cd "$(dirname "$0")/.."
tool=web-deps-source.sh
. tools/debian-source.sh
deps=build/web-deps
mkdir -p "$deps"
entries_checked=
# Each source package with the -dev package whose version it must have.
for pair in libdeflate:libdeflate-dev libharu:libhpdf-dev zlib:zlib1g-dev libjpeg-turbo:libjpeg62-turbo-dev libpng1.6:libpng-dev; do
  package=${pair%%:*}
  dev=${pair#*:}
  [ -d "$deps/$package" ] && continue
  version=$(installed_source_version "$dev")
  [ -n "$version" ] || { echo "$tool: $dev is not installed, whose version the page's $package must have" >&2; exit 1; }
  if [ -z "$entries_checked" ]; then
    debian_source_entries
    entries_checked=yes
  fi
  debian_source "$package" "$version" "$deps/$package"
done
