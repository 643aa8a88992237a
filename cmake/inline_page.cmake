# Makes vantrel.html from its template: the core's script, the page's script
# and the worker's script put in place of @CORE_SCRIPT@, @PAGE_SCRIPT@ and
# @WORKER_SCRIPT@.
#   cmake -DTEMPLATE=... -DCORE_SCRIPT=... -DPAGE_SCRIPT=... -DWORKER_SCRIPT=... -DOUTPUT=...
#         -P inline_page.cmake
cmake_minimum_required(VERSION 3.25)
file(READ "${TEMPLATE}" page)
foreach(part IN ITEMS CORE_SCRIPT PAGE_SCRIPT WORKER_SCRIPT)
  file(READ "${${part}}" script)
  # Inside a script element, "</script" would end it and "<!--" change how
  # the rest is read.
  string(TOLOWER "${script}" lowered)
  string(FIND "${lowered}" "</script" closing)
  string(FIND "${script}" "<!--" comment)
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
