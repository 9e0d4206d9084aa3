/*
 * Cuts a magnitude range into consecutive bands and numbers those that can hold a star. The
 * grouping walks a schedule of its own and turns each band's bounds into tenths. A later lookup
 * converts bounds the same way, so it must be given a band from a schedule with the same step and
 * limit.
 */
#include "run/band_schedule.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "catalogue/catalogue_star.h"

namespace tavirconv {

band_schedule::band_schedule(double sort_step, double max_magnitude)
    : sort_step_(sort_step), max_magnitude_(max_magnitude) {
    size_band();
}

void band_schedule::size_band() {
    // With a step of 0.5 the first band runs from -2.0 to 1.0, and the next starts at 1.0 and is
    // 0.5 wide.
    band_width_ = (band_start_ >= 1.0 || sort_step_ >= 3.0) ? sort_step_ : 3.0;
    if (band_start_ + band_width_ > max_magnitude_) band_width_ = max_magnitude_ - band_start_;
}

bool band_schedule::advance() {
    // The start moves even when the result is false, so current() describes no band after that.
    band_start_ = band_start_ + band_width_;
    if (band_start_ >= max_magnitude_) return false;
    size_band();
    return true;
}

band_groups::band_groups(double sort_step, double max_magnitude) {
    of_.fill(none);
    band_schedule schedule(sort_step, max_magnitude);
    do {
        const band b = schedule.current();
        const band_tenths t = band_bounds(b.start, b.width);
        // The lower bound is exclusive: bounds of -20 and 10 take the tenths -19 to 10, slots 0 to
        // 29.
        const std::int64_t first = std::max<std::int64_t>(t.lower + 1, lowest);
        const std::int64_t last = std::min<std::int64_t>(t.upper, highest);
        // Here continue still runs the loop's condition, so the schedule advances and no number is
        // used up.
        if (first > last) continue;
        for (std::int64_t m = first; m <= last; ++m) {
            std::uint8_t& group = of_[static_cast<std::size_t>(m - lowest)];
            if (group != none) throw std::logic_error("two bands of a schedule take the same magnitude");
            // At most 254 bands can take a tenth, so numbers end at 253, below `none`.
            group = static_cast<std::uint8_t>(count_);
        }
        ++count_;
    } while (schedule.advance());
}

std::uint8_t band_groups::of_band(double band_start, double band_width) const {
    const band_tenths t = band_bounds(band_start, band_width);
    const std::int64_t first = std::max<std::int64_t>(t.lower + 1, lowest);
    const std::int64_t last = std::min<std::int64_t>(t.upper, highest);
    if (first > last) return none;
    const std::uint8_t group = of_magnitude(static_cast<std::int32_t>(first));
    // The band takes exactly the tenths of its group.
    const bool whole = group != none && of_magnitude(static_cast<std::int32_t>(last)) == group &&
                       (first == lowest || of_magnitude(static_cast<std::int32_t>(first - 1)) != group) &&
                       (last == highest || of_magnitude(static_cast<std::int32_t>(last + 1)) != group);
    if (!whole) throw std::logic_error("a band that is not one of the schedule's");
    return group;
}

std::string format_magnitude(double x) {
    // The largest double has 309 digits before the point, so any finite value fits.
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 1);
    if (ec != std::errc()) return "?";
    return std::string(buffer, end);
}

std::string progress_line(const band& b, int stars_done) {
    return "Now doing magnitude: " + format_magnitude(b.start) + " to " +
           format_magnitude(b.start + b.width) + "    Stars done: " + std::to_string(stars_done);
}

}  // namespace tavirconv
