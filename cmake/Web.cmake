# The program as a web page: build/web/ holds index.html, index.js,
# index.wasm and the icon, and is served as it is by any static web server.
set(TUMBRIX_WEB_DIR "${PROJECT_SOURCE_DIR}/build/web" CACHE PATH "Where the page's folder is made")
set_target_properties(tumbrix PROPERTIES
  OUTPUT_NAME index
  SUFFIX ".html"
  RUNTIME_OUTPUT_DIRECTORY "${TUMBRIX_WEB_DIR}")
target_link_options(tumbrix PRIVATE
  --shell-file "${PROJECT_SOURCE_DIR}/framework/web/shell.html"
  # Debian's emscripten crashes in its HTML minifier.
  -sMINIFY_HTML=0
  # main() returning (EXIT, the close box) is the program's end; the page says so.
  -sEXIT_RUNTIME=1)
set_property(TARGET tumbrix APPEND PROPERTY LINK_DEPENDS "${PROJECT_SOURCE_DIR}/framework/web/shell.html")
# The icon, as the window's title bar and the page's tab ask for it: NAME.png
# beside the page, by the name app/entry.cpp gives the application's Icon.
add_custom_command(TARGET tumbrix POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different
          "${PROJECT_SOURCE_DIR}/resources/icons/tumbrix-32.png" "${TUMBRIX_WEB_DIR}/tumbrix.png")
