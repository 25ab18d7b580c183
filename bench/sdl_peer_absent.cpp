// The SDL contender of a benchmark built without SDL2: none is timed.
#include "sdl_peer.h"

namespace bench {

bool sdl_built() {
    return false;
}

bool sdl_load_memory(const std::uint8_t*, std::size_t, sdl_surface, std::vector<std::uint8_t>*) {
    return false;
}

bool sdl_save_memory(std::uint8_t*, std::size_t, std::size_t*, const std::uint8_t*, std::int32_t,
                     std::int32_t, int, std::int32_t) {
    return false;
}

bool sdl_load_layout(const encoded_image&, std::int32_t, std::vector<std::uint8_t>*) {
    return false;
}

}  // namespace bench
