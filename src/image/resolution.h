// The file stores resolution in pixels per metre; the API speaks whole dots
// per inch. Both conversions truncate, so 300 dpi is stored as 11811 and
// read back as 299.
#pragma once

#include <cstdint>

namespace tavbmp {

// Always fits: |value| * 254 / 10000 is smaller than |value|.
constexpr std::int32_t ppm_to_dpi(std::int32_t pixels_per_metre) noexcept {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(pixels_per_metre) * 254 / 10000);
}

// May exceed 32 bits for resolutions above about 54.5 million dpi.
constexpr std::int64_t dpi_to_ppm(std::int32_t dots_per_inch) noexcept {
    return static_cast<std::int64_t>(dots_per_inch) * 10000 / 254;
}

}  // namespace tavbmp
