# Compile options for the library's own objects: C++20 with no exceptions or
# RTTI (nothing may throw across the C boundary), everything hidden unless
# exported on purpose, position-independent for the shared library. The
# include folders are found beside this file's folder, so that the Node.js
# addon's build, which has its own project, compiles the sources the same way.
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH TAVBMP_SOURCE_ROOT)
function(tavbmp_library_options target)
    target_include_directories(${target} PUBLIC
        ${TAVBMP_SOURCE_ROOT}/include
        ${TAVBMP_SOURCE_ROOT}/src)
    target_compile_definitions(${target} PUBLIC TAVBMP_BUILDING)
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE
            -Wall -Wextra -Wpedantic -Wconversion -Wshadow
            $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>)
    endif()
endfunction()
