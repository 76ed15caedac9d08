# Cross-building for 64-bit Windows with Debian's mingw-w64 compilers (the
# win32 thread model, which needs no threads DLL).
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake ...
# scripts/build-windows.sh uses it for freeglut and for the program.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(THALASSOR_MINGW_HOST x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${THALASSOR_MINGW_HOST}-gcc-win32 ${THALASSOR_MINGW_HOST}-gcc
             REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${THALASSOR_MINGW_HOST}-g++-win32 ${THALASSOR_MINGW_HOST}-g++
             REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${THALASSOR_MINGW_HOST}-windres REQUIRED)

# Libraries and headers only from the Windows side: the compiler's own
# sysroot and whatever prefixes the caller adds (CMAKE_PREFIX_PATH, such
# as the freeglut built for this target). Programs run on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${THALASSOR_MINGW_HOST})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# printf and friends from mingw-w64's own C99 implementation instead of the
# old system msvcrt's: the same text for the same number as on Linux
# ("%.9g" of a float, two-digit exponents).
set(CMAKE_C_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")
set(CMAKE_CXX_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")

# The C and C++ runtimes linked in: the programs need no DLL but the
# system's own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
