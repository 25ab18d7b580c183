# Test set-up of the windows build: GoogleTest compiled for the target from
# the sources on this machine, and every test program run under Wine against
# the freshly built tavbmp.dll.

set(TAVBMP_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for the target")
if(NOT EXISTS ${TAVBMP_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found at ${TAVBMP_GOOGLETEST_SOURCE} (Debian package googletest)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${TAVBMP_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

find_program(TAVBMP_WINE wine REQUIRED)
set(TAVBMP_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
if(CMAKE_RUNTIME_OUTPUT_DIRECTORY)
    set(TAVBMP_DLL_FOLDER ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
else()
    set(TAVBMP_DLL_FOLDER ${PROJECT_BINARY_DIR})
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/wine_run.sh ${TAVBMP_WINE_PREFIX} ${TAVBMP_DLL_FOLDER})

# stb_image is one header for every target; the Linux include folder as a
# whole must stay out of the cross compiler's search path.
if(NOT TAVBMP_STB_INCLUDE_DIR AND EXISTS /usr/include/stb/stb_image.h)
    set(stb_include ${CMAKE_BINARY_DIR}/stb-include)
    file(MAKE_DIRECTORY ${stb_include})
    file(CREATE_LINK /usr/include/stb ${stb_include}/stb RESULT stb_link_result SYMBOLIC)
    set(TAVBMP_STB_INCLUDE_DIR ${stb_include} CACHE PATH "Folder holding stb/stb_image.h")
endif()

# Listing a program's tests starts Wine, which takes far longer than the
# default five seconds the first time (the prefix is created then).
function(gtest_discover_tests target)
    _gtest_discover_tests(${target} ${ARGN} DISCOVERY_TIMEOUT 300)
endfunction()
