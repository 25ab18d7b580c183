# The library's sources, listed once. The top-level CMakeLists.txt builds them
# into its targets; the Node.js addon (node/CMakeLists.txt) compiles the same
# files into itself. Paths are relative to the folder that holds include/ and src/.

# The file layout, the header parser, the row loader and the row conversions:
# what the readers and savers share.
set(TAVBMP_PARSING_SOURCES
    src/image/bmp_layout.cpp
    src/image/row_conversions.cpp
    src/image/pixel_layout.cpp
    src/image/layout_rows.cpp
    src/image/vector_rows.cpp
    src/image/saved_rows.cpp
    src/read/input_source.cpp
    src/read/header_parser.cpp
    src/read/data_layout.cpp
    src/read/palette_reader.cpp
    src/read/row_batches.cpp
    src/read/row_loader.cpp
)

# Everything but the platform layer: the entry points, readers and savers.
set(TAVBMP_CORE_SOURCES
    src/read/header_query.cpp
    src/read/image_load.cpp
    src/read/read_bmp_header.cpp
    src/read/read_bmp_file.cpp
    src/read/image_description.cpp
    src/read/compressed_input.cpp
    src/read/plain_rows.cpp
    src/read/rle_rows.cpp
    src/read/image_decode.cpp
    src/read/read_bmp_image.cpp
    src/read/read_bmp_image_header.cpp
    src/read/description_query.cpp
    src/read/read_bmp_description.cpp
    src/write/save_plan.cpp
    src/write/file_saver.cpp
    src/write/memory_saver.cpp
    src/write/save_bmp.cpp
    src/write/save_bmp_image.cpp
    src/write/rle_encoder.cpp
    src/write/save_bmp_indexed.cpp
    src/write/save_bmp_image16.cpp
)

# The one place that decides which operating system the library talks to.
if(WIN32)
    set(TAVBMP_PLATFORM_SOURCES src/frame/platform_win32.cpp)
else()
    set(TAVBMP_PLATFORM_SOURCES src/frame/platform_posix.cpp)
endif()
