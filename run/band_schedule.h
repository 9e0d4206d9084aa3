// The schedule of magnitude bands, brightest first.
#pragma once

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

// x with one decimal, a point whatever the locale: -2.0, 4.9, 23.4.
std::string format_magnitude(double x);

// "Now doing magnitude: A to B    Stars done: N"
std::string progress_line(const band& b, int stars_done);

}  // namespace tavirconv
