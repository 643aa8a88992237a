#!/bin/sh
# Unpacks Debian's source packages of the libraries the web preset compiles
# with Emscripten into vantrel.html, each into build/web-deps/PACKAGE:
# libdeflate, whose compressor the page's PNG pictures are deflated with
# exactly as vantrel-png's are; libharu with the zlib it compresses with,
# which make the page's booklet as vantrel-png makes it; and libjpeg-turbo,
# whose decoder gives the page's JPEG pictures the pixels vantrel-import's
# have. The version is the one apt would install, the one the -dev package
# of this machine has. apt-get source needs a deb-src line for
# Debian's archive; run as root, this adds one for the release this machine
# runs when there is none. A package already unpacked is left as it is.
#   sh tools/web-deps-source.sh
set -eu
cd "$(dirname "$0")/.."
deps=build/web-deps
mkdir -p "$deps"
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  [ "$(id -u)" -eq 0 ] || { echo "web-deps-source.sh: no deb-src line for apt: add one, or run as root" >&2; exit 1; }
  release=$(. /etc/os-release && echo "$VERSION_CODENAME")
  cat >/etc/apt/sources.list.d/vantrel-deb-src.sources <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $release $release-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  apt-get update
fi
command -v dpkg-source >/dev/null 2>&1 || {
  [ "$(id -u)" -eq 0 ] || { echo "web-deps-source.sh: dpkg-source is missing: install dpkg-dev" >&2; exit 1; }
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends dpkg-dev
}
# Each source package with the -dev package whose version it must have.
for pair in libdeflate:libdeflate-dev libharu:libhpdf-dev zlib:zlib1g-dev libjpeg-turbo:libjpeg62-turbo-dev; do
  package=${pair%%:*}
  dev=${pair#*:}
  [ -d "$deps/$package" ] && continue
  version=$(dpkg-query -W -f '${source:Version}' "$dev" 2>/dev/null || true)
  [ -n "$version" ] || { echo "web-deps-source.sh: $dev is not installed, whose version the page's $package must have" >&2; exit 1; }
  work=$(mktemp -d)
  if ! (cd "$work" && apt-get source --only-source "$package=$version"); then
    # A mirror that has the package's original source but lost its Debian
    # part: the original source, without Debian's patches.
    original=$(ls "$work/$package"_*.orig.tar.* 2>/dev/null | head -n 1)
    [ -n "$original" ] || { echo "web-deps-source.sh: apt-get source $package=$version failed" >&2; exit 1; }
    echo "web-deps-source.sh: $package: only $(basename "$original") could be fetched; unpacking it without Debian's patches" >&2
    mkdir "$work/$package-orig"
    tar -xf "$original" -C "$work/$package-orig" --strip-components=1
  fi
  unpacked=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  [ -n "$unpacked" ] || { echo "web-deps-source.sh: apt-get source $package unpacked nothing" >&2; exit 1; }
  mv "$unpacked" "$deps/$package"
  rm -rf "$work"
  echo "web-deps-source.sh: $(basename "$unpacked") unpacked into $deps/$package"
done
