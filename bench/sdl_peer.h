// SDL2's BMP load and save over memory. Built with SDL2 where the benchmark
// finds it (Debian: libsdl2-dev); without it every function here fails and
// sdl_built() says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "conversion_images.h"

namespace bench {

bool sdl_built();

// What SDL_LoadBMP_RW's surface becomes: as SDL makes it (a 1- or 8-bit
// image gives one palette index a pixel, an INDEX8 surface), or converted to
// BGR24 with SDL_ConvertSurfaceFormat, the colours tavbmp places.
enum class sdl_surface { as_loaded, converted_to_bgr };

// SDL_LoadBMP_RW over SDL_RWFromConstMem, the surfaces freed again; with
// `rgb`, the final surface's pixels as SDL converts them to RGB24, in packed
// rows, top row first (stb_image's layout), into *rgb.
bool sdl_load_memory(const std::uint8_t* data, std::size_t size, sdl_surface result,
                     std::vector<std::uint8_t>* rgb = nullptr);

// SDL_SaveBMP_RW into SDL_RWFromMem(out, capacity), of the caller's rows
// wrapped in a surface with no copy: BGR24 at depth 24, INDEX8 with a grey
// palette at depth 8 (SDL writes both as they are). *size: the bytes written.
// SDL saves no 1-bit surface.
bool sdl_save_memory(std::uint8_t* out, std::size_t capacity, std::size_t* size,
                     const std::uint8_t* pixels, std::int32_t width, std::int32_t height, int depth,
                     std::int32_t stride);

// SDL's load into a host's layout: SDL_LoadBMP_RW over the file
// (SDL_RWFromFile) or its bytes (SDL_RWFromConstMem), then
// SDL_ConvertSurfaceFormat to RGB24, BGRA32 or RGBA32 unless the surface is
// already in that format. With `kept`, the pixels in tight rows, top row
// first. False when SDL does not decode the file.
bool sdl_load_layout(const encoded_image& image, std::int32_t layout,
                     std::vector<std::uint8_t>* kept = nullptr);

}  // namespace bench
