#!/bin/sh
# Builds the libraries the Windows programs link that Debian has no MinGW
# package of: libpng, giflib, libjpeg-turbo, libdeflate and libharu, each
# from Debian's own source package, statically, with the MinGW-w64
# toolchain, into build/windows-deps/ (the Windows preset finds it there).
# zlib comes from Debian's libz-mingw-w64-dev.
#   sh tools/windows-deps.sh
# A library already built is not built again; remove build/windows-deps/
# to build all of them anew. Needs root to add deb-src entries for apt, from
# the machine's own apt sources, when it has none (tools/debian-source.sh).
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
prefix=$root/build/windows-deps
sources=$root/build/windows-deps-src
toolchain=$root/cmake/mingw-w64-x86_64.cmake
mkdir -p "$prefix/lib" "$prefix/include" "$sources"

tool=windows-deps.sh
. tools/debian-source.sh
entries_checked=

# Unpacks Debian's source package $1 (patches applied) into $sources/$1/,
# and sets $source to that directory: the version of the installed -dev
# package $2, which the Linux programs are built with, or where it is not
# installed the one apt would take.
unpack() {
  source=$sources/$1
  [ -d "$source" ] && return
  if [ -z "$entries_checked" ]; then
    debian_source_entries
    entries_checked=yes
  fi
  debian_source "$1" "$(installed_source_version "$2")" "$source"
}

# Builds a CMake project $2 (a source directory) as library $1 with the
# remaining arguments as its options.
cmake_library() {
  name=$1
  source=$2
  shift 2
  rm -rf "$sources/build-$name"
  cmake -S "$source" -B "$sources/build-$name" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="/usr/x86_64-w64-mingw32;$prefix" "$@" >/dev/null
  cmake --build "$sources/build-$name" -j"${VANTREL_JOBS:-3}" >/dev/null
  cmake --install "$sources/build-$name" >/dev/null
}

built() { [ -f "$prefix/.built-$1" ]; }
done_with() {
  touch "$prefix/.built-$1"
  echo "windows-deps.sh: $1 built into $prefix"
}

# The programs some of the libraries build beside themselves are not
# needed; only the libraries and their headers are kept.
if ! built libpng; then
  unpack libpng1.6 libpng-dev
  cmake_library libpng "$source" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON
  done_with libpng
fi

if ! built giflib; then
  # giflib is built by a plain makefile for Unix; its library is a handful
  # of C files, compiled here.
  unpack giflib libgif-dev
  rm -rf "$sources/build-giflib"
  mkdir -p "$sources/build-giflib"
  for file in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
    x86_64-w64-mingw32-gcc-posix -O2 -std=gnu99 -c "$source/$file.c" -o "$sources/build-giflib/$file.o"
  done
  rm -f "$prefix/lib/libgif.a"
  x86_64-w64-mingw32-ar rcs "$prefix/lib/libgif.a" "$sources/build-giflib"/*.o
  cp "$source/gif_lib.h" "$prefix/include/"
  done_with giflib
fi

if ! built libjpeg-turbo; then
  # Without its SIMD code, which would need nasm.
  unpack libjpeg-turbo libjpeg62-turbo-dev
  cmake_library libjpeg-turbo "$source" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF -DCMAKE_INSTALL_DOCDIR="$sources/unused-doc" \
    -DCMAKE_INSTALL_MANDIR="$sources/unused-man"
  done_with libjpeg-turbo
fi

if ! built libdeflate; then
  unpack libdeflate libdeflate-dev
  if [ -f "$source/CMakeLists.txt" ]; then
    cmake_library libdeflate "$source" -DLIBDEFLATE_BUILD_SHARED_LIB=OFF \
      -DLIBDEFLATE_BUILD_STATIC_LIB=ON -DLIBDEFLATE_BUILD_GZIP=OFF
  else
    # Before its CMake build, libdeflate's makefile builds Windows DLLs and
    # programs too; the library is its lib/ files, compiled here.
    rm -rf "$sources/build-libdeflate"
    mkdir -p "$sources/build-libdeflate"
    for file in "$source"/lib/*.c "$source"/lib/x86/*.c; do
      x86_64-w64-mingw32-gcc-posix -O2 -std=c99 -I"$source" -c "$file" \
        -o "$sources/build-libdeflate/$(basename "$file" .c).o"
    done
    rm -f "$prefix/lib/libdeflate.a"
    x86_64-w64-mingw32-ar rcs "$prefix/lib/libdeflate.a" "$sources/build-libdeflate"/*.o
    cp "$source/libdeflate.h" "$prefix/include/"
  fi
  done_with libdeflate
fi

if ! built libharu; then
  unpack libharu libhpdf-dev
  cmake_library libharu "$source" -DBUILD_SHARED_LIBS=OFF -DLIBHPDF_SHARED=OFF -DLIBHPDF_STATIC=ON \
    -DLIBHPDF_EXAMPLES=OFF -DCMAKE_INSTALL_DOCDIR="$sources/unused-doc" \
    -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a
  # Its install copies the libraries it links beside its own and puts its
  # documents at the top of the prefix: none of that is wanted here.
  rm -f "$prefix/lib/libz.a" "$prefix/lib/libz.dll.a" "$prefix/README" "$prefix/CHANGES" "$prefix/INSTALL"
  rm -rf "$prefix/if"
  done_with libharu
fi

rm -rf "$prefix/bin"
