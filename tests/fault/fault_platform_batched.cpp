// The batched reads and writes of the platform layer, in the substitute:
// each batch is one call of its operation, failing as a whole or halfway.
#include <vector>

#include "fault/fault_platform_state.h"
#include "frame/platform.h"

namespace tavbmp::platform {

bool read_scattered(read_handle handle, const read_piece* pieces, std::size_t piece_count,
                    std::uint64_t* bytes_delivered) noexcept {
    std::vector<fault::read_span> spans(piece_count);
    for (std::size_t k = 0; k < piece_count; ++k) {
        spans[k] = {pieces[k].destination, pieces[k].byte_count};
    }
    return fault::faulty_read(handle.value, spans.data(), piece_count, bytes_delivered);
}

std::uint64_t write_gathered(write_stream* stream, const write_piece* pieces,
                             std::size_t piece_count) noexcept {
    std::vector<fault::write_span> spans(piece_count);
    for (std::size_t k = 0; k < piece_count; ++k) {
        spans[k] = {pieces[k].source, pieces[k].byte_count};
    }
    return fault::faulty_write(stream->file, spans.data(), piece_count);
}

}  // namespace tavbmp::platform
