# Cross-building the host for 64-bit Windows with mingw-w64 on Debian: the compilers with POSIX
# threads (the default ones have no std::thread in GCC 12), a static run time so the executables
# run on their own, and the Windows 10 API level the pseudo-console's declarations need.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TARNWICK_MINGW x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${TARNWICK_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARNWICK_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TARNWICK_MINGW}-windres)

set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DNTDDI_VERSION=0x0A000006")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DNTDDI_VERSION=0x0A000006")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# The prefix where the build script installs what it builds for Windows; try-compile projects
# read the toolchain again and get it from the environment.
if(NOT TARNWICK_WINDOWS_PREFIX)
  set(TARNWICK_WINDOWS_PREFIX $ENV{TARNWICK_WINDOWS_PREFIX})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARNWICK_WINDOWS_PREFIX)

# Libraries and packages come from the mingw tree and the given prefix (GoogleTest built for
# Windows, say), never from the build machine's own folders.
set(CMAKE_FIND_ROOT_PATH /usr/${TARNWICK_MINGW} ${TARNWICK_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${TARNWICK_WINDOWS_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
