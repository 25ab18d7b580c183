/*
 * Reads the first 54 bytes of a file and picks fixed fields out of them. read_stored_fields
 * fetches the bytes and the size on disk, and fields_of_first_bytes decodes them without touching
 * the file system. A field is set when enough bytes were read and, past the header size field,
 * when the stated header size reaches it too. Decoding stops early when the signature or the
 * header size is missing, which leaves the later fields nullopt.
 */
#include "stored_fields.h"

#include <array>
#include <fstream>

#include "system.h"

namespace tavbmp::info {

namespace {

// The file holds 0x42 then 0x4D. The second byte is the high one.
constexpr std::uint16_t bmp_signature = 0x4D42;  // "BM", little-endian
constexpr std::size_t file_header_bytes = 14;

// Where each field stands from the start of the file, and its width.
struct field_place {
    std::size_t offset;
    std::size_t bytes;
};
constexpr field_place signature_place{0, 2};
constexpr field_place file_size_place{2, 4};
constexpr field_place pixel_offset_place{10, 4};
constexpr field_place header_size_place{14, 4};
constexpr field_place planes_place{26, 2};
constexpr field_place compression_place{30, 4};
constexpr field_place image_size_place{34, 4};
constexpr field_place colours_used_place{46, 4};
// Ends at byte 54, exactly stored_bytes. A field further on would need a larger stored_bytes.
constexpr field_place colours_important_place{50, 4};

// A view of the caller's bytes, which it does not own: they must outlive it.
class first_bytes {
public:
    first_bytes(const std::uint8_t* bytes, std::size_t count) noexcept
        : bytes_(bytes), count_(count < stored_bytes ? count : stored_bytes) {}

    bool hold(field_place place) const noexcept { return place.offset + place.bytes <= count_; }

    // Goes from the last byte to the first, so the first ends up lowest: 36 04 00 00 (hex) gives
    // 0x436, which is 1078. It checks no bounds, so hold(place) must be true, and more than four
    // bytes would not fit the result.
    std::uint32_t number_at(field_place place) const noexcept {
        std::uint32_t value = 0;
        for (std::size_t k = place.bytes; k-- > 0;) {
            value = (value << 8) | bytes_[place.offset + k];
        }
        return value;
    }

    std::optional<std::uint32_t> field(field_place place) const noexcept {
        return hold(place) ? std::optional<std::uint32_t>(number_at(place)) : std::nullopt;
    }

private:
    const std::uint8_t* bytes_;
    std::size_t count_;
};

}  // namespace

// The offset counts from the start of the file, hence the 14 bytes added to the header size. The
// sum is made in 64 bits, so a stated size of 0xFFFFFFFF does not wrap round.
bool header_holds(std::uint32_t header_size, std::size_t offset, std::size_t bytes) noexcept {
    return offset + bytes <= file_header_bytes + std::uint64_t{header_size};
}

stored_fields fields_of_first_bytes(const std::uint8_t* bytes, std::size_t count) noexcept {
    stored_fields stored;
    const first_bytes file(bytes, count);
    if (const auto signature = file.field(signature_place)) {
        stored.signature = static_cast<std::uint16_t>(*signature);
    }
    // A file of fewer than two bytes has no signature, and nullopt differs from the constant, so
    // it leaves here too.
    if (stored.signature != bmp_signature) {
        return stored;
    }
    stored.stated_file_size = file.field(file_size_place);
    stored.pixel_offset = file.field(pixel_offset_place);
    stored.header_size = file.field(header_size_place);
    if (!stored.header_size) {
        return stored;
    }
    // Fields past the end of the information header belong to what follows it.
    const std::uint32_t header_size = *stored.header_size;
    // Both limits count: the header must state the field as its own, and the bytes must have been
    // read.
    const auto in_header = [&](field_place place) {
        return header_holds(header_size, place.offset, place.bytes) ? file.field(place)
                                                                    : std::nullopt;
    };
    if (const auto planes = in_header(planes_place)) {
        stored.planes = static_cast<std::uint16_t>(*planes);
    }
    stored.compression = in_header(compression_place);
    stored.image_size = in_header(image_size_place);
    stored.colours_used = in_header(colours_used_place);
    stored.colours_important = in_header(colours_important_place);
    return stored;
}

stored_fields read_stored_fields(const std::string& name) {
    std::array<std::uint8_t, stored_bytes> bytes{};
    std::size_t count = 0;
    std::ifstream file(path_of(name), std::ios::binary);
    if (file) {
        file.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
        // A file shorter than 54 bytes makes the read fail, yet gcount still tells how many bytes
        // arrived. With 20 of them, the fields up to the header size are known.
        count = static_cast<std::size_t>(file.gcount());
    }
    stored_fields stored = fields_of_first_bytes(bytes.data(), count);
    // Asked for even when the file could not be opened, since the size comes from the system.
    stored.file_size = file_size_of(name);
    return stored;
}

bool is_bmp_signature(const stored_fields& stored) noexcept {
    return stored.signature == bmp_signature;
}

}  // namespace tavbmp::info
