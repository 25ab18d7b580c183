# Cross build for 64-bit Windows with the MinGW-w64 x86-64 compiler.
#
# As for 32 bits, the compiler's own runtime (libgcc, libstdc++, winpthread)
# is linked in statically, so tavbmp.dll and the test programs depend on
# system DLLs only: KERNEL32 and the C runtime msvcrt.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAVBMP_MINGW_PREFIX x86_64-w64-mingw32)
# The POSIX thread model gives the tests std::thread and std::mutex (GoogleTest
# needs them); the library itself starts no threads.
set(CMAKE_C_COMPILER ${TAVBMP_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAVBMP_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TAVBMP_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TAVBMP_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(TAVBMP_STATIC_RUNTIME "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${TAVBMP_STATIC_RUNTIME}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${TAVBMP_STATIC_RUNTIME}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${TAVBMP_STATIC_RUNTIME}")
