# What `cmake --install` puts where, and the packages CPack makes of it: a
# .deb and a .tar.gz on Linux, a ZIP on the Windows cross-build. Every version
# number in them comes from project(VERSION).
include(GNUInstallDirs)

set(QUARVELL_PACKAGE_CONTACT "the Quarvell developers <quarvell@example.org>"
    CACHE STRING "Maintainer of the packages, as Name <address>")
set(QUARVELL_APP_ID org.quarvell.Quarvell)
# Dates in the manual page, the release notes and the package's changelog:
# the build's date, or SOURCE_DATE_EPOCH's when that is set.
string(TIMESTAMP QUARVELL_BUILD_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP QUARVELL_BUILD_TIME "%a, %d %b %Y 00:00:00 +0000" UTC)

set(quarvell_dist ${PROJECT_SOURCE_DIR}/dist)
set(quarvell_dist_out ${PROJECT_BINARY_DIR}/dist)
configure_file(${quarvell_dist}/quarvell-cli.1.in ${quarvell_dist_out}/quarvell-cli.1 @ONLY)
configure_file(${quarvell_dist}/Quarvell.1.in ${quarvell_dist_out}/Quarvell.1 @ONLY)
# Read by the test that holds the manual page against --help.
set(QUARVELL_MANUAL_PAGE ${quarvell_dist_out}/quarvell-cli.1)

set(quarvell_programs quarvell-cli)
if(TARGET Quarvell)
  list(APPEND quarvell_programs Quarvell)
endif()

if(WIN32)
  # A flat folder: the programs, the licence and a read-me, with Windows line ends.
  install(TARGETS ${quarvell_programs} RUNTIME DESTINATION .)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${quarvell_dist_out}/LICENSE.txt
                 @ONLY NEWLINE_STYLE CRLF)
  configure_file(${quarvell_dist}/README-windows.txt.in ${quarvell_dist_out}/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${quarvell_dist_out}/LICENSE.txt ${quarvell_dist_out}/README.txt DESTINATION .)
else()
  install(TARGETS ${quarvell_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # Debian wants the manual page and the changelog compressed, without a
  # timestamp inside so that two builds give the same bytes. The documents go
  # under the package's name, where Debian looks for them.
  configure_file(${quarvell_dist}/changelog.in ${quarvell_dist_out}/changelog @ONLY)
  find_program(QUARVELL_GZIP gzip REQUIRED)
  set(quarvell_compressed ${quarvell_dist_out}/quarvell-cli.1.gz ${quarvell_dist_out}/changelog.gz)
  if(TARGET Quarvell)
    list(APPEND quarvell_compressed ${quarvell_dist_out}/Quarvell.1.gz)
  endif()
  foreach(compressed IN LISTS quarvell_compressed)
    string(REGEX REPLACE "\\.gz$" "" plain ${compressed})
    add_custom_command(OUTPUT ${compressed}
                       COMMAND ${QUARVELL_GZIP} -9 -n -k -f ${plain}
                       DEPENDS ${plain}
                       COMMENT "Compressing ${plain}"
                       VERBATIM)
  endforeach()
  add_custom_target(quarvell_compressed_docs ALL DEPENDS ${quarvell_compressed})

  install(FILES ${quarvell_dist_out}/quarvell-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${quarvell_dist_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quarvell)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quarvell
          RENAME copyright)

  if(TARGET Quarvell)
    install(FILES ${quarvell_dist_out}/Quarvell.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${quarvell_dist}/${QUARVELL_APP_ID}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    configure_file(${quarvell_dist}/${QUARVELL_APP_ID}.metainfo.xml.in
                   ${quarvell_dist_out}/${QUARVELL_APP_ID}.metainfo.xml @ONLY)
    install(FILES ${quarvell_dist_out}/${QUARVELL_APP_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    foreach(size 16 32 48 64 128 256)
      install(FILES ${PROJECT_SOURCE_DIR}/ui/icons/quarvell-${size}.png
              DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
              RENAME quarvell.png)
    endforeach()
    install(FILES ${PROJECT_SOURCE_DIR}/ui/icons/quarvell.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  endif()
endif()

set(CPACK_PACKAGE_NAME quarvell)
set(CPACK_PACKAGE_VENDOR "the Quarvell developers")
set(CPACK_PACKAGE_CONTACT ${QUARVELL_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert dsPIC/PIC24 hex files into device images")
# Lines of at most 80 characters, as Debian's package tools show them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "Quarvell turns the Intel HEX-32 file that the dsPIC/PIC24 assembler and"
       "linker write into the binary image that the Morvane and Tessik devices"
       "load: a four-byte length, then three bytes for each 24-bit program word,"
       "optionally encoded. It has a small window and the quarvell-cli command for"
       "build scripts.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
endif()
include(CPack)
