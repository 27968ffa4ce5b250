# GoogleTest for the test programs, and one way to register them with CTest.
# A native build uses the system's GoogleTest; a cross build compiles it from
# Debian's source package with the cross compiler.
include(GoogleTest)

if(CMAKE_CROSSCOMPILING)
  set(TUMBRIX_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # A page has one thread unless it is built for more.
  if(EMSCRIPTEN)
    set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  endif()
  function(tumbrix_add_googletest)
    # Not our code: warnings in it are not ours to make errors of.
    set(CMAKE_COMPILE_WARNING_AS_ERROR OFF)
    add_subdirectory(${TUMBRIX_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    # gtest-all.cc is the longest compilation of a cross build, and every test
    # program links after it: made quickly, and with nothing to debug in it.
    foreach(target gtest gtest_main)
      target_compile_options(${target} PRIVATE -O1 -g0)
    endforeach()
  endfunction()
  tumbrix_add_googletest()
else()
  find_package(GTest REQUIRED)
endif()

# A web test program's link is mostly Binaryen optimising the whole module
# once more, with Asyncify's pass where the blocking run loop is linked in.
# Linked at -O1 it leaves that out: its code is compiled at -O3, as the
# program's is. The pages the tests serve as the program's own page are
# linked as the program is.
set(TUMBRIX_WEB_TEST_LINK_OPTIONS -O1)

# scripts/wine-run.sh's status when this machine cannot run the build's
# programs at all (a kernel without 32-bit x86 support), and any other test's
# that cannot run: CTest reports a skip.
set(TUMBRIX_WINE_SKIP_CODE 77)

# The label for what a test needs, so that `ctest -L LABEL` runs one platform:
# a native build labels each test itself (core, offscreen, x11, wayland,
# package, valgrind); in a cross build every test needs the same thing.
if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(TUMBRIX_PLATFORM_LABEL wine32)
    set(arch win32)
  else()
    set(TUMBRIX_PLATFORM_LABEL wine64)
    set(arch win64)
  endif()
  # Whether this machine can run the build's programs at all. Without Wine
  # installed the tests are listed as usual, and fail saying so.
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh --can-run ${arch}
                  OUTPUT_VARIABLE TUMBRIX_WINE_CANNOT_RUN OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET RESULT_VARIABLE can_run)
  if(NOT can_run EQUAL TUMBRIX_WINE_SKIP_CODE)
    set(TUMBRIX_WINE_CANNOT_RUN "")
  endif()
elseif(EMSCRIPTEN)
  set(TUMBRIX_PLATFORM_LABEL web)
endif()

# Registers a GoogleTest program's tests one by one, so that a failure names
# its test and one test can be run again alone. They are listed when CTest
# starts, through the target's emulator in a cross build (Wine on a screen of
# its own, or node), which a build must not need to run. A Windows program on
# a machine that cannot run it is one test, reported skipped with the reason.
#
#   tumbrix_add_gtests(TARGET [WINDOWLESS] [LABEL label] [TEST_PREFIX prefix]
#                      [WINE_DPI dpi] [PROPERTIES name value...])
#
# LABEL is for a native build; a cross build labels every test for its platform.
# Under Wine the tests share a Wine server (a fixture; see scripts/wine-run.sh).
# WINDOWLESS says the program opens no window: its tests cannot see each
# other, and share one server with every such program, with no screen. The
# tests of a program that opens windows share one with a screen, one test at a
# time; WINE_DPI gives that screen a density other than 96 dpi.
function(tumbrix_add_gtests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "WINDOWLESS" "LABEL;TEST_PREFIX;WINE_DPI" "PROPERTIES")
  set(label ${arg_LABEL})
  if(TUMBRIX_PLATFORM_LABEL)
    set(label ${TUMBRIX_PLATFORM_LABEL})
  endif()
  if(WIN32 AND TUMBRIX_WINE_CANNOT_RUN)
    tumbrix_add_skipped_test(${arg_TEST_PREFIX}${target} "${TUMBRIX_WINE_CANNOT_RUN} (not built)"
                             LABEL ${label})
    return()
  endif()
  if(EMSCRIPTEN)
    target_link_options(${target} PRIVATE ${TUMBRIX_WEB_TEST_LINK_OPTIONS})
  endif()
  set(discovery DISCOVERY_TIMEOUT 60)
  if(WIN32)
    # A hung Wine must not hold up the whole run; the first listing makes the prefix.
    set(discovery DISCOVERY_TIMEOUT 300)
    list(APPEND arg_PROPERTIES TIMEOUT 300)
    if(arg_WINDOWLESS)
      tumbrix_shared_wine(shared)
    else()
      tumbrix_shared_wine(shared SCREEN ${target} DPI ${arg_WINE_DPI})
      list(APPEND arg_PROPERTIES RESOURCE_LOCK ${shared})
    endif()
    # Listed on a Wine of the listing's own: a fixture's server is there only
    # for the tests that require it.
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh)
    list(APPEND arg_PROPERTIES FIXTURES_REQUIRED ${shared} ENVIRONMENT TUMBRIX_WINE_SHARED=${CMAKE_BINARY_DIR}/${shared})
  elseif(CMAKE_CROSSCOMPILING)
    set(discovery DISCOVERY_TIMEOUT 120)
  endif()
  if(arg_TEST_PREFIX)
    list(APPEND discovery TEST_PREFIX ${arg_TEST_PREFIX})
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST ${discovery} ${arg_UNPARSED_ARGUMENTS}
                       PROPERTIES LABELS ${label} ${arg_PROPERTIES})
