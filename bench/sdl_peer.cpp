/*
 * Decodes and encodes BMP images through SDL2, reporting success or failure as a bool. Both load
 * functions decode into a surface, convert it where another format is wanted, and copy its rows
 * out only when the caller passes a vector. Saving goes the other way: the caller's rows are
 * wrapped as a surface and written into the caller's buffer. Surfaces and streams are created and
 * released within one call, so nothing is kept between calls.
 */
#include "sdl_peer.h"

#include <SDL.h>

#include <cstring>

#include "tavbmp.h"

namespace bench {

namespace {

// The caller's rows as a surface SDL can save; null when SDL refuses them.
SDL_Surface* wrap_pixels(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                         int depth, std::int32_t stride) {
    // Any depth but 24 ends up as INDEX8, so the depth must be 8 or 24, which sdl_save_memory
    // checks before calling.
    const Uint32 format = depth == 24 ? SDL_PIXELFORMAT_BGR24 : SDL_PIXELFORMAT_INDEX8;
    // SDL reads the pixels only; its surfaces have no read-only form.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(pixels),
                                                              width, height, depth, stride, format);
    if (surface == nullptr || depth != 8) {
        return surface;
    }
    // Entry i is grey level i: index 128 becomes (128, 128, 128), opaque.
    SDL_Color grey[256];
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<Uint8>(i);
        grey[i] = {level, level, level, 255};
    }
    if (SDL_SetPaletteColors(surface->format->palette, grey, 0, 256) != 0) {
        SDL_FreeSurface(surface);
        return nullptr;
    }
    return surface;
}

// The surface's rows without their padding, top row first.
void copy_rows(const SDL_Surface* surface, int pixel_bytes, std::vector<std::uint8_t>& pixels) {
    // Rows may be further apart than their pixels need: a 5-pixel RGB24 row has 15 bytes, and with
    // a pitch of 16 the last byte is left out. pixel_bytes must match the surface's format.
    const auto row_bytes = static_cast<std::size_t>(pixel_bytes * surface->w);
    pixels.resize(row_bytes * static_cast<std::size_t>(surface->h));
    for (int y = 0; y < surface->h; ++y) {
        std::memcpy(&pixels[row_bytes * static_cast<std::size_t>(y)],
                    static_cast<const std::uint8_t*>(surface->pixels) +
                        static_cast<std::ptrdiff_t>(y) * surface->pitch,
                    row_bytes);
    }
}

// The converted copy is freed here; the surface passed in stays the caller's to free.
bool copy_rgb(SDL_Surface* surface, std::vector<std::uint8_t>& rgb) {
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB24, 0);
    if (converted == nullptr) {
        return false;
    }
    copy_rows(converted, 3, rgb);
    SDL_FreeSurface(converted);
    return true;
}

// The RGBA32 and BGRA32 names give the byte order in memory, whatever the machine's endianness.
// Any layout besides RGB and BGRA gets RGBA.
Uint32 sdl_format_of(std::int32_t layout) {
    switch (layout) {
        case BMP_LAYOUT_RGB: return SDL_PIXELFORMAT_RGB24;
        case BMP_LAYOUT_BGRA: return SDL_PIXELFORMAT_BGRA32;
        default: return SDL_PIXELFORMAT_RGBA32;
    }
}

}  // namespace

bool sdl_built() {
    return true;
}

bool sdl_load_memory(const std::uint8_t* data, std::size_t size, sdl_surface result,
                     std::vector<std::uint8_t>* rgb) {
    // SDL_TRUE hands the stream to the load, which closes it.
    SDL_Surface* surface =
        SDL_LoadBMP_RW(SDL_RWFromConstMem(data, static_cast<int>(size)), SDL_TRUE);
    if (surface != nullptr && result == sdl_surface::converted_to_bgr) {
        // Conversion makes a new surface and leaves its source alone, so the source is freed even
        // if the result is null.
        SDL_Surface* loaded = surface;
        surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_BGR24, 0);
        SDL_FreeSurface(loaded);
    }
    if (surface == nullptr) {
        return false;
    }
    // Without a vector there is nothing to copy, and a successful decode alone counts as success.
    const bool copied = rgb == nullptr || copy_rgb(surface, *rgb);
    SDL_FreeSurface(surface);
    return copied;
}

bool sdl_save_memory(std::uint8_t* out, std::size_t capacity, std::size_t* size,
                     const std::uint8_t* pixels, std::int32_t width, std::int32_t height, int depth,
                     std::int32_t stride) {
    if (depth != 8 && depth != 24) {
        return false;
    }
    SDL_Surface* surface = wrap_pixels(pixels, width, height, depth, stride);
    SDL_RWops* output = SDL_RWFromMem(out, static_cast<int>(capacity));
    // SDL_FALSE leaves the stream open, because its position after the save gives the number of
    // bytes written.
    bool saved =
        surface != nullptr && output != nullptr && SDL_SaveBMP_RW(surface, output, SDL_FALSE) == 0;
    if (saved) {
        const Sint64 written = SDL_RWtell(output);
        saved = written > 0;
        *size = static_cast<std::size_t>(written);
    }
    if (output != nullptr) {
        SDL_RWclose(output);
    }
    // This frees only the wrapper, not the caller's pixels, and does nothing for a null surface.
    SDL_FreeSurface(surface);
    return saved;
}

bool sdl_load_layout(const encoded_image& image, std::int32_t layout,
                     std::vector<std::uint8_t>* kept) {
    SDL_RWops* input = image.from_memory ? SDL_RWFromConstMem(image.bytes.data(),
                                                              static_cast<int>(image.bytes.size()))
                                         : SDL_RWFromFile(image.path.c_str(), "rb");
    SDL_Surface* surface = SDL_LoadBMP_RW(input, SDL_TRUE);
    const Uint32 wanted = sdl_format_of(layout);
    // A surface already in the wanted format is used as loaded, which spares a second pass over
    // the pixels.
    if (surface != nullptr && surface->format->format != wanted) {
        SDL_Surface* loaded = surface;
        surface = SDL_ConvertSurfaceFormat(loaded, wanted, 0);
        SDL_FreeSurface(loaded);
    }
    if (surface == nullptr) {
        return false;
    }
    if (kept != nullptr) {
        copy_rows(surface, layout_bytes(layout), *kept);
    }
    SDL_FreeSurface(surface);
    return true;
}

}  // namespace bench
