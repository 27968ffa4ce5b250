# Where the program lands when installed, and the packages CPack makes of it:
# a .deb on Linux; on Windows a zip and an installer.

set(CPACK_PACKAGE_NAME tumbrix)
set(CPACK_PACKAGE_VENDOR "The Tumbrix developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
# The program is packed as it was built, and tested: the build strips it.
set(CPACK_STRIP_FILES OFF)
# Every package of one commit is the same bytes, wherever and whenever it is
# packed: its files and archives are dated from the last commit, its members
# in the order of their names.
set(CPACK_TUMBRIX_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/PackageDate.cmake")
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/PackageStage.cmake")
if(WIN32)
  set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/PackageZip.cmake")
endif()

if(WIN32)
  # Unpacks to one folder holding the program and its two documents.
  install(TARGETS tumbrix RUNTIME DESTINATION .)
  install(FILES "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION .)

  set(CPACK_GENERATOR ZIP NSIS)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_PACKAGE_FILE_NAME "tumbrix-${PROJECT_VERSION}-win64")
    # A 64-bit installer for the 64-bit program, which only 64-bit Windows runs.
    set(CPACK_TUMBRIX_NSIS_TARGET amd64-unicode)
  else()
    set(CPACK_PACKAGE_FILE_NAME "tumbrix-${PROJECT_VERSION}-win32")
    set(CPACK_TUMBRIX_NSIS_TARGET x86-unicode)
  endif()
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)

  # The installer (Debian's nsis): our own template, resources/windows/NSIS.template.in,
  # installs per user, without administrator rights.
  set(CPACK_MODULE_PATH "${PROJECT_SOURCE_DIR}/resources/windows")
  set(CPACK_NSIS_DISPLAY_NAME Tumbrix)
  set(CPACK_PACKAGE_INSTALL_DIRECTORY Tumbrix)
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Tumbrix)
  set(CPACK_NSIS_MUI_ICON "${PROJECT_SOURCE_DIR}/resources/icons/tumbrix.ico")
  set(CPACK_TUMBRIX_NSIS_PROGRAM tumbrix.exe)
else()
  include(GNUInstallDirs)
  # Settings of whoever publishes the package; the defaults are placeholders.
  set(TUMBRIX_PACKAGE_MAINTAINER "The Tumbrix developers <tumbrix@example.org>"
      CACHE STRING "Maintainer field of the .deb")
  set(TUMBRIX_HOMEPAGE "https://example.org/tumbrix" CACHE STRING "The project's home page")
  set(TUMBRIX_SCREENSHOT_URL "${TUMBRIX_HOMEPAGE}/raw/HEAD/docs/images/running.png"
      CACHE STRING "Where software centres fetch the screenshot of a run")
  set(TUMBRIX_APP_ID "org.example.tumbrix" CACHE STRING
      "Software centres' name for the program: the publisher's reversed domain and Tumbrix")

  # A game: Debian keeps games in games/ and their manual pages in section 6.
  install(TARGETS tumbrix RUNTIME DESTINATION games)
  install(FILES "${PROJECT_SOURCE_DIR}/resources/tumbrix.desktop"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
  install(FILES "${PROJECT_SOURCE_DIR}/resources/icons/tumbrix-32.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps" RENAME tumbrix.png)
  install(FILES "${PROJECT_SOURCE_DIR}/resources/icons/tumbrix.svg"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")

  # What software centres list.
  configure_file("${PROJECT_SOURCE_DIR}/resources/tumbrix.metainfo.xml.in"
                 "${PROJECT_BINARY_DIR}/${TUMBRIX_APP_ID}.metainfo.xml" @ONLY)
  install(FILES "${PROJECT_BINARY_DIR}/${TUMBRIX_APP_ID}.metainfo.xml"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

  # Debian's machine-readable copyright file, the licence text from LICENSE.
  file(READ "${PROJECT_SOURCE_DIR}/LICENSE" licence)
  string(REGEX REPLACE "^MIT License\n+" "" licence "${licence}")
  string(REGEX REPLACE "\n+$" "" licence "${licence}")
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${licence}")
  set(holder "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "Copyright \\(c\\) [^\n]*\n+" "" licence "${licence}")
  string(REPLACE "\n\n" "\n.\n" licence "${licence}")
  string(REPLACE "\n" "\n " licence "${licence}")
  file(WRITE "${PROJECT_BINARY_DIR}/copyright"
       "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
       "Upstream-Name: Tumbrix\n"
       "Source: ${TUMBRIX_HOMEPAGE}\n\n"
       "Files: *\n"
       "Copyright: ${holder}\n"
       "License: Expat\n"
       " ${licence}\n")
  install(FILES "${PROJECT_BINARY_DIR}/copyright" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/tumbrix")

  # The manual page and the changelog, compressed as Debian wants them: the
  # most, and without a name or time stamp, so every build packs the same bytes.
  configure_file("${PROJECT_SOURCE_DIR}/resources/debian/changelog.in"
                 "${PROJECT_BINARY_DIR}/changelog" @ONLY)
  set(compressed)
  foreach(file "${PROJECT_SOURCE_DIR}/resources/tumbrix.6" "${PROJECT_BINARY_DIR}/changelog")
    get_filename_component(name "${file}" NAME)
    add_custom_command(OUTPUT "${PROJECT_BINARY_DIR}/${name}.gz"
                       COMMAND sh -c "gzip -9n <'${file}' >'${PROJECT_BINARY_DIR}/${name}.gz'"
                       DEPENDS "${file}" VERBATIM)
    list(APPEND compressed "${PROJECT_BINARY_DIR}/${name}.gz")
  endforeach()
  add_custom_target(tumbrix_documents ALL DEPENDS ${compressed})
  install(FILES "${PROJECT_BINARY_DIR}/tumbrix.6.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
  install(FILES "${PROJECT_BINARY_DIR}/changelog.gz" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/tumbrix")

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TUMBRIX_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TUMBRIX_HOMEPAGE}")
  # Wrapped by hand: Debian shows each line as it is.
  string(CONCAT CPACK_PACKAGE_DESCRIPTION
         "Thin rows of blue dashes fall down a small black picture and pile up\n"
         "into a stack, row by row. Start plays a run, Step goes through it a\n"
         "frame at a time, and Show Pattern shows the rows every picture is\n"
         "made of.")
  # Depends comes from the shared libraries the program links (dpkg-shlibdeps).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The picture's Wayland surface is made through the toolkit's private API,
  # which holds only for the very version built against; a build without it
  # needs only the public ABI, which the libraries' own versions carry.
  if(TUMBRIX_QT_PRIVATE)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-base-abi (= ${Qt6_VERSION})")
  endif()
  # The toolkit's Wayland platform is a plugin, which no library links: without
  # it a Wayland desktop runs Tumbrix through XWayland.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
endif()

include(CPack)
