# What `cmake --install` puts where, and the packages CPack makes of it: on
# Linux two .deb packages, quarvell-cli (the converter) and quarvell (the
# window, on top of it), and one .tar.gz of both; a ZIP on the Windows
# cross-build. Every version number in them comes from project(VERSION).
include(GNUInstallDirs)

set(QUARVELL_PACKAGE_CONTACT "the Quarvell developers <quarvell@example.org>"
    CACHE STRING "Maintainer of the packages, as Name <address>")
set(QUARVELL_HOMEPAGE ""
    CACHE STRING "The project's page, with the pictures of docs/ under docs/ there; empty for none")
# The packages and the metainfo point at a page, and the metainfo at
# screenshots, only where one is published: a link that leads nowhere fails
# the checks of software centres.
set(QUARVELL_METAINFO_LINKS "")
if(QUARVELL_HOMEPAGE)
  string(REPLACE "&" "&amp;" quarvell_homepage_xml "${QUARVELL_HOMEPAGE}")
  string(REGEX REPLACE "/$" "" quarvell_docs "${quarvell_homepage_xml}")
  string(CONCAT QUARVELL_METAINFO_LINKS
         "  <url type=\"homepage\">${quarvell_homepage_xml}</url>\n"
         "  <screenshots>\n"
         "    <screenshot type=\"default\">\n"
         "      <caption>The window on Linux</caption>\n"
         "      <image type=\"source\">${quarvell_docs}/docs/window-qt.png</image>\n"
         "    </screenshot>\n"
         "    <screenshot>\n"
         "      <caption>The window on Windows</caption>\n"
         "      <image type=\"source\">${quarvell_docs}/docs/window-windows.png</image>\n"
         "    </screenshot>\n"
         "    <screenshot>\n"
         "      <caption>The page that converts in a web browser</caption>\n"
         "      <image type=\"source\">${quarvell_docs}/docs/page.png</image>\n"
         "    </screenshot>\n"
         "  </screenshots>\n")
endif()
set(QUARVELL_APP_ID org.quarvell.Quarvell)

# The release's date, in the manual pages and the metainfo, is that of the
# changelog's first entry, which must be the project's version: two builds of
# one version then say the same, and a new version needs an entry.
set(quarvell_dist ${PROJECT_SOURCE_DIR}/dist)
file(STRINGS ${quarvell_dist}/changelog.in quarvell_first_entry LIMIT_COUNT 1)
if(NOT quarvell_first_entry MATCHES "^quarvell \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "dist/changelog.in: the first entry is not version ${PROJECT_VERSION}")
endif()
file(STRINGS ${quarvell_dist}/changelog.in quarvell_signature REGEX "^ -- " LIMIT_COUNT 1)
if(NOT quarvell_signature MATCHES "  [A-Z][a-z][a-z], ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9]+) ")
  message(FATAL_ERROR "dist/changelog.in: the first entry's date is not of the form "
                      "Thu, 24 Dec 2026 00:00:00 +0000")
endif()
string(FIND "JanFebMarAprMayJunJulAugSepOctNovDec" ${CMAKE_MATCH_2} quarvell_month)
math(EXPR quarvell_month "${quarvell_month} / 3 + 1")
if(quarvell_month LESS 10)
  set(quarvell_month 0${quarvell_month})
endif()
set(QUARVELL_RELEASE_DATE ${CMAKE_MATCH_3}-${quarvell_month}-${CMAKE_MATCH_1})

set(quarvell_dist_out ${PROJECT_BINARY_DIR}/dist)
configure_file(${quarvell_dist}/quarvell-cli.1.in ${quarvell_dist_out}/quarvell-cli.1 @ONLY)
configure_file(${quarvell_dist}/Quarvell.1.in ${quarvell_dist_out}/Quarvell.1 @ONLY)
# Read by the test that holds the manual page against --help.
set(QUARVELL_MANUAL_PAGE ${quarvell_dist_out}/quarvell-cli.1)

if(WIN32)
  # A flat folder: the programs, the licence and a read-me, with Windows line ends.
  install(TARGETS quarvell-cli RUNTIME DESTINATION . COMPONENT cli)
  if(TARGET Quarvell)
    install(TARGETS Quarvell RUNTIME DESTINATION . COMPONENT window)
    # The page that converts in a browser, beside the window.
    if(TARGET quarvell_page)
      install(FILES ${QUARVELL_PAGE} DESTINATION . COMPONENT window)
    endif()
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${quarvell_dist_out}/LICENSE.txt
                 @ONLY NEWLINE_STYLE CRLF)
  configure_file(${quarvell_dist}/README-windows.txt.in ${quarvell_dist_out}/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${quarvell_dist_out}/LICENSE.txt ${quarvell_dist_out}/README.txt DESTINATION .
          COMPONENT cli)
