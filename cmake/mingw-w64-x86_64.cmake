# Cross-builds the command line and its suites for 64-bit Windows with MinGW-w64 on Debian:
#   cmake -S . -B build/windows -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake
# The posix thread variant of the compiler, as the win32 one has no std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BINX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BINX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BINX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BINX_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${BINX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes and winpthread go into each program, so that an .exe needs no DLL
# beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests and gtest_discover_tests start the programs through Wine, in a prefix of the build's
# own, quietly and without a display; wine-run.sh makes again a start that Wine itself lost.
find_program(BINX_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR
    env "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix" WINEDEBUG=-all DISPLAY=
    ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
