// What a star database holds, gathered record by record: the count, the
// stars per whole magnitude, the spectral letters, the brightest stars and
// the brightness order the records were written in.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "database/database_reader.h"

namespace tavirconv {

// The sorting steps a run can use, finest first.
inline constexpr std::array<double, 4> sorting_steps = {0.1, 1.0, 3.0, 25.0};

struct indexed_star {
    std::int64_t index = 0;
    stored_star star;
};

// Magnitudes run from -2.0 to 23.4: the whole magnitudes -2 to 23.
inline constexpr int lowest_whole_magnitude = -2;
inline constexpr int whole_magnitude_rows = 26;

class database_summary {
public:
    database_summary();

    // Adds the next record in file order.
    void add(std::int64_t index, const stored_star& star);

    std::int64_t stars() const { return stars_; }
    // Records whose magnitude byte reads as no magnitude.
    std::int64_t unreadable_magnitudes() const { return unreadable_magnitudes_; }
    // Stars of each whole magnitude m = lowest_whole_magnitude + row, from
    // m.0 up to the next whole magnitude (so -1 holds -1.0 to -0.1).
    const std::array<std::int64_t, whole_magnitude_rows>& per_whole_magnitude() const { return per_magnitude_; }
    // Stars per letter nibble (0x0 to 0xF).
    const std::array<std::int64_t, 16>& per_letter() const { return per_letter_; }
    // The five brightest stars (fewer in a smaller file), brightest first;
    // among equals, the earlier in the file first.
    const std::vector<indexed_star>& brightest() const { return brightest_; }

    // The sorting steps whose band order the records follow, finest first,
    // narrowed to those the records tell apart: a step is left out when
    // another that fits shows in the records a band boundary it does not
    // have. Empty when the records follow no step's bands.
    std::vector<double> band_order() const;

private:
    static constexpr std::size_t steps = sorting_steps.size();
    static constexpr std::size_t kept_brightest = 5;

    std::int64_t stars_ = 0;
    std::int64_t unreadable_magnitudes_ = 0;
    std::array<std::int64_t, whole_magnitude_rows> per_magnitude_{};
    std::array<std::int64_t, 16> per_letter_{};
    std::vector<indexed_star> brightest_;

    // Band number of each magnitude in tenths (-20 to 234) for each step.
    std::array<std::array<std::uint16_t, 255>, steps> band_of_{};
    bool have_previous_ = false;
    std::array<std::uint16_t, steps> previous_band_{};
    std::array<bool, steps> fits_{};
    // shows_[f][c]: two neighbouring records lie in one band of step c and
    // in successive bands of step f.
    std::array<std::array<bool, steps>, steps> shows_{};
};

}  // namespace tavirconv
