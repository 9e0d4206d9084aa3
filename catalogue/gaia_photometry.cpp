#include "catalogue/gaia_photometry.h"

#include <array>
#include <cmath>

#include "catalogue/colour_class.h"

namespace tavirconv {

namespace {

// The colour at which G - V of B - V is greatest: the root of its
// derivative -0.02385 - 0.4594 y - 0.005304 y^2 nearer to 0.
extended turning_colour() {
    const extended a = 0.005304L, b = 0.4594L, c = 0.02385L;
    return (-b + std::sqrt(b * b - 4 * a * c)) / (2 * a);
}

constexpr double reddest_colour = 3.3;

struct class_thresholds {
    // For each class start of colour_class (B - V from -0.31 on), whether
    // every colour of the branch is past it, and else the G - V at it: a
    // colour is past the start when its G - V is at most that.
    std::array<bool, 6> always{};
    std::array<extended, 6> g_minus_v{};
};

class_thresholds make_thresholds() {
    constexpr double starts[] = {-0.31, -0.02, 0.30, 0.58, 0.81, 1.40};
    class_thresholds t;
    const extended turning = turning_colour();
    for (std::size_t i = 0; i < 6; ++i) {
        t.always[i] = starts[i] <= turning;
        t.g_minus_v[i] = gaia_g_minus_v_of_b_minus_v(starts[i]);
    }
    return t;
}

}  // namespace

extended gaia_g_minus_v(extended x) {
    return -0.02704L + x * (0.01424L + x * (-0.2156L + x * 0.01426L));
}

extended gaia_g_minus_v_of_b_minus_v(extended y) {
    return -0.02907L + y * (-0.02385L + y * (-0.2297L + y * -0.001768L));
}

std::int32_t gaia_v_tenths(double g, double bp_rp, fp_fault& fault) {
    const extended v = static_cast<extended>(g) - gaia_g_minus_v(bp_rp);
    return static_cast<std::int32_t>(round_to_int64(v * 10, fault));
}

std::optional<double> gaia_b_minus_v(double bp_rp) {
    if (!gaia_bp_rp_in_range(bp_rp)) return std::nullopt;
    const extended target = gaia_g_minus_v(bp_rp);
    extended low = turning_colour(), high = reddest_colour;
    if (target >= gaia_g_minus_v_of_b_minus_v(low)) return static_cast<double>(low);
    if (target <= gaia_g_minus_v_of_b_minus_v(high)) return reddest_colour;
    // G - V falls from `low` to `high`: halve the interval that holds it.
    for (int i = 0; i < 100 && high - low > 1e-15L; ++i) {
        const extended middle = (low + high) / 2;
        (gaia_g_minus_v_of_b_minus_v(middle) > target ? low : high) = middle;
    }
    return static_cast<double>((low + high) / 2);
}

std::uint8_t gaia_colour_class(double bp_rp) {
    if (!gaia_bp_rp_in_range(bp_rp)) return no_colour_class;
    static const class_thresholds t = make_thresholds();
    const extended g_minus_v = gaia_g_minus_v(bp_rp);
    unsigned letters = 0;
    for (std::size_t i = 0; i < 6; ++i) letters += t.always[i] || g_minus_v <= t.g_minus_v[i];
    constexpr unsigned blank_second_character = 0x0F;
    return static_cast<std::uint8_t>(letters * 0x10 + blank_second_character);
}

}  // namespace tavirconv
