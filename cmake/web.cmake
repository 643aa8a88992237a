# The browser build, for the web preset: the pure core compiled to
# WebAssembly with Emscripten and, from it, vantrel.html, one file that holds
# the page, its script and the core, and works opened from disk as well as
# served. No platform layer goes in: the page reads the files itself and
# hands their bytes to the core.

add_executable(vantrel_web
  src/console/console.cpp
  src/convert/conversion_walk.cpp
  src/diskimage/collected_library.cpp
  src/diskimage/disk_add.cpp
  src/diskimage/disk_images.cpp
  src/diskimage/disk_library.cpp
  src/diskimage/disk_messages.cpp
  src/diskimage/dos33_images.cpp
  src/diskimage/image_names.cpp
  src/diskimage/volume_plan.cpp
  src/dos33/dos33_boot.cpp
  src/dos33/dos33_disk.cpp
  src/dos33/dos33_reader.cpp
  src/dos33/dos33_update.cpp
  src/hires/hires_page.cpp
  src/inputs/disk_graphics.cpp
  src/inputs/disk_image_reader.cpp
  src/inputs/graphic_sources.cpp
  src/inputs/input_kinds.cpp
  src/inputs/page_graphics.cpp
  src/inputs/picture_fit.cpp
  src/inputs/picture_jpeg.cpp
  src/inputs/picture_png.cpp
  src/inputs/picture_sink.cpp
  src/inputs/picture_stb.cpp
  src/library/library_names.cpp
  src/library/library_reader.cpp
  src/minipix/minipix_file.cpp
  src/print/booklet.cpp
  src/sheet/contact_sheet.cpp
  src/sheet/sheet_booklet.cpp
  src/sheet/grey_picture.cpp
  src/sheet/png_encode.cpp
  src/prodos/boot_block.cpp
  src/prodos/image_container.cpp
  src/prodos/nibble_image.cpp
  src/prodos/prodos_volume.cpp
  src/prodos/volume_reader.cpp
  src/prodos/volume_update.cpp
  src/web/web_core.cpp
  src/web/web_platform.cpp)
target_include_directories(vantrel_web PRIVATE src)

# The PNG encoder's libdeflate, compiled from Debian's source package of the
# version this machine's libdeflate-dev has, which tools/web-deps-source.sh
# unpacks into build/web-deps/: the same compressor, so the page's pictures
# have the bytes of vantrel-png's. Only what compresses goes in.
set(web_libdeflate_source ${CMAKE_SOURCE_DIR}/build/web-deps/libdeflate)
if(NOT EXISTS ${web_libdeflate_source}/lib/deflate_compress.c)
  message(FATAL_ERROR "${web_libdeflate_source}/lib/deflate_compress.c is not there: run sh tools/web-deps-source.sh")
endif()
enable_language(C)
add_library(vantrel_web_libdeflate STATIC
  ${web_libdeflate_source}/lib/adler32.c
  ${web_libdeflate_source}/lib/crc32.c
  ${web_libdeflate_source}/lib/deflate_compress.c
  ${web_libdeflate_source}/lib/utils.c
  ${web_libdeflate_source}/lib/zlib_compress.c)
target_include_directories(vantrel_web_libdeflate PUBLIC ${web_libdeflate_source})
target_link_libraries(vantrel_web PRIVATE vantrel_web_libdeflate)
# The booklet's libharu, and the zlib it compresses the booklet's streams
# with, compiled from Debian's source packages of the versions of this
# machine's libhpdf-dev and zlib1g-dev, which tools/web-deps-source.sh unpacks
# into build/web-deps/: the same library over the same calls, so the page's
# booklet has the bytes of vantrel-png's. Graphics go in a booklet as raw
# 1-bit images, so libharu is built without libpng, as its own build allows.
set(web_libharu_source ${CMAKE_SOURCE_DIR}/build/web-deps/libharu)
set(web_zlib_source ${CMAKE_SOURCE_DIR}/build/web-deps/zlib)
foreach(needed ${web_libharu_source}/src/hpdf_doc.c ${web_zlib_source}/deflate.c)
  if(NOT EXISTS ${needed})
    message(FATAL_ERROR "${needed} is not there: run sh tools/web-deps-source.sh")
  endif()
