// The schedule of magnitude bands, brightest first.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tavirconv {

struct band {
    double start;  // exclusive lower bound, magnitudes
    double width;
};

// Walks the bands of a run: the first from -2.0 (3.0 wide, or `sort_step`
// when that is 3.0 or more), then `sort_step` wide, the last cut back to end
// at `max_magnitude`. All sums are doubles, as the bands' progress lines show.
class band_schedule {
public:
    band_schedule(double sort_step, double max_magnitude);

    band current() const { return {band_start_, band_width_}; }
    // Moves to the next band; false when the schedule is over.
    bool advance();

private:
    void size_band();

    double sort_step_;
    double max_magnitude_;
    double band_start_ = -2.0;
    double band_width_ = 0;
};

// Which band of a run takes each magnitude a star can have, from -1.9 to
// 23.4 in tenths. The bands of a schedule share no tenth, so a star belongs
// to one band at most; the bands that take some tenth are numbered in turn,
// from 0, and only their stars need keeping.
class band_groups {
public:
    static constexpr std::int32_t lowest = -19, highest = 234;
    static constexpr std::uint8_t none = 255;

    band_groups(double sort_step, double max_magnitude);

    // The band's number, or `none` when no band takes the magnitude.
    std::uint8_t of_magnitude(std::int32_t tenths) const {
        return tenths < lowest || tenths > highest ? none : of_[static_cast<std::size_t>(tenths - lowest)];
    }
    // The number of the band with these bounds, or `none` when it takes no
    // tenth. Throws std::logic_error for a band that is not one of the
    // schedule's.
    std::uint8_t of_band(double band_start, double band_width) const;
    std::size_t count() const { return count_; }

private:
    std::array<std::uint8_t, highest - lowest + 1> of_;
    std::size_t count_ = 0;
};

// x with one decimal, a point whatever the locale: -2.0, 4.9, 23.4.
std::string format_magnitude(double x);

// "Now doing magnitude: A to B    Stars done: N"
std::string progress_line(const band& b, int stars_done);

}  // namespace tavirconv
