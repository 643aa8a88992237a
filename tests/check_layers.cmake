# Checks that every #include in src/ goes down the rooms' layers, never up
# and never sideways into another room of the same layer (one program's room
# into another's), from the top of the source tree:
#   cmake -DSOURCE_DIR=src -P tests/check_layers.cmake
# A room not in the table below is a failure, so that a new room is placed;
# so is a SOURCE_DIR with no source file in it, which checks nothing.
set(layer_platform 0)
set(layer_console 1)
set(layer_library 2)
set(layer_boot 2)
set(layer_hires 3)
set(layer_minipix 3)
set(layer_prodos 3)
set(layer_dos33 3)
set(layer_convert 4)
# What the programs and the page share: each kind of input recognised and
# opened, the disk images made in memory, the contact sheets drawn and
# encoded as PNG.
set(layer_inputs 4)
set(layer_print 4)
set(layer_diskimage 5)
set(layer_sheet 5)
# A program's room: its run, its destination and its messages.
set(layer_vantrel 6)
set(layer_disk 6)
set(layer_png 6)
set(layer_import 6)
# The browser's entry, the C functions vantrel.html calls: beside the
# program rooms, so that it draws only on the shared rooms below them.
set(layer_web 6)
set(layer_programs 7)

# A relative SOURCE_DIR is taken from the directory cmake runs in; a glob
# relative to a relative directory would find nothing.
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
set(faults "")
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" room "${source}")
  if(NOT DEFINED layer_${room})
    string(APPEND faults "  ${source}: the room ${room} has no layer\n")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
    if(NOT included MATCHES "/")
      continue() # a header beside it, as stb's
    endif()
    string(REGEX MATCH "^[^/]+" target "${included}")
    if(target STREQUAL room)
      continue()
    endif()
    if(NOT DEFINED layer_${target})
      string(APPEND faults "  ${source}: includes ${included}, in no room\n")
    elseif(NOT layer_${target} LESS layer_${room})
      string(APPEND faults "  ${source} (${room}, layer ${layer_${room}}) includes ${included} (${target}, layer ${layer_${target}})\n")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "includes that do not go down:\n${faults}")
endif()
list(LENGTH sources count)
if(count EQUAL 0)
  message(FATAL_ERROR "no source file under ${SOURCE_DIR}: nothing to check")
endif()
message(STATUS "${count} files, every include goes down")