endforeach()
add_library(vantrel_web_zlib STATIC
  ${web_zlib_source}/adler32.c
  ${web_zlib_source}/compress.c
  ${web_zlib_source}/crc32.c
  ${web_zlib_source}/deflate.c
  ${web_zlib_source}/inffast.c
  ${web_zlib_source}/inflate.c
  ${web_zlib_source}/inftrees.c
  ${web_zlib_source}/trees.c
  ${web_zlib_source}/zutil.c)
target_include_directories(vantrel_web_zlib SYSTEM PUBLIC ${web_zlib_source})
target_compile_definitions(vantrel_web_zlib PRIVATE HAVE_UNISTD_H HAVE_STDARG_H)
target_compile_options(vantrel_web_zlib PRIVATE -w)
# The header libharu's own build writes from include/hpdf_config.h.cmake.
set(web_libharu_config ${CMAKE_BINARY_DIR}/web-libharu/hpdf_config.h)
file(WRITE ${web_libharu_config}.new
  "#ifndef _INCLUDE_HPDF_CONFIG_H\n#define _INCLUDE_HPDF_CONFIG_H 1\n"
  "#define LIBHPDF_HAVE_LIBZ 1\n#define LIBHPDF_HAVE_NOPNGLIB 1\n#define HPDF_NOPNGLIB 1\n"
  "#define LIBHPDF_HAVE_STDLIB_H 1\n#define LIBHPDF_HAVE_STRING_H 1\n#define LIBHPDF_HAVE_STDINT_H 1\n"
  "#endif\n")
file(COPY_FILE ${web_libharu_config}.new ${web_libharu_config} ONLY_IF_DIFFERENT)
file(GLOB web_libharu_sources ${web_libharu_source}/src/*.c)
add_library(vantrel_web_libharu STATIC ${web_libharu_sources})
target_include_directories(vantrel_web_libharu SYSTEM PUBLIC ${web_libharu_source}/include
  ${CMAKE_BINARY_DIR}/web-libharu)
target_compile_options(vantrel_web_libharu PRIVATE -w)
target_link_libraries(vantrel_web_libharu PRIVATE vantrel_web_zlib)
target_link_libraries(vantrel_web PRIVATE vantrel_web_libharu vantrel_web_zlib)
# The JPEG decoder's libjpeg-turbo, compiled from Debian's source package of
# the version this machine's libjpeg62-turbo-dev has, which
# tools/web-deps-source.sh unpacks into build/web-deps/, configured as
# Debian configures that library (the libjpeg 6.2 interface, arithmetic
# coding, memory sources): the same decoder, so the page's JPEG pictures have
# the pixels of vantrel-import's. Only what decodes goes in, and none of its
# SIMD code, which gives the same pixels as its plain C (its islow inverse
# DCT, the default, is exact in either).
set(web_libjpeg_source ${CMAKE_SOURCE_DIR}/build/web-deps/libjpeg-turbo)
if(NOT EXISTS ${web_libjpeg_source}/jdapimin.c)
  message(FATAL_ERROR "${web_libjpeg_source}/jdapimin.c is not there: run sh tools/web-deps-source.sh")
endif()
file(STRINGS ${web_libjpeg_source}/CMakeLists.txt web_libjpeg_version_line REGEX "^set\\(VERSION [0-9.]+\\)")
string(REGEX REPLACE "^set\\(VERSION ([0-9.]+)\\)$" "\\1" web_libjpeg_version "${web_libjpeg_version_line}")
# The configuration is the one of this machine's libjpeg62-turbo-dev, which
# vantrel-import is built with, its jconfig.h taken whole but for its SIMD.
file(GLOB web_native_jconfig /usr/include/jconfig.h /usr/include/*/jconfig.h)
list(LENGTH web_native_jconfig web_native_jconfig_count)
if(NOT web_native_jconfig_count EQUAL 1)
  message(FATAL_ERROR "not one jconfig.h under /usr/include (${web_native_jconfig}): install libjpeg62-turbo-dev")
