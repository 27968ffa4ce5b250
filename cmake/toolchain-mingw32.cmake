# The 32-bit Windows build: i686 MinGW-w64, tests under 32-bit Wine.
set(TUMBRIX_MINGW_CPU i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
