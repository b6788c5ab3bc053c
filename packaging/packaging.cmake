# SPDX-License-Identifier: GPL-3.0-or-later
# Installing and packaging, included by the top CMakeLists.txt once every target exists.
# What `cmake --install` puts where: packaging/installed-files.txt lists every file, and
# the test install_tree checks an installation against it. Two Debian packages come from
# two components, so that the instrument does not pull in the companion tools' libraries:
#   fenk        the program, its examples, desktop entry, MIME type, icons, man page and
#               the pages of docs/ that the man pages point to
#   fenk-tools  fenk-convert and fenk-printview (libsigrok, libsndfile, cairo)

# Man pages and the changelog go out compressed, as Debian has them; gzip -n keeps the
# name and time out of the file, so that the same sources give the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(FENK_PACKED_DIR ${CMAKE_BINARY_DIR}/packed)
set(packed_files)
foreach(source fenk.1 fenk-printview.1 fenk-convert.1 changelog)
  set(packed ${FENK_PACKED_DIR}/${source}.gz)
  add_custom_command(
    OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${FENK_PACKED_DIR}
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/${source} > ${packed}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/${source}
    COMMENT "Compressing ${source}")
  list(APPEND packed_files ${packed})
endforeach()
# The pages of docs/ that the man pages point to, in /usr/share/doc/fenk.
set(FENK_USER_DOCS file-formats.md adapter-port.md printing.md fidelity.md)
set(packed_user_docs)
foreach(source ${FENK_USER_DOCS})
  set(packed ${FENK_PACKED_DIR}/${source}.gz)
  add_custom_command(
    OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${FENK_PACKED_DIR}
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${PROJECT_SOURCE_DIR}/docs/${source} > ${packed}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/${source}
    COMMENT "Compressing ${source}")
  list(APPEND packed_files ${packed})
  list(APPEND packed_user_docs ${packed})
endforeach()
add_custom_target(fenk-packed-docs ALL DEPENDS ${packed_files})

set(man1 ${CMAKE_INSTALL_MANDIR}/man1)
install(TARGETS fenk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT fenk)
install(FILES ${FENK_PACKED_DIR}/fenk.1.gz DESTINATION ${man1} COMPONENT fenk)
install(FILES ${FENK_PACKED_DIR}/fenk-printview.1.gz ${FENK_PACKED_DIR}/fenk-convert.1.gz
        DESTINATION ${man1} COMPONENT tools)
foreach(package fenk fenk-tools)
  if(package STREQUAL fenk)
    set(component fenk)
  else()
    set(component tools)
  endif()
  install(FILES packaging/copyright ${FENK_PACKED_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()
install(FILES ${packed_user_docs} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/fenk COMPONENT fenk)
install(FILES packaging/fenk.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT fenk)
install(FILES packaging/fenk-mime.xml RENAME fenk.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages COMPONENT fenk)
install(FILES packaging/org.fenk.fenk.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT fenk)
install(FILES packaging/icons/fenk.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        COMPONENT fenk)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES packaging/icons/fenk-${size}.png RENAME fenk.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT fenk)
endforeach()

# The Debian packages: `cpack -G DEB` in the build folder. Their library dependencies come
# from the programs (dpkg-shlibdeps); both read the glyphs from console-data's fonts.
set(CPACK_PACKAGE_NAME fenk)
set(CPACK_PACKAGE_VENDOR "fenk")
set(CPACK_PACKAGE_CONTACT "fenk maintainers <maintainers@users.noreply.c-seed-d9f5692a.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL fenk tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS console-data)
set(CPACK_STRIP_FILES ON)
# Each package's description: its synopsis line, then the long description (CPack puts
# a CPACK_PACKAGE_DESCRIPTION_SUMMARY in front of both, so none is set).
set(CPACK_DEBIAN_FENK_PACKAGE_NAME fenk)
set(CPACK_DEBIAN_FENK_PACKAGE_SUGGESTS fenk-tools)
set(CPACK_DEBIAN_FENK_DESCRIPTION "host program of the FENK storage oscilloscope adapter
fenk drives the FENK, a two-channel digital storage oscilloscope adapter on
the parallel port, and shows its samples as traces on an EGA-style screen in
a window (or headless, for scripts). It comes with example waveforms.")
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME fenk-tools)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "companion tools of the FENK oscilloscope adapter's host program
fenk-printview shows the printer jobs that fenk writes as PNG pages or PDF,
and fenk-convert turns fenk's waveforms into sigrok sessions, CSV, audio and
PNG and back.")
# The packages' file times: the time of the commit they are made from (at `cpack` time),
# so that one commit gives the same bytes every time; a SOURCE_DATE_EPOCH already set wins.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake)
configure_file(${PROJECT_SOURCE_DIR}/packaging/cpack_project_config.cmake.in
               ${CPACK_PROJECT_CONFIG_FILE} @ONLY)
include(CPack)