endif()
file(READ ${web_native_jconfig} web_libjpeg_jconfig)
if(NOT web_libjpeg_jconfig MATCHES "#define LIBJPEG_TURBO_VERSION  *${web_libjpeg_version}\n")
  message(FATAL_ERROR "${web_native_jconfig} is not of libjpeg-turbo ${web_libjpeg_version}, the source in "
    "${web_libjpeg_source}: remove that and run sh tools/web-deps-source.sh")
endif()
string(REGEX REPLACE "#define WITH_SIMD[^\n]*\n" "" web_libjpeg_jconfig "${web_libjpeg_jconfig}")
set(web_libjpeg_config ${CMAKE_BINARY_DIR}/web-libjpeg)
file(WRITE ${web_libjpeg_config}/jconfig.h.new "${web_libjpeg_jconfig}")
file(WRITE ${web_libjpeg_config}/jconfigint.h.new
  "#define BUILD \"vantrel\"\n#undef inline\n#define INLINE __inline__ __attribute__((always_inline))\n"
  "#define THREAD_LOCAL\n#define PACKAGE_NAME \"libjpeg-turbo\"\n#define VERSION \"${web_libjpeg_version}\"\n"
  "#define SIZEOF_SIZE_T 4\n#define HAVE_BUILTIN_CTZL\n#define FALLTHROUGH __attribute__((fallthrough));\n")
file(READ ${web_libjpeg_source}/jversion.h.in web_libjpeg_jversion)
string(REPLACE "@COPYRIGHT_YEAR@" "1991-2023" web_libjpeg_jversion "${web_libjpeg_jversion}")
file(WRITE ${web_libjpeg_config}/jversion.h.new "${web_libjpeg_jversion}")
foreach(header jconfig.h jconfigint.h jversion.h)
  file(COPY_FILE ${web_libjpeg_config}/${header}.new ${web_libjpeg_config}/${header} ONLY_IF_DIFFERENT)
endforeach()
set(web_libjpeg_sources)
foreach(name jaricom jcomapi jdapimin jdapistd jdarith jdatasrc jdcoefct jdcolor jddctmgr jdhuff jdicc jdinput
    jdmainct jdmarker jdmaster jdmerge jdphuff jdpostct jdsample jerror jidctflt jidctfst jidctint jidctred
    jmemmgr jmemnobs jquant1 jquant2 jsimd_none jutils)
  list(APPEND web_libjpeg_sources ${web_libjpeg_source}/${name}.c)
endforeach()
add_library(vantrel_web_libjpeg STATIC ${web_libjpeg_sources})
target_include_directories(vantrel_web_libjpeg SYSTEM PUBLIC ${web_libjpeg_config} ${web_libjpeg_source})
target_compile_options(vantrel_web_libjpeg PRIVATE -w)
target_link_libraries(vantrel_web PRIVATE vantrel_web_libjpeg)
# The PNG decoder's libpng, compiled from Debian's source package of the
# version this machine's libpng-dev has, which tools/web-deps-source.sh
# unpacks into build/web-deps/, with its own default configuration
# (scripts/pnglibconf.h.prebuilt, which Debian's build generates alike) and
# the zlib above inflating: vantrel-import's decoder over the same library,
# so the page's PNG pictures have the pixels of vantrel-import's, 16-bit
# channels cut to their high byte as libpng cuts them, where a browser may
# round them. Only what reads goes in, and none of its SIMD code.
set(web_libpng_source ${CMAKE_SOURCE_DIR}/build/web-deps/libpng1.6)
if(NOT EXISTS ${web_libpng_source}/pngread.c)
  message(FATAL_ERROR "${web_libpng_source}/pngread.c is not there: run sh tools/web-deps-source.sh")
