# Installs the build in BUILD_DIR into a fresh PREFIX and fails unless the
# table under the heading "Installing" of the docs page PAGE
# (docs/installing.md, which the README points to) lists exactly the files
# that land there: its first column for LAYOUT unix, its second for LAYOUT windows.
# NOT_BUILT lists, separated by commas, the files of the table that this
# build does not make (vantrel.html, without the web preset's page), which
# must then not land.
#   cmake -DBUILD_DIR=... -DCONFIG=... -DPREFIX=... -DPAGE=... -DLAYOUT=unix|windows
#         [-DNOT_BUILT=...] -P check_readme_install_table.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --config "${CONFIG}" --prefix "${PREFIX}"
  RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(failed)
  message(FATAL_ERROR "cmake --install failed:\n${log}")
endif()
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")

# The section's table rows: "| `bin/vantrel` | `vantrel.exe` | what it is |".
file(STRINGS "${PAGE}" lines ENCODING UTF-8)
set(in_section FALSE)
set(listed "")
foreach(line IN LISTS lines)
  if(line MATCHES "^#+ ")
    if(line MATCHES "^#+ Installing$")
      set(in_section TRUE)
    else()
      set(in_section FALSE)
    endif()
  elseif(in_section AND line MATCHES "^\\|([^|]*)\\|([^|]*)\\|")
    if(LAYOUT STREQUAL "windows")
      set(cell "${CMAKE_MATCH_2}")
    else()
      set(cell "${CMAKE_MATCH_1}")
    endif()
    if(cell MATCHES "^ *`([^`]+)` *$")
      list(APPEND listed "${CMAKE_MATCH_1}")
    endif()
  endif()
endforeach()
if(NOT listed)
  message(FATAL_ERROR "${PAGE}: no table of installed files under \"Installing\"")
endif()

set(problems "")
string(REPLACE "," ";" not_built "${NOT_BUILT}")
foreach(file IN LISTS not_built)
  if(NOT file IN_LIST listed)
    string(APPEND problems "  not built here, and not in the table either: ${file}\n")
  elseif(file IN_LIST installed)
    string(APPEND problems "  installed, though this build does not make it: ${file}\n")
  else()
    list(REMOVE_ITEM listed "${file}")
  endif()
endforeach()
foreach(file IN LISTS installed)
  if(NOT file IN_LIST listed)
    string(APPEND problems "  installed but not in the table: ${file}\n")
  endif()
endforeach()
foreach(file IN LISTS listed)
  if(NOT file IN_LIST installed)
    string(APPEND problems "  in the table but not installed: ${file}\n")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "installed into ${PREFIX}:\n${problems}")
endif()
message(STATUS "${PAGE} lists every installed file: ${listed}")
