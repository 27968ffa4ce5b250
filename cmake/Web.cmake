# A program as a web page: FOLDER holds index.html, index.js, index.wasm, the
# icons and the service worker that keeps the page offline, and is served as
# it is by any static web server. The page's files besides the program are
# made from the linked program and the icon, as one build: the icon by the
# name app/entry.cpp gives the application's Icon. DESCRIPTION is the page's
# description for search engines and link previews.
function(tumbrix_web_page target folder description)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME index
    SUFFIX ".js"
    RUNTIME_OUTPUT_DIRECTORY "${folder}")
  # main() returning (EXIT, the close box) is the program's end; the page says so.
  target_link_options(${target} PRIVATE -sEXIT_RUNTIME=1)
  set(web_page_sources
    "${PROJECT_SOURCE_DIR}/packaging/web/make_page.mjs"
    "${PROJECT_SOURCE_DIR}/packaging/web/png.mjs"
    "${PROJECT_SOURCE_DIR}/packaging/web/shell.html"
    "${PROJECT_SOURCE_DIR}/packaging/web/service_worker.js"
    "${PROJECT_SOURCE_DIR}/resources/icons/tumbrix-32.png")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${web_page_sources})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${TUMBRIX_NODE} "${PROJECT_SOURCE_DIR}/packaging/web/make_page.mjs" "${folder}"
            tumbrix "${PROJECT_SOURCE_DIR}/resources/icons/tumbrix-32.png" "${description}"
    VERBATIM)
endfunction()

# The program's page: build/web/.
set(TUMBRIX_WEB_DIR "${PROJECT_SOURCE_DIR}/build/web" CACHE PATH "Where the page's folder is made")
tumbrix_web_page(tumbrix "${TUMBRIX_WEB_DIR}"
  "Tumbrix: rows of blue dashes fall down a picture. Start a run, step through it frame by frame, or show the whole pattern.")
