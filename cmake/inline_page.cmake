# Makes vantrel.html from its template: the core's script, its WebAssembly
# (gzip's, as base64), the page's script, the worker's script, the zip
# writer's script and its licence put in place of @CORE_SCRIPT@, @CORE_WASM@,
# @PAGE_SCRIPT@, @WORKER_SCRIPT@, @ZIP_SCRIPT@ and @ZIP_LICENSE@.
#   cmake -DTEMPLATE=... -DCORE_SCRIPT=... -DCORE_WASM=... -DPAGE_SCRIPT=... -DWORKER_SCRIPT=... -DZIP_SCRIPT=...
#         -DZIP_LICENSE=... -DOUTPUT=... -P inline_page.cmake
cmake_minimum_required(VERSION 3.25)
file(READ "${TEMPLATE}" page)
foreach(part IN ITEMS CORE_SCRIPT CORE_WASM PAGE_SCRIPT WORKER_SCRIPT ZIP_SCRIPT ZIP_LICENSE)
  file(READ "${${part}}" script)
  # Inside a script element, "</script" would end it and "<!--" change how
  # the rest is read.
  string(TOLOWER "${script}" lowered)
  string(FIND "${lowered}" "</script" closing)
  string(FIND "${script}" "<!--" comment)
  # The licence goes inside a comment of the script, which "*/" would end.
  string(FIND "${script}" "*/" comment_end)
  if(part STREQUAL "ZIP_LICENSE" AND NOT comment_end EQUAL -1)
    message(FATAL_ERROR "${${part}} holds \"*/\" and cannot be put inside a comment")
  endif()
  if(NOT closing EQUAL -1 OR NOT comment EQUAL -1)
    message(FATAL_ERROR "${${part}} holds \"</script\" or \"<!--\" and cannot be put inside a script element")
  endif()
  string(FIND "${page}" "@${part}@" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${TEMPLATE} has no @${part}@")
  endif()
  string(REPLACE "@${part}@" "${script}" page "${page}")
endforeach()
file(WRITE "${OUTPUT}.part" "${page}")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