endif()
file(STRINGS ${web_libpng_source}/png.h web_libpng_version_line REGEX "^#define PNG_LIBPNG_VER_STRING ")
find_path(PNG_NATIVE_INCLUDE_DIR png.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
file(STRINGS ${PNG_NATIVE_INCLUDE_DIR}/png.h web_native_png_version_line REGEX "^#define PNG_LIBPNG_VER_STRING ")
if(NOT web_libpng_version_line STREQUAL web_native_png_version_line)
  message(FATAL_ERROR "${PNG_NATIVE_INCLUDE_DIR}/png.h (${web_native_png_version_line}) is not of the libpng in "
    "${web_libpng_source} (${web_libpng_version_line}): remove that and run sh tools/web-deps-source.sh")
endif()
set(web_libpng_config ${CMAKE_BINARY_DIR}/web-libpng)
file(READ ${web_libpng_source}/scripts/pnglibconf.h.prebuilt web_libpng_pnglibconf)
file(WRITE ${web_libpng_config}/pnglibconf.h.new "${web_libpng_pnglibconf}")
file(COPY_FILE ${web_libpng_config}/pnglibconf.h.new ${web_libpng_config}/pnglibconf.h ONLY_IF_DIFFERENT)
set(web_libpng_sources)
foreach(name png pngerror pngget pngmem pngread pngrio pngrtran pngrutil pngset pngtrans)
  list(APPEND web_libpng_sources ${web_libpng_source}/${name}.c)
endforeach()
add_library(vantrel_web_libpng STATIC ${web_libpng_sources})
target_include_directories(vantrel_web_libpng SYSTEM PUBLIC ${web_libpng_config} ${web_libpng_source})
target_compile_definitions(vantrel_web_libpng PRIVATE PNG_ARM_NEON_OPT=0 PNG_MIPS_MSA_OPT=0 PNG_POWERPC_VSX_OPT=0)
target_compile_options(vantrel_web_libpng PRIVATE -w)
target_link_libraries(vantrel_web_libpng PRIVATE vantrel_web_zlib)
target_link_libraries(vantrel_web PRIVATE vantrel_web_libpng)
# BMP and PNM by stb_image, the header of this machine's libstb-dev, as
# vantrel-import has it; the page runs on one thread, whose WebAssembly has
# no thread-local storage for its reason of failure.
find_path(STB_INCLUDE_DIR stb_image.h PATHS /usr/include/stb NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if(NOT STB_INCLUDE_DIR)
  message(FATAL_ERROR "stb_image.h not found: install libstb-dev (Debian) or set STB_INCLUDE_DIR")
endif()
target_include_directories(vantrel_web SYSTEM PRIVATE ${STB_INCLUDE_DIR})
set_source_files_properties(src/inputs/picture_stb.cpp PROPERTIES COMPILE_DEFINITIONS STBI_NO_THREAD_LOCALS)
# Bulk memory: memset and memcpy become WebAssembly's own memory.fill and
# memory.copy, which the browser runs at its native speed, rather than the C
# library's loops of single words; every current browser has had them since
# 2019 or 2020. Filling a contact sheet white and copying its rows is a third
# of drawing it.
target_compile_options(vantrel_web PRIVATE ${vantrel_warnings} -fno-exceptions -fno-rtti -mbulk-memory)
# One script that defines vantrelCore(), a promise of the module, run in the
# page's worker only, and the WebAssembly beside it, which goes into the page
# compressed by gzip -9 (-n: no name or date in it) as base64 and is inflated
# at start by the browser's own DecompressionStream: with libharu in it, the
# page would be a fifth larger than its limit of 600,000 bytes otherwise.
target_link_options(vantrel_web PRIVATE
  -sMODULARIZE=1 -sEXPORT_NAME=vantrelCore -sSINGLE_FILE=0 -sENVIRONMENT=worker
  -sALLOW_MEMORY_GROWTH=1 -sFILESYSTEM=0 -sEXPORTED_FUNCTIONS=_malloc,_free -mbulk-memory)

# The page's zip writer: fflate, from npm, pinned in src/web/package-lock.json
# and installed by `npm --prefix src/web ci`; its one-file build goes into
# the worker with its licence.
set(web_zip_package ${CMAKE_SOURCE_DIR}/src/web/node_modules/fflate)
if(NOT EXISTS ${web_zip_package}/umd/index.js)
  message(FATAL_ERROR "${web_zip_package}/umd/index.js is not there: run npm --prefix src/web ci --no-audit --no-fund")
endif()

find_program(VANTREL_GZIP gzip REQUIRED)
find_program(VANTREL_BASE64 base64 REQUIRED)
set(web_wasm_packed ${CMAKE_BINARY_DIR}/vantrel_web.wasm.gz)
set(web_wasm_text ${web_wasm_packed}.b64)
add_custom_command(OUTPUT ${web_wasm_text}
  COMMAND ${VANTREL_GZIP} -9 -n -c $<TARGET_FILE_DIR:vantrel_web>/vantrel_web.wasm > ${web_wasm_packed}
  COMMAND ${VANTREL_BASE64} -w 0 ${web_wasm_packed} > ${web_wasm_text}
  DEPENDS vantrel_web
  COMMENT "Compressing the core's WebAssembly for vantrel.html"
  VERBATIM)

set(web_page ${CMAKE_BINARY_DIR}/vantrel.html)
set(web_parts
  ${CMAKE_SOURCE_DIR}/src/web/vantrel.html.in
  ${CMAKE_SOURCE_DIR}/src/web/vantrel_page.js
  ${CMAKE_SOURCE_DIR}/src/web/vantrel_worker.js
  ${web_zip_package}/umd/index.js
  ${web_zip_package}/LICENSE)
add_custom_command(OUTPUT ${web_page}
  COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${CMAKE_SOURCE_DIR}/src/web/vantrel.html.in
    -DCORE_SCRIPT=$<TARGET_FILE:vantrel_web> -DCORE_WASM=${web_wasm_text} -DPAGE_SCRIPT=${CMAKE_SOURCE_DIR}/src/web/vantrel_page.js
    -DWORKER_SCRIPT=${CMAKE_SOURCE_DIR}/src/web/vantrel_worker.js -DZIP_SCRIPT=${web_zip_package}/umd/index.js
    -DZIP_LICENSE=${web_zip_package}/LICENSE -DOUTPUT=${web_page}
    -P ${CMAKE_SOURCE_DIR}/cmake/inline_page.cmake
  DEPENDS vantrel_web ${web_wasm_text} ${web_parts} ${CMAKE_SOURCE_DIR}/cmake/inline_page.cmake
  COMMENT "Inlining the page, its scripts and the core into vantrel.html"
  VERBATIM)
add_custom_target(vantrel_html ALL DEPENDS ${web_page})

# The browser tests: tests/web/ run vantrel.html in Chromium, every test, and
# in Firefox ESR those of what a browser may do otherwise (the sheets and
# the files to download, the libraries made of pictures), and compare what
# it makes with what vantrel-png, vantrel-import, vantrel and vantrel-disk
# built for this machine make.
if(VANTREL_TESTS)
  set(VANTREL_WEB_PNG_PROGRAM "${CMAKE_SOURCE_DIR}/build/release/bin/vantrel-png" CACHE FILEPATH
    "vantrel-png built for this machine, whose contact sheets the page's are compared with")
  set(VANTREL_WEB_CHROMIUM "/usr/bin/chromium" CACHE FILEPATH "The Chromium the browser tests run")
  set(VANTREL_WEB_FIREFOX "/usr/bin/firefox-esr" CACHE FILEPATH "The Firefox the browser tests run")
  find_program(VANTREL_NODE node REQUIRED)
  enable_testing()
  set(web_test_environment
    "VANTREL_HTML=${web_page};VANTREL_PNG=${VANTREL_WEB_PNG_PROGRAM};VANTREL_CHROMIUM=${VANTREL_WEB_CHROMIUM};VANTREL_FIREFOX=${VANTREL_WEB_FIREFOX};VANTREL_EXAMPLES=${CMAKE_SOURCE_DIR}/examples;VANTREL_DOCS=${CMAKE_SOURCE_DIR}/docs;VANTREL_SCREENSHOT=${CMAKE_BINARY_DIR}/vantrel-page.png;VANTREL_CMAKE=${CMAKE_COMMAND}")
  foreach(browser chromium firefox)
    set(web_test web.browser)
    if(browser STREQUAL "firefox")
      set(web_test web.firefox)
    endif()
    add_test(NAME ${web_test}
      COMMAND ${VANTREL_NODE} --test ${CMAKE_SOURCE_DIR}/tests/web/page_test.js
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/web)
    set_tests_properties(${web_test} PROPERTIES
      ENVIRONMENT "VANTREL_BROWSER=${browser};${web_test_environment}"
      TIMEOUT 1500)
  endforeach()
endif()