endfunction()

# The fixture that starts a Wine server that tests share, and ends it after
# them; its name in `fixture`. The windowless programs share one with no
# screen; SCREEN names the program that a server with a screen of its own is
# for, and DPI its density (96 unless given). Each is made once.
#
#   tumbrix_shared_wine(fixture [SCREEN target [DPI dpi]])
function(tumbrix_shared_wine fixture)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SCREEN;DPI" "")
  set(name wine.shared)
  set(screen)
  set(environment)
  if(arg_SCREEN)
    set(name wine.${arg_SCREEN})
    set(screen --screen)
    if(arg_DPI AND NOT arg_DPI EQUAL 96)
      set(name ${name}.${arg_DPI}dpi)
      set(environment ENVIRONMENT TUMBRIX_WINE_DPI=${arg_DPI})
    endif()
  endif()
  set(${fixture} ${name} PARENT_SCOPE)
  get_property(made GLOBAL PROPERTY TUMBRIX_SHARED_WINE_${name})
  if(made)
    return()
  endif()
  set_property(GLOBAL PROPERTY TUMBRIX_SHARED_WINE_${name} ON)
  set(runner ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh)
  set(arch win64)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(arch win32)
  endif()
  add_test(NAME ${name}.start COMMAND ${runner} --share ${arch} ${CMAKE_BINARY_DIR}/${name} ${screen})
  add_test(NAME ${name}.stop COMMAND ${runner} --unshare ${CMAKE_BINARY_DIR}/${name})
  set_tests_properties(${name}.start PROPERTIES FIXTURES_SETUP ${name} TIMEOUT 300
                                               LABELS ${TUMBRIX_PLATFORM_LABEL} ${environment})
  set_tests_properties(${name}.stop PROPERTIES FIXTURES_CLEANUP ${name} TIMEOUT 120
                                              LABELS ${TUMBRIX_PLATFORM_LABEL})
endfunction()

# A test this build cannot have, listed all the same and reported skipped
# with the reason, so that its absence is seen rather than passed over.
#
#   tumbrix_add_skipped_test(NAME REASON [LABEL label])
function(tumbrix_add_skipped_test name reason)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "LABEL" "")
  add_test(NAME ${name} COMMAND sh -c "echo \"Skipped: $1\"; exit ${TUMBRIX_WINE_SKIP_CODE}" -
                                "${reason}")
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE ${TUMBRIX_WINE_SKIP_CODE})
  if(arg_LABEL)
    set_tests_properties(${name} PROPERTIES LABELS ${arg_LABEL})
  endif()
endfunction()

