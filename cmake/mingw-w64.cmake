# Shared by the two Windows toolchain files, which set TUMBRIX_MINGW_CPU first:
# cross-compiles with Debian's MinGW-w64 (POSIX threads model) and runs what
# it builds under Wine, through scripts/wine-run.sh on a screen of its own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${TUMBRIX_MINGW_CPU})

set(triple ${TUMBRIX_MINGW_CPU}-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything from the compiler's own runtime is linked in, so the programs need
# only the DLLs every Windows has.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The runner picks the Wine that matches each program from its own header; each
# run on a virtual screen of its own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/with-xvfb.sh -screen 0 1280x1024x24
                                  -- ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
