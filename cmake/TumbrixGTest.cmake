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
  endfunction()
  tumbrix_add_googletest()
else()
  find_package(GTest REQUIRED)
endif()

# scripts/wine-run.sh's status when this machine cannot run the build's
# programs at all (a kernel without 32-bit x86 support): CTest reports a skip.
set(TUMBRIX_WINE_SKIP_CODE 77)

# Registers a GoogleTest program's tests. Under an emulator the program runs
# as one test: listing its tests would mean starting Wine at build time.
function(tumbrix_add_gtests target)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${target} COMMAND ${target})
    # A Wine that hangs must not hold up the whole run.
    set_tests_properties(${target} PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE ${TUMBRIX_WINE_SKIP_CODE})
  else()
    gtest_discover_tests(${target} ${ARGN})
  endif()
endfunction()
