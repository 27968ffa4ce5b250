# The 64-bit Windows build: x86_64 MinGW-w64, tests under 64-bit Wine.
set(TUMBRIX_MINGW_CPU x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
