#include "run/band_schedule.h"

#include <charconv>

namespace tavirconv {

band_schedule::band_schedule(double sort_step, double max_magnitude)
    : sort_step_(sort_step), max_magnitude_(max_magnitude) {
    size_band();
}

void band_schedule::size_band() {
    band_width_ = (band_start_ >= 1.0 || sort_step_ >= 3.0) ? sort_step_ : 3.0;
    if (band_start_ + band_width_ > max_magnitude_) band_width_ = max_magnitude_ - band_start_;
}

bool band_schedule::advance() {
    band_start_ = band_start_ + band_width_;
    if (band_start_ >= max_magnitude_) return false;
    size_band();
    return true;
}

std::string format_magnitude(double x) {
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
