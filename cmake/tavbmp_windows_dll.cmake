# tavbmp.dll for 32-bit (i686) or 64-bit (x86-64) Windows, by the architecture
# of the compiler: its exports, its import libraries for MinGW
# (libtavbmp.dll.a) and for Microsoft's toolchain (tavbmp.lib), its version
# resource, and the files `cmake --install` adds to the DLL and the headers.
#
# src/frame/tavbmp_<arch>.def is the export table as hosts and their tools
# read it; it is installed as lib/tavbmp.def and tavbmp.lib is made from it.
include(GNUInstallDirs)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(TAVBMP_WINDOWS_ARCH x86_64)
    set(TAVBMP_LIB_MACHINE x64)
else()
    set(TAVBMP_WINDOWS_ARCH i686)
    set(TAVBMP_LIB_MACHINE x86)
endif()
set(TAVBMP_PUBLIC_DEF ${PROJECT_SOURCE_DIR}/src/frame/tavbmp_${TAVBMP_WINDOWS_ARCH}.def)

set_target_properties(tavbmp PROPERTIES PREFIX "")
if(TAVBMP_WINDOWS_ARCH STREQUAL i686)
    # The GNU tools read stdcall names in a .def file their own way: the
    # linker without the leading underscore, dlltool with a mapping to the
    # exported name. Each gets its own file.
    set(TAVBMP_LINK_DEF ${PROJECT_SOURCE_DIR}/src/frame/link_i686.def)
    set(TAVBMP_MINGW_IMPORT_DEF ${PROJECT_SOURCE_DIR}/src/frame/mingw_import_i686.def)
else()
    set(TAVBMP_LINK_DEF ${TAVBMP_PUBLIC_DEF})
    set(TAVBMP_MINGW_IMPORT_DEF ${TAVBMP_PUBLIC_DEF})
endif()
target_sources(tavbmp PRIVATE ${TAVBMP_LINK_DEF})

# Microsoft-format import library. lld-link given a .def file and no object
# writes the import library alone, reading the file as Microsoft's lib does.
find_program(TAVBMP_LLD_LINK NAMES lld-link lld-link-14)
if(NOT TAVBMP_LLD_LINK)
    message(FATAL_ERROR "lld-link not found: it makes tavbmp.lib (Debian package lld)")
endif()
set(TAVBMP_MSVC_IMPORT_LIBRARY ${PROJECT_BINARY_DIR}/tavbmp.lib)
# dlltool rewrites the MinGW import library that the linker wrote: on 32 bits
# only dlltool maps the compiler's stdcall symbols to the exported names, and
# the linker's would also hold the aliases, which tavbmp.h does not declare.
add_custom_command(TARGET tavbmp POST_BUILD
    COMMAND ${CMAKE_DLLTOOL} --def ${TAVBMP_MINGW_IMPORT_DEF}
            --output-lib $<TARGET_LINKER_FILE_NAME:tavbmp>
    COMMAND ${TAVBMP_LLD_LINK} /nologo /machine:${TAVBMP_LIB_MACHINE}
            /def:${TAVBMP_PUBLIC_DEF} /out:${TAVBMP_MSVC_IMPORT_LIBRARY}
    WORKING_DIRECTORY $<TARGET_LINKER_FILE_DIR:tavbmp>
    COMMENT "Import libraries for tavbmp.dll: libtavbmp.dll.a (MinGW), tavbmp.lib (Microsoft)")
set_property(TARGET tavbmp APPEND PROPERTY LINK_DEPENDS
    ${TAVBMP_LINK_DEF} ${TAVBMP_MINGW_IMPORT_DEF} ${TAVBMP_PUBLIC_DEF})

# Version resource: the version from tavbmp.h (PROJECT_VERSION), the copyright
# line from LICENSE.
enable_language(RC)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE TAVBMP_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT TAVBMP_COPYRIGHT)
    message(FATAL_ERROR "LICENSE holds no copyright line")
endif()
set(TAVBMP_FILE_DESCRIPTION "tavbmp: ${PROJECT_DESCRIPTION}")
configure_file(${PROJECT_SOURCE_DIR}/src/frame/version.rc.in ${PROJECT_BINARY_DIR}/tavbmp_version.rc
    @ONLY)
target_sources(tavbmp PRIVATE ${PROJECT_BINARY_DIR}/tavbmp_version.rc)

# Beside bin/tavbmp.dll and lib/libtavbmp.dll.a (installed with the target).
install(FILES ${TAVBMP_MSVC_IMPORT_LIBRARY} DESTINATION ${CMAKE_INSTALL_LIBDIR}
    COMPONENT development)
install(FILES ${TAVBMP_PUBLIC_DEF} DESTINATION ${CMAKE_INSTALL_LIBDIR} RENAME tavbmp.def
    COMPONENT development)
