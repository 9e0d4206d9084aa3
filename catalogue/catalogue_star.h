// What a catalogue reader delivers for one star.
#pragma once

#include <cstdint>

namespace tavirconv {

enum class catalogue_kind { sao, ppm };

// Result codes carried in magnitude_tenths when no star is delivered.
inline constexpr std::int32_t conversion_failed = 999;
inline constexpr std::int32_t end_of_store = 1000;

struct catalogue_star {
    double ra = 0;    // right ascension at the epoch, radians
    double dec = 0;   // declination at the epoch, radians
    std::int32_t magnitude_tenths = end_of_store;
    std::uint8_t class_code = 0;
    std::int32_t catalogue_number = 0;
};

// The current magnitude band in whole tenths: a star belongs to it when its
// magnitude_tenths is above `lower` and at most `upper`.
struct band_tenths {
    std::int64_t lower = 0;
    std::int64_t upper = 0;
    bool admits(std::int32_t magnitude_tenths) const {
        return lower < magnitude_tenths && magnitude_tenths <= upper;
    }
};

// band_start * 10 and (band_start + band_width) * 10, formed in extended
// precision and rounded halves to even.
band_tenths band_bounds(double band_start, double band_width);

}  // namespace tavirconv
