# Cross build for 32-bit Windows with the MinGW-w64 i686 compiler.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TAVBMP_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw_cross_settings.cmake)
