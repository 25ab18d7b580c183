# Cross build for 64-bit Windows with the MinGW-w64 x86-64 compiler.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TAVBMP_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw_cross_settings.cmake)
