# What `cmake --install` lays down, and the packages CPack makes of it: a
# Debian package from a Linux build, a zip from the Windows build. Included at
# the end of the top-level CMakeLists.txt, once every program target exists.
#
#   Linux (prefix /usr in the package)     Windows (the zip's top folder)
#     bin/vantrel                            vantrel.exe
#     share/man/man1/vantrel.1               README.md
#     share/doc/vantrel/README.md            docs/*.md, docs/*.png
#     share/doc/vantrel/docs/*.md            LICENSE
#     share/doc/vantrel/docs/*.png           examples/SAMPLER.DAT, .NAM
#     share/doc/vantrel/examples/SAMPLER.DAT vantrel.html
#     share/doc/vantrel/examples/SAMPLER.NAM
#     share/doc/vantrel/LICENSE
#     share/vantrel/vantrel.html
#
# and likewise every other program of vantrel_programs with its manual page.
# vantrel.html comes from the web preset (Emscripten), which this build does
# not run: VANTREL_WEB_PAGE names the page it made, and without it no page is
# installed. Nothing of the tests or of GoogleTest is installed.
include(GNUInstallDirs)

if(WIN32)
  set(vantrel_install_bindir .)
  set(vantrel_install_docdir .)
  set(vantrel_install_pagedir .)
else()
  set(vantrel_install_bindir ${CMAKE_INSTALL_BINDIR})
  set(vantrel_install_docdir ${CMAKE_INSTALL_DOCDIR})
  set(vantrel_install_man1dir ${CMAKE_INSTALL_MANDIR}/man1)
  set(vantrel_install_pagedir ${CMAKE_INSTALL_DATADIR}/vantrel)
endif()

install(TARGETS ${vantrel_programs} RUNTIME DESTINATION ${vantrel_install_bindir})

# Every manual page in docs/man/ whose program is built.
if(NOT WIN32)
  file(GLOB vantrel_man_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/*.1)
  foreach(page IN LISTS vantrel_man_pages)
    get_filename_component(program ${page} NAME_WE)
    if(program IN_LIST vantrel_programs)
      install(FILES ${page} DESTINATION ${vantrel_install_man1dir})
    endif()
  endforeach()
endif()

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${vantrel_install_docdir})
# The pages the README links to, and the pictures they show, in docs/ beside
# it as in the checkout, so that its links and theirs hold where it is
# installed.
file(GLOB vantrel_doc_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/docs/*.png)
install(FILES ${vantrel_doc_pages} DESTINATION ${vantrel_install_docdir}/docs)
# The sample library, which the manual pages' examples convert.
install(FILES ${PROJECT_SOURCE_DIR}/examples/SAMPLER.DAT ${PROJECT_SOURCE_DIR}/examples/SAMPLER.NAM
  DESTINATION ${vantrel_install_docdir}/examples)

# The page, as the web preset made it (build/web/vantrel.html); it is the
# same file for every platform. A name that reaches no file is an error here
# rather than a package without its page.
set(VANTREL_WEB_PAGE "" CACHE FILEPATH
  "vantrel.html made by the web preset, to install as share/vantrel/vantrel.html; empty installs no page")
if(VANTREL_WEB_PAGE)
  if(NOT IS_ABSOLUTE "${VANTREL_WEB_PAGE}" OR NOT EXISTS "${VANTREL_WEB_PAGE}" OR IS_DIRECTORY "${VANTREL_WEB_PAGE}")
    message(FATAL_ERROR "VANTREL_WEB_PAGE=${VANTREL_WEB_PAGE}: no such file; name by its absolute path the "
                        "vantrel.html that the web preset made (cmake --build --preset web), or leave it empty")
  endif()
  install(FILES ${VANTREL_WEB_PAGE} DESTINATION ${vantrel_install_pagedir} RENAME vantrel.html)
else()
  message(STATUS "vantrel.html is not installed: VANTREL_WEB_PAGE names no page made by the web preset")
endif()

set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VENDOR "The Vantrel developers")
set(CPACK_PACKAGE_CONTACT "The Vantrel developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "clip-art libraries to Apple II hi-res, MiniPix, ProDOS disk images and PNG")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME vantrel-${PROJECT_VERSION}-win64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Vantrel developers")
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The summary above is the first line of the package's description; this
  # follows it. It names the page only when the package holds it.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Four programs for old printshop clip-art libraries of 88x52 one-bit graphics
(a .DAT file and an optional .NAM file of names): vantrel makes Apple II
hi-res page images of 8192 bytes, nine graphics to a page, and one MiniPix
file for each named graphic; vantrel-disk puts whole libraries on ProDOS disk
images (.po, .hdv, .2mg) and DOS 3.3 disks (.dsk, .do) for emulators and real
machines, or adds them to disks of the user's; vantrel-png draws libraries,
page images, MiniPix files and disks as PNG pictures, or prints them as a PDF
booklet; vantrel-import makes libraries from MiniPix files, page images,
disks, pictures and text art.
.
A sample library of twelve graphics is in /usr/share/doc/vantrel/examples.")
  if(VANTREL_WEB_PAGE)
    string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION "
.
/usr/share/vantrel/vantrel.html, opened in a web browser, shows libraries'
contact sheets and makes their disk images in the page, with no network.")
  endif()
  # vantrel-png loads libharu only when it makes a booklet, so no program is
  # linked with it and dpkg-shlibdeps cannot see it: its package, the one
  # that holds the library loaded (VANTREL_HARU_SONAME), is named outright.
  set(VANTREL_HARU_PACKAGE "libhpdf-2.3.0" CACHE STRING "The Debian package that holds libharu's shared library")
  mark_as_advanced(VANTREL_HARU_PACKAGE)
  find_program(VANTREL_DPKG_SHLIBDEPS dpkg-shlibdeps)
  mark_as_advanced(VANTREL_DPKG_SHLIBDEPS)
  if(VANTREL_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${VANTREL_HARU_PACKAGE}")
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libpng16-16, libgif7, libjpeg62-turbo, ${VANTREL_HARU_PACKAGE}")
  endif()
endif()

include(CPack)
