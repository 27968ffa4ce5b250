# Where the program lands when installed, and the packages CPack makes of it:
# a .deb on Linux, a zip on Windows.

set(CPACK_PACKAGE_NAME tumbrix)
set(CPACK_PACKAGE_VENDOR "The Tumbrix developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # Unpacks to one folder holding the program and its two documents.
  install(TARGETS tumbrix RUNTIME DESTINATION .)
  install(FILES "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "tumbrix-${PROJECT_VERSION}-win32")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  include(GNUInstallDirs)
  set(TUMBRIX_PACKAGE_MAINTAINER "The Tumbrix developers <tumbrix@example.org>"
      CACHE STRING "Maintainer field of the .deb")

  install(TARGETS tumbrix RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  install(FILES "${PROJECT_SOURCE_DIR}/resources/tumbrix.desktop"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
  install(FILES "${PROJECT_SOURCE_DIR}/resources/icons/tumbrix-32.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps" RENAME tumbrix.png)
  install(FILES "${PROJECT_SOURCE_DIR}/resources/icons/tumbrix.svg"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
  # Debian keeps every package's licence in its doc folder, named copyright.
  install(FILES "${PROJECT_SOURCE_DIR}/LICENSE"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/tumbrix" RENAME copyright)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TUMBRIX_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  # Wrapped by hand: Debian shows each line as it is.
  string(CONCAT CPACK_PACKAGE_DESCRIPTION
         "Thin rows of blue dashes fall down a small black picture and pile up\n"
         "into a stack, row by row. Start plays a run, Step goes through it a\n"
         "frame at a time, and Show Pattern shows the rows every picture is\n"
         "made of.")
  # Depends comes from the shared libraries the program links (dpkg-shlibdeps).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The toolkit's Wayland platform is a plugin, which no library links: without
  # it a Wayland desktop runs Tumbrix through XWayland.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
endif()

include(CPack)