else()
  # Debian wants the manual pages and the changelog compressed, without a
  # timestamp inside so that two builds give the same bytes.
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

  # Each package's documents go under its own name, where Debian looks for
  # them: the same licence and changelog, as both come from one source.
  function(quarvell_install_documents package component)
    install(FILES ${quarvell_dist_out}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} RENAME copyright
            COMPONENT ${component})
  endfunction()

  install(TARGETS quarvell-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
  install(FILES ${quarvell_dist_out}/quarvell-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT cli)
  quarvell_install_documents(quarvell-cli cli)

  if(TARGET Quarvell)
    install(TARGETS Quarvell RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT window)
    install(FILES ${quarvell_dist_out}/Quarvell.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
            COMPONENT window)
    quarvell_install_documents(quarvell window)
    install(FILES ${quarvell_dist}/${QUARVELL_APP_ID}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT window)
    configure_file(${quarvell_dist}/${QUARVELL_APP_ID}.metainfo.xml.in
                   ${quarvell_dist_out}/${QUARVELL_APP_ID}.metainfo.xml @ONLY)
    install(FILES ${quarvell_dist_out}/${QUARVELL_APP_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT window)
    # The type of hex files, which the desktop entry names as the window's:
    # the shared MIME database takes it in when the package is installed.
    install(FILES ${quarvell_dist}/quarvell-mime.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME quarvell.xml
            COMPONENT window)
    foreach(size 16 32 48 64 128 256)
      install(FILES ${PROJECT_SOURCE_DIR}/ui/icons/quarvell-${size}.png
              DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
              RENAME quarvell.png COMPONENT window)
    endforeach()
    install(FILES ${PROJECT_SOURCE_DIR}/ui/icons/quarvell.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT window)
    # The page that converts in a browser, with the window as the other way
    # to convert by hand.
    if(TARGET quarvell_page)
      install(FILES ${QUARVELL_PAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/quarvell
              COMPONENT window)
    endif()
  endif()
endif()

set(CPACK_PACKAGE_NAME quarvell)
set(CPACK_PACKAGE_VENDOR "the Quarvell developers")
set(CPACK_PACKAGE_CONTACT ${QUARVELL_PACKAGE_CONTACT})
if(QUARVELL_HOMEPAGE)
  set(CPACK_PACKAGE_HOMEPAGE_URL ${QUARVELL_HOMEPAGE})
endif()
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# The .tar.gz and the ZIP hold every component; each .deb holds one.
set(CPACK_COMPONENTS_ALL cli)
if(TARGET Quarvell)
  list(APPEND CPACK_COMPONENTS_ALL window)
endif()
set(CPACK_COMPONENT_WINDOW_DEPENDS cli)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_CLI_PACKAGE_NAME quarvell-cli)
  set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME quarvell)
  set(CPACK_DEBIAN_PACKAGE_SOURCE quarvell)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # The libraries each package's programs link, and the window's Depends on
  # the converter of the same version.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The first line is the summary, an empty one parts paragraphs; lines of at
  # most 80 characters, as Debian's package tools show them.
  set(quarvell_about
      "Quarvell turns the Intel HEX-32 file that the dsPIC/PIC24 assembler and"
      "linker write into the binary image that the Morvane and Tessik devices"
      "load: a four-byte length, then three bytes for each 24-bit program word,"
      "optionally encoded.")
  string(JOIN "\n" CPACK_DEBIAN_CLI_DESCRIPTION
         "convert dsPIC/PIC24 hex files into device images"
         ${quarvell_about}
         ""
         "This package holds the quarvell-cli command, for build scripts and"
         "continuous integration; it needs no window system.")
  string(JOIN "\n" CPACK_DEBIAN_WINDOW_DESCRIPTION
         "window that converts dsPIC/PIC24 hex files into device images"
         ${quarvell_about}
         ""
         "This package holds the Quarvell window, on Qt 6, which also opens hex"
         "files from the desktop's file manager.")
endif()
include(CPack)
