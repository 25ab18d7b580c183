// The converting reader on an arbitrary file held in memory, in a block of
// exactly its size: the five layouts against each other, the header query
// and the classic reader against it, and, on a sample, the file forms
// against the memory forms.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "fuzz/fuzz_checks.h"
#include "fuzz/guarded_buffer.h"
#include "fuzz/scratch_file.h"
#include "support/last_error.h"
#include "tavbmp.h"

namespace tavbmp::fuzz {

using test::save_error;
using test::set_save_error;
using test::some_error;

namespace {

constexpr std::int32_t unset = -7;
// Larger images take long to fill and compare five times over and say
// nothing new: the memory forms convert all of the rows they hold at once.
constexpr std::uint64_t largest_image = std::uint64_t{1} << 20;

struct layout_kind {
    std::int32_t layout;
    std::int32_t pixel_bytes;
    const char* name;
};

enum layout_index { gray, bgr, rgb, bgra, rgba, layout_count };

constexpr std::array<layout_kind, layout_count> layouts = {{
    {BMP_LAYOUT_GRAY, 1, "GRAY"},
    {BMP_LAYOUT_BGR, 3, "BGR"},
    {BMP_LAYOUT_RGB, 3, "RGB"},
    {BMP_LAYOUT_BGRA, 4, "BGRA"},
    {BMP_LAYOUT_RGBA, 4, "RGBA"},
}};

std::string cells_text(std::int32_t width, std::int32_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// Calls made while it lives must keep the last-error code; what they print
// is collected by the capture around them.
struct call_watch {
    bool kept_last_error = true;

    template <class call>
    void operator()(call&& make_call) {
        set_save_error(some_error);
        make_call();
        kept_last_error = kept_last_error && save_error() == some_error;
    }
};

struct header_result {
    bmp_status status = unset;
    bmp_info info{unset, unset, unset, unset, unset};

    bool untouched() const {
        const header_result fresh;
        return std::memcmp(&info, &fresh.info, sizeof info) == 0;
    }
};

// One call of read_BMP_image(_mem): status, cells, and the caller's buffer.
struct image_load {
    std::int32_t stride = 0;
    std::size_t capacity = 0;
    bmp_status status = unset;
    std::int32_t width = unset;
    std::int32_t height = unset;
    guarded_buffer buffer{0, true};

    image_load() = default;
    image_load(std::int32_t row_stride, std::size_t room)
        : stride(row_stride), capacity(room), buffer(room, true) {}

    bool same_outcome(const image_load& other) const {
        return status == other.status && width == other.width && height == other.height;
    }
    std::string outcome() const {
        return std::to_string(status) + ", " + cells_text(width, height);
    }
};

// What the reader makes of the input in one layout: the size query (tight
// rows), then, when it asks for a buffer, a load into exactly that buffer
// with the check's stride and a load one byte short of it.
struct layout_reading {
    image_load query;
    std::int32_t stride = 0;
    std::size_t needed = 0;
    std::optional<image_load> whole;
    std::optional<image_load> short_by_one;
};

// Rows of the check's loads: tight when `row_gap` is 0, otherwise that many
// guarded bytes between rows; tight also when the gap would not fit a stride.
std::int32_t stride_for(std::int32_t width, const layout_kind& kind, std::int32_t row_gap) {
    const std::int64_t stride = std::int64_t{width} * kind.pixel_bytes + row_gap;
    return row_gap == 0 || stride > INT32_MAX ? 0 : static_cast<std::int32_t>(stride);
}

// (height - 1) * stride + width * pixel bytes, 0 for an empty image; the
// largest 64-bit value when it does not fit 64 bits.
std::uint64_t image_bytes(std::int32_t width, std::int32_t height, const layout_kind& kind,
                          std::int32_t stride) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    const std::uint64_t row =
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(kind.pixel_bytes);
    const std::uint64_t step = stride == 0 ? row : static_cast<std::uint64_t>(stride);
    const auto rows_before = static_cast<std::uint64_t>(height) - 1;
    if (rows_before > 0 && step > (UINT64_MAX - row) / rows_before) {
        return UINT64_MAX;
    }
    return rows_before * step + row;
}

// The reader refuses an image that no buffer can hold: row addresses past
// PTRDIFF_MAX bytes cannot be computed.
constexpr std::uint64_t largest_addressable = PTRDIFF_MAX;

struct readings {
    header_result header;
    std::array<layout_reading, layout_count> in;
    header_result classic_header;
    std::optional<image_load> classic;  // read_BMP_file_mem, rows of 4 * ((3 * width + 3) / 4)
};

void query_layout(const std::uint8_t* data, std::size_t size, const layout_kind& kind,
                  call_watch& watch, layout_reading& r) {
    watch([&] {
        r.query.status = read_BMP_image_mem(data, size, nullptr, 0, &r.query.width, &r.query.height,
                                            kind.layout, 0);
    });
}

// Whether the loads are made: there are pixels to place, and not too many.
bool loads_pixels(const readings& r, std::int32_t row_gap) {
    const image_load& query = r.in[bgra].query;
    if (query.status != BMP_ERR_CAPACITY || query.width <= 0 || query.height <= 0) {
        return false;
    }
    const layout_kind& widest = layouts[bgra];
    return image_bytes(query.width, query.height, widest,
                       stride_for(query.width, widest, row_gap)) <= largest_image;
}

void load_layout(const std::uint8_t* data, std::size_t size, const layout_kind& kind,
                 std::int32_t row_gap, call_watch& watch, layout_reading& r) {
    if (r.query.status != BMP_ERR_CAPACITY || r.query.width <= 0 || r.query.height <= 0) {
        return;  // the queries' disagreement is the finding
    }
    r.stride = stride_for(r.query.width, kind, row_gap);
    r.needed = static_cast<std::size_t>(image_bytes(r.query.width, r.query.height, kind, r.stride));
    r.whole.emplace(r.stride, r.needed);
    r.short_by_one.emplace(r.stride, 0);
    r.short_by_one->capacity = r.needed - 1;
    for (image_load* load : {&*r.whole, &*r.short_by_one}) {
        watch([&] {
            load->status = read_BMP_image_mem(data, size, load->buffer.data(), load->capacity,
                                              &load->width, &load->height, kind.layout, r.stride);
        });
    }
}

// The classic reader, on the files whose rows it loads in BGR.
void read_classic(const std::uint8_t* data, std::size_t size, call_watch& watch, readings& r) {
    watch(
        [&] { r.classic_header.status = read_BMP_header_mem(data, size, &r.classic_header.info); });
    const bmp_info& info = r.classic_header.info;
    const bool compared_depth =
        info.bits_per_pixel == 4 || info.bits_per_pixel == 8 || info.bits_per_pixel == 24;
    if (r.classic_header.status != 0 || !compared_depth || info.width <= 0 || info.height <= 0) {
        return;
    }
    const std::size_t bytes = bmp_buffer_size(&info);
    if (bytes == 0 || bytes > static_cast<std::size_t>(largest_image)) {
        return;
    }
    r.classic.emplace(0, bytes);
    watch([&] {
        r.classic->status = read_BMP_file_mem(data, size, r.classic->buffer.data(), bytes,
                                              &r.classic->width, &r.classic->height);
    });
}

// Every call from memory, in one capture.
std::string read_memory(const std::uint8_t* data, std::size_t size, std::int32_t row_gap,
                        readings& r) {
    call_watch watch;
    stdout_capture capture;
    watch([&] { r.header.status = read_BMP_image_header_mem(data, size, &r.header.info); });
    for (std::size_t k = 0; k < layout_count; ++k) {
        query_layout(data, size, layouts[k], watch, r.in[k]);
    }
    if (loads_pixels(r, row_gap)) {
        for (std::size_t k = 0; k < layout_count; ++k) {
            load_layout(data, size, layouts[k], row_gap, watch, r.in[k]);
        }
    }
    read_classic(data, size, watch, r);
    const std::string printed = capture.finish();
    if (!printed.empty()) {
        return "a memory reader printed \"" + printed + "\"";
    }
    if (!watch.kept_last_error) {
        return "a memory reader changed the last-error code";
    }
    return "";
}

// The size query asks for a buffer exactly when there are pixels to place,
// with the cells of the image; an empty image needs none and is read. The
// layouts agree, but for one whose image no buffer can hold, refused.
std::string check_queries(const readings& r) {
    const image_load& first = r.in[0].query;
    const image_load* reference = nullptr;  // the first layout whose image a buffer can hold
    for (std::size_t k = 0; k < layout_count; ++k) {
        const image_load& query = r.in[k].query;
        const std::string call = std::string("read_BMP_image_mem size query in ") + layouts[k].name;
        if (query.width != first.width || query.height != first.height) {
            return call + " gives " + query.outcome() + ", in GRAY " + first.outcome();
        }
        const std::uint64_t tight = image_bytes(query.width, query.height, layouts[k], 0);
        if (tight > largest_addressable) {
            if (query.status != BMP_ERR_FORMAT) {
                return call + " gives " + query.outcome() + " for an image of " +
                       std::to_string(tight) + " bytes";
            }
            continue;
        }
        if (reference == nullptr) {
            reference = &query;
        } else if (query.status != reference->status) {
            return call + " gives " + query.outcome() + ", in GRAY " + reference->outcome();
        }
        const std::size_t reported =
            bmp_image_size(query.width, query.height, layouts[k].layout, 0);
        switch (query.status) {
            case BMP_ERR_CAPACITY:
                if (tight == 0 || reported != tight) {
                    return call + " gives -4 with cells " + cells_text(query.width, query.height) +
                           " and bmp_image_size " + std::to_string(reported);
                }
                break;
            case 0:
            case BMP_ERR_READ:
                if (tight != 0) {
                    return call + " returned " + std::to_string(query.status) + " for " +
                           cells_text(query.width, query.height) + " pixels without a buffer";
                }
                break;
            case BMP_ERR_FORMAT: break;
            default: return call + " returned " + std::to_string(query.status);
        }
    }
    return "";
}

// Whatever the reader reads, the header query accepts, with its size.
std::string check_header(const readings& r) {
    const header_result& header = r.header;
    if (header.status != 0 && !header.untouched()) {
        return "read_BMP_image_header_mem returned " + std::to_string(header.status) +
               " and wrote the record";
    }
    const image_load& query = r.in[0].query;
    if (header.status != 0 && header.status != BMP_ERR_FORMAT) {
        return "read_BMP_image_header_mem returned " + std::to_string(header.status);
    }
    if (query.status == BMP_ERR_FORMAT) {
        return "";
    }
    const bmp_info& info = header.info;
    const std::int64_t height_magnitude =
        info.height < 0 ? -std::int64_t{info.height} : info.height;
    if (header.status != 0 || info.width != query.width || height_magnitude != query.height ||
        info.height_again != info.height) {
        return "read_BMP_image_header_mem returned " + std::to_string(header.status) +
               " with a record of " + cells_text(info.width, info.height) + " (again " +
               std::to_string(info.height_again) + ") where read_BMP_image_mem gives " +
               query.outcome();
    }
    return "";
}

bool gap_untouched(const image_load& load, std::size_t row_bytes) {
    if (load.stride == 0) {
        return true;
    }
    const auto stride = static_cast<std::size_t>(load.stride);
    const std::size_t gap = stride - row_bytes;
    for (std::int32_t y = 0; y + 1 < load.height; ++y) {
        if (!holds_fill(load.buffer.data() + static_cast<std::size_t>(y) * stride + row_bytes,
                        gap)) {
            return false;
        }
    }
    return true;
}

// Each load in each layout: the outcome of the others, -4 one byte short,
// nothing written outside the rows' pixels.
std::string check_loads(const readings& r) {
    const layout_reading& first = r.in[0];
    for (std::size_t k = 0; k < layout_count; ++k) {
        const layout_reading& in = r.in[k];
        const std::string call = std::string("read_BMP_image_mem in ") + layouts[k].name;
        if (!in.whole) {
            continue;  // no pixels to place, or too many
        }
        const image_load& whole = *in.whole;
        if (!first.whole || !whole.same_outcome(*first.whole)) {
            return call + " gives " + whole.outcome() + ", in GRAY " +
                   (first.whole ? first.whole->outcome() : first.query.outcome());
        }
        if (whole.status != 0 && whole.status != BMP_ERR_READ) {
            return call + " returned " + whole.outcome() + " after a size query of " +
                   in.query.outcome();
        }
        if (whole.width != in.query.width || whole.height != in.query.height) {
            return call + " gives " + whole.outcome() + " after a size query of " +
                   in.query.outcome();
        }
        const auto row_bytes = static_cast<std::size_t>(whole.width * layouts[k].pixel_bytes);
        if (!whole.buffer.guard_untouched()) {
            return call + " with stride " + std::to_string(whole.stride) +
                   " wrote outside bmp_image_size bytes";
        }
        if (!gap_untouched(whole, row_bytes)) {
            return call + " with stride " + std::to_string(whole.stride) + " wrote between rows";
        }
        const image_load& short_load = *in.short_by_one;
        if (short_load.status != BMP_ERR_CAPACITY || short_load.width != whole.width ||
            short_load.height != whole.height || !short_load.buffer.untouched()) {
            return call + " one byte short of bmp_image_size gives " + short_load.outcome() +
                   (short_load.buffer.untouched() ? "" : ", touching the buffer");
        }
    }
    return "";
}

const std::uint8_t* row_start(const image_load& load, const layout_kind& kind, std::int32_t y) {
    const auto stride =
        static_cast<std::size_t>(load.stride != 0 ? load.stride : load.width * kind.pixel_bytes);
    return load.buffer.data() + static_cast<std::size_t>(y) * stride;
}

std::uint8_t luma(const std::uint8_t* bgr) {
    return static_cast<std::uint8_t>(
        (19595u * bgr[2] + 38470u * bgr[1] + 7471u * bgr[0] + 32768u) >> 16);
}

// What is wrong with one pixel of the five layouts, or null: BGRA's colour
// is BGR, RGB and RGBA are BGR and BGRA with red and blue swapped, GRAY is
// BGR's luma. Where the file holds no alpha (8 bits or fewer, 24), alpha is
// 255, or 0 on a pixel left undefined, which is black.
const char* pixel_fault(const std::array<const std::uint8_t*, layout_count>& at,
                        bool alpha_stored) {
    const std::uint8_t* b = at[bgr];
    const std::uint8_t* c = at[rgb];
    const std::uint8_t* a = at[bgra];
    const std::uint8_t* s = at[rgba];
    if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) {
        return "BGRA's colour is not BGR";
    }
    if (c[0] != b[2] || c[1] != b[1] || c[2] != b[0]) {
        return "RGB is not BGR swapped";
    }
    if (s[0] != a[2] || s[1] != a[1] || s[2] != a[0] || s[3] != a[3]) {
        return "RGBA is not BGRA swapped";
    }
    if (at[gray][0] != luma(b)) {
        return "GRAY is not the luma of BGR";
    }
    if (!alpha_stored && a[3] != 255 && (a[3] != 0 || b[0] != 0 || b[1] != 0 || b[2] != 0)) {
        return "alpha is neither 255 nor 0 on black in a file without alpha";
    }
    return nullptr;
}

std::string check_pixels(const readings& r) {
    const image_load& base = *r.in[bgr].whole;
    const std::int32_t bits = r.header.info.bits_per_pixel;
    const bool alpha_stored = bits > 8 && bits != 24;
    std::array<const std::uint8_t*, layout_count> at{};
    for (std::int32_t y = 0; y < base.height; ++y) {
        for (std::size_t k = 0; k < layout_count; ++k) {
            at[k] = row_start(*r.in[k].whole, layouts[k], y);
        }
        for (std::int32_t x = 0; x < base.width; ++x) {
            if (const char* fault = pixel_fault(at, alpha_stored)) {
                return std::string(fault) + " at pixel (" + std::to_string(x) + ", " +
                       std::to_string(y) + ") of a " + std::to_string(bits) + "-bit file: BGRA " +
                       std::to_string(at[bgra][0]) + " " + std::to_string(at[bgra][1]) + " " +
                       std::to_string(at[bgra][2]) + " " + std::to_string(at[bgra][3]) + ", GRAY " +
                       std::to_string(at[gray][0]);
            }
            for (std::size_t k = 0; k < layout_count; ++k) {
                at[k] += layouts[k].pixel_bytes;
            }
        }
    }
    return "";
}

// Where the classic reader loads the rows, the converting reader gives them in BGR.
std::string check_classic(const readings& r) {
    if (!r.classic || r.classic->status != 0) {
        return "";
    }
    const image_load& classic = *r.classic;
    const layout_reading& in = r.in[bgr];
    if (in.query.status != BMP_ERR_CAPACITY || in.query.width != classic.width ||
        in.query.height != classic.height) {
        return "read_BMP_image_mem in BGR gives " + in.query.outcome() +
               " for a file read_BMP_file_mem loads, " + classic.outcome();
    }
    if (!in.whole) {
        return "";  // too large to load
    }
    const image_load& converted = *in.whole;
    if (converted.status != 0) {
        return "read_BMP_image_mem in BGR gives " + converted.outcome() +
               " for a file read_BMP_file_mem loads, " + classic.outcome();
    }
    const auto row_bytes = static_cast<std::size_t>(3 * classic.width);
    const std::size_t classic_row = 4 * ((row_bytes + 3) / 4);
    for (std::int32_t y = 0; y < classic.height; ++y) {
        if (std::memcmp(classic.buffer.data() + classic_row * static_cast<std::size_t>(y),
                        row_start(converted, layouts[bgr], y), row_bytes) != 0) {
            return "read_BMP_image_mem in BGR differs from read_BMP_file_mem at row " +
                   std::to_string(y);
        }
    }
    return "";
}

// The file forms on the same bytes: the header query, each size query and load.
std::string compare_with_file(const readings& memory, const std::string& path) {
    call_watch watch;
    stdout_capture capture;
    header_result header;
    watch([&] { header.status = read_BMP_image_header(path.c_str(), &header.info); });
    std::array<image_load, layout_count> queries;
    std::array<std::optional<image_load>, layout_count> loads;
    for (std::size_t k = 0; k < layout_count; ++k) {
        image_load& query = queries[k];
        watch([&] {
            query.status = read_BMP_image(path.c_str(), nullptr, 0, &query.width, &query.height,
                                          layouts[k].layout, 0);
        });
        if (const auto& whole = memory.in[k].whole) {
            image_load& load = loads[k].emplace(whole->stride, whole->capacity);
            watch([&] {
                load.status =
                    read_BMP_image(path.c_str(), load.buffer.data(), load.capacity, &load.width,
                                   &load.height, layouts[k].layout, load.stride);
            });
        }
    }
    const std::string printed = capture.finish();
    if (!printed.empty()) {
        return "a file reader printed \"" + printed + "\"";
    }
    if (!watch.kept_last_error) {
        return "a file reader changed the last-error code";
    }
    if (header.status != memory.header.status ||
        std::memcmp(&header.info, &memory.header.info, sizeof header.info) != 0) {
        return "read_BMP_image_header returned " + std::to_string(header.status) +
               ", the memory form " + std::to_string(memory.header.status) + ", or another record";
    }
    for (std::size_t k = 0; k < layout_count; ++k) {
        const std::string call = std::string("read_BMP_image in ") + layouts[k].name;
        if (!queries[k].same_outcome(memory.in[k].query)) {
            return call + " size query gives " + queries[k].outcome() + ", the memory form " +
                   memory.in[k].query.outcome();
        }
        if (!loads[k]) {
            continue;
        }
        const image_load& from_memory = *memory.in[k].whole;
        if (!loads[k]->same_outcome(from_memory)) {
            return call + " gives " + loads[k]->outcome() + ", the memory form " +
                   from_memory.outcome();
        }
        if (const std::size_t at = loads[k]->buffer.first_difference(from_memory.buffer);
            at != guarded_buffer::no_difference) {
            return call + " places other bytes than the memory form, from byte " +
                   std::to_string(at);
        }
    }
    return "";
}

}  // namespace

std::string check_image_readers(const std::uint8_t* data, std::size_t size,
                                const check_options& options) {
    const std::unique_ptr<std::uint8_t[]> exact_copy(new std::uint8_t[size]);
    std::copy_n(data, size, exact_copy.get());
    // Tight rows for one input in eight, otherwise 1 to 7 guarded bytes
    // between rows: odd strides that a row conversion must not round.
    const auto row_gap = static_cast<std::int32_t>(size % 8);
    readings memory;
    std::string finding = read_memory(exact_copy.get(), size, row_gap, memory);
    for (auto check : {check_queries, check_header, check_loads, check_classic}) {
        if (finding.empty()) {
            finding = check(memory);
        }
    }
    if (finding.empty() && memory.in[0].whole) {
        finding = check_pixels(memory);  // the loads agree in status and cells
    }
    if (!finding.empty()) {
        return finding;
    }
    if (!options.compares_files(data, size) ||
        !write_scratch_file(options.scratch_file, data, size)) {
        return "";
    }
    return compare_with_file(memory, options.scratch_file);
}

}  // namespace tavbmp::fuzz
