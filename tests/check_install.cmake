# Installs the build in BUILD_DIR into a fresh PREFIX and fails unless exactly
# the expected files land there, each identical to the file it comes from, and
# (on Linux) the installed vantrel runs from there. WEB_PAGE names the
# vantrel.html the build installs (its VANTREL_WEB_PAGE); when it is empty,
# no page may land.
#   cmake -DBUILD_DIR=... -DCONFIG=... -DPREFIX=... -DSOURCE_DIR=...
#         -DLAYOUT=unix|windows -DPROGRAMS=vantrel[,vantrel-disk,...] [-DWEB_PAGE=...]
#         -P check_install.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" programs "${PROGRAMS}")

file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --config "${CONFIG}" --prefix "${PREFIX}"
  RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(failed)
  message(FATAL_ERROR "cmake --install failed:\n${log}")
endif()

# The pages the README links to and the pictures they show, installed in
# docs/ beside it, and the sample library in examples/.
set(doc_pages
  docs/apple2.md docs/browser.md docs/building.md docs/converting.md docs/disks.md docs/formats.md docs/importing.md
  docs/installing.md docs/layout.md docs/messages.md docs/reliability.md docs/vantrel-png.md
  docs/sampler.png docs/sampler-booklet.png docs/sampler-set-a.png docs/sampler-set-a-colour.png
  docs/vantrel-page.png
  # The sample library, beside them.
  examples/SAMPLER.DAT examples/SAMPLER.NAM)

# Where each file must land, and the file it must be a copy of.
set(expected)
if(LAYOUT STREQUAL "windows")
  foreach(program IN LISTS programs)
    list(APPEND expected "${program}.exe" "${BUILD_DIR}/bin/${program}.exe")
  endforeach()
  list(APPEND expected
    "README.md" "${SOURCE_DIR}/README.md"
    "LICENSE" "${SOURCE_DIR}/LICENSE")
  foreach(page IN LISTS doc_pages)
    list(APPEND expected "${page}" "${SOURCE_DIR}/${page}")
  endforeach()
  if(WEB_PAGE)
    list(APPEND expected "vantrel.html" "${WEB_PAGE}")
  endif()
else()
  foreach(program IN LISTS programs)
    list(APPEND expected
      "bin/${program}" "${BUILD_DIR}/bin/${program}"
      "share/man/man1/${program}.1" "${SOURCE_DIR}/docs/man/${program}.1")
  endforeach()
  list(APPEND expected
    "share/doc/vantrel/README.md" "${SOURCE_DIR}/README.md"
    "share/doc/vantrel/LICENSE" "${SOURCE_DIR}/LICENSE")
  foreach(page IN LISTS doc_pages)
    list(APPEND expected "share/doc/vantrel/${page}" "${SOURCE_DIR}/${page}")
  endforeach()
  if(WEB_PAGE)
    list(APPEND expected "share/vantrel/vantrel.html" "${WEB_PAGE}")
  endif()
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")
set(problems "")
set(wanted "")
list(LENGTH expected count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET expected ${i} file)
  list(GET expected ${j} origin)
  list(APPEND wanted "${file}")
  if(NOT EXISTS "${PREFIX}/${file}")
    string(APPEND problems "  missing: ${file}\n")
  elseif(NOT EXISTS "${origin}")
    string(APPEND problems "  ${file}: its origin ${origin} does not exist\n")
  else()
    file(SHA256 "${PREFIX}/${file}" got)
    file(SHA256 "${origin}" want)
    if(NOT got STREQUAL want)
      string(APPEND problems "  ${file}: differs from ${origin}\n")
    endif()
  endif()
endforeach()
foreach(file IN LISTS installed)
  if(NOT file IN_LIST wanted)
    string(APPEND problems "  not expected: ${file}\n")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "installed into ${PREFIX}:\n${problems}")
endif()

# Run without arguments, the installed program prints its usage and succeeds.
if(LAYOUT STREQUAL "unix")
  execute_process(COMMAND "${PREFIX}/bin/vantrel" RESULT_VARIABLE status OUTPUT_VARIABLE out)
  if(NOT status STREQUAL "0" OR NOT out MATCHES "^Vantrel ")
    message(FATAL_ERROR "${PREFIX}/bin/vantrel without arguments: status ${status}, output:\n${out}")
  endif()
endif()
message(STATUS "installed exactly: ${wanted}")
