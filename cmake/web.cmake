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
  src/inputs/graphic_sources.cpp
  src/inputs/input_kinds.cpp
  src/inputs/page_graphics.cpp
  src/inputs/picture_fit.cpp
  src/library/library_names.cpp
  src/library/library_reader.cpp
  src/minipix/minipix_file.cpp
  src/sheet/contact_sheet.cpp
  src/sheet/grey_picture.cpp
  src/sheet/png_encode.cpp
  src/prodos/boot_block.cpp
  src/prodos/image_container.cpp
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
# Bulk memory: memset and memcpy become WebAssembly's own memory.fill and
# memory.copy, which the browser runs at its native speed, rather than the C
# library's loops of single words; every current browser has had them since
# 2019 or 2020. Filling a contact sheet white and copying its rows is a third
# of drawing it.
target_compile_options(vantrel_web PRIVATE ${vantrel_warnings} -fno-exceptions -fno-rtti -mbulk-memory)
# One script that defines vantrelCore(), a promise of the module, with the
# WebAssembly inside it as base64; it is run in the page's worker only.
target_link_options(vantrel_web PRIVATE
  -sMODULARIZE=1 -sEXPORT_NAME=vantrelCore -sSINGLE_FILE=1 -sENVIRONMENT=worker
  -sALLOW_MEMORY_GROWTH=1 -sFILESYSTEM=0 -sEXPORTED_FUNCTIONS=_malloc,_free -mbulk-memory)

# The page's zip writer: fflate, from npm, pinned in src/web/package-lock.json
# and installed by `npm --prefix src/web ci`; its one-file build goes into
# the worker with its licence.
set(web_zip_package ${CMAKE_SOURCE_DIR}/src/web/node_modules/fflate)
if(NOT EXISTS ${web_zip_package}/umd/index.js)
  message(FATAL_ERROR "${web_zip_package}/umd/index.js is not there: run npm --prefix src/web ci --no-audit --no-fund")
endif()

set(web_page ${CMAKE_BINARY_DIR}/vantrel.html)
set(web_parts
  ${CMAKE_SOURCE_DIR}/src/web/vantrel.html.in
  ${CMAKE_SOURCE_DIR}/src/web/vantrel_page.js
  ${CMAKE_SOURCE_DIR}/src/web/vantrel_worker.js
  ${web_zip_package}/umd/index.js
  ${web_zip_package}/LICENSE)
add_custom_command(OUTPUT ${web_page}
  COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${CMAKE_SOURCE_DIR}/src/web/vantrel.html.in
    -DCORE_SCRIPT=$<TARGET_FILE:vantrel_web> -DPAGE_SCRIPT=${CMAKE_SOURCE_DIR}/src/web/vantrel_page.js
    -DWORKER_SCRIPT=${CMAKE_SOURCE_DIR}/src/web/vantrel_worker.js -DZIP_SCRIPT=${web_zip_package}/umd/index.js
    -DZIP_LICENSE=${web_zip_package}/LICENSE -DOUTPUT=${web_page}
    -P ${CMAKE_SOURCE_DIR}/cmake/inline_page.cmake
  DEPENDS vantrel_web ${web_parts} ${CMAKE_SOURCE_DIR}/cmake/inline_page.cmake
  COMMENT "Inlining the page, its scripts and the core into vantrel.html"
  VERBATIM)
add_custom_target(vantrel_html ALL DEPENDS ${web_page})

# The browser tests: tests/web/ run vantrel.html in Chromium and compare its
# contact sheets with those of a vantrel-png built for this machine.
if(VANTREL_TESTS)
  set(VANTREL_WEB_PNG_PROGRAM "${CMAKE_SOURCE_DIR}/build/release/bin/vantrel-png" CACHE FILEPATH
    "vantrel-png built for this machine, whose contact sheets the page's are compared with")
  set(VANTREL_WEB_CHROMIUM "/usr/bin/chromium" CACHE FILEPATH "The Chromium the browser tests run")
  find_program(VANTREL_NODE node REQUIRED)
  enable_testing()
  add_test(NAME web.browser
    COMMAND ${VANTREL_NODE} --test ${CMAKE_SOURCE_DIR}/tests/web/page_test.js
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/web)
  set_tests_properties(web.browser PROPERTIES
    ENVIRONMENT "VANTREL_HTML=${web_page};VANTREL_PNG=${VANTREL_WEB_PNG_PROGRAM};VANTREL_CHROMIUM=${VANTREL_WEB_CHROMIUM};VANTREL_EXAMPLES=${CMAKE_SOURCE_DIR}/examples;VANTREL_DOCS=${CMAKE_SOURCE_DIR}/docs;VANTREL_SCREENSHOT=${CMAKE_BINARY_DIR}/vantrel-page.png;VANTREL_CMAKE=${CMAKE_COMMAND}"
    TIMEOUT 300)
endif()