# Registers a program that opens windows on every window system this build
# has, each test in a process of its own: the toolkit's offscreen platform, an
# X server and a Wayland compositor (at scale 1 and 2) of the test's own on
# Linux; for Windows, a Wine server and screen the program's tests share, one
# at a time; a page of its own in a headless Chromium the program's tests
# share for the web.
#
#   tumbrix_add_window_tests(TARGET [PAGE_MAIN_THREAD_TOO])
#
# In a page the tests run where the browser runs the program, in a worker;
# PAGE_MAIN_THREAD_TOO runs them again on the page's main thread, as where a
# browser has no OffscreenCanvas: for the framework's own primitives, which
# are all that differs between the two ways. The main window's behaviour on
# the main thread is the end-to-end tests' (web.e2e.main_thread and its
# Firefox twin).
function(tumbrix_add_window_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "PAGE_MAIN_THREAD_TOO" "" "")
  if(EMSCRIPTEN)
    # tests/web/gui.mjs opens the page with the test's arguments, as an
    # emulator would run it.
    set_target_properties(${target} PROPERTIES SUFFIX ".html")
    target_link_options(${target} PRIVATE --shell-file ${PROJECT_SOURCE_DIR}/tests/web/gui_shell.html
                        -sMINIFY_HTML=0 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1)
    # The program's tests share one headless Chromium, each in a browser
    # context of its own: starting a browser is most of what such a test
    # costs. A fixture starts it and ends it, so that a test run alone
    # brings it along.
    set(fixture web.${target}.browser)
    set(state ${CMAKE_CURRENT_BINARY_DIR}/${target}.browser.json)
    set(keeper ${PROJECT_SOURCE_DIR}/tests/web/browser.mjs)
    add_test(NAME ${fixture}.start COMMAND ${TUMBRIX_NODE} ${keeper} start ${state})
    add_test(NAME ${fixture}.stop COMMAND ${TUMBRIX_NODE} ${keeper} stop ${state})
    set_tests_properties(${fixture}.start PROPERTIES FIXTURES_SETUP ${fixture} TIMEOUT 120 LABELS web)
    set_tests_properties(${fixture}.stop PROPERTIES FIXTURES_CLEANUP ${fixture} TIMEOUT 120 LABELS web)
    # Each way the page runs its program: in a worker, the browser's choice,
    # and on the page's main thread. The tests are listed through the
    # target's emulator, which is read when each listing is declared.
    set(ways worker)
    if(arg_PAGE_MAIN_THREAD_TOO)
      list(APPEND ways main)
    endif()
    foreach(way ${ways})
      set(prefix "web.")
      if(way STREQUAL "main")
        set(prefix "web.main_thread.")
      endif()
      set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR
                   "${TUMBRIX_NODE};${PROJECT_SOURCE_DIR}/tests/web/gui.mjs;${way}")
      tumbrix_add_gtests(${target} TEST_PREFIX ${prefix}
                         PROPERTIES FIXTURES_REQUIRED ${fixture} ENVIRONMENT TUMBRIX_BROWSER=${state})
    endforeach()
  elseif(WIN32)
    # Under Wine, on a virtual X screen: see scripts/wine-run.sh. It opens
    # windows as the program does, so it carries the program's manifest.
    target_link_libraries(${target} PRIVATE tumbrix_manifest)
    tumbrix_add_gtests(${target})
  else()
    tumbrix_add_gtests(${target} LABEL offscreen
      TEST_PREFIX "offscreen."
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    # The tests are listed through the target's emulator, which is read when
    # each listing is declared: set for these, then cleared.
    set(gui ${PROJECT_SOURCE_DIR}/tests/gui)
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR ${gui}/on_x11.sh)
    tumbrix_add_gtests(${target} LABEL x11
      TEST_PREFIX "x11."
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb")
    # Under the sanitizers, on Wayland at scale 1 alone: what a scale of 2
    # changes is the presenting, whose tests (wayland_tests) the sanitized
    # build runs at both scales; the rest of a program's code runs as at 1.
    set(scales 1 2)
    if(TUMBRIX_SANITIZE)
      set(scales 1)
    endif()
    foreach(scale ${scales})
      set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR ${gui}/on_wayland.sh ${scale})
      tumbrix_add_gtests(${target} LABEL wayland TEST_PREFIX "wayland.scale${scale}.")
    endforeach()
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR "")
  endif()
endfunction()
