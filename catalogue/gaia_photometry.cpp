#include "catalogue/gaia_photometry.h"

#include <array>
#include <cmath>

#include "catalogue/colour_class.h"

namespace tavirconv {

namespace {

// The colour at which G - V of B - V is greatest: the root of its
// derivative -0.02385 - 0.4594 y - 0.005304 y^2 nearer to 0.
extended turning_b_minus_v() {
    const extended a = 0.005304L, b = 0.4594L, c = 0.02385L;
    return (-b + std::sqrt(b * b - 4 * a * c)) / (2 * a);
}

// The colour at which G - V of BP - RP is greatest: the root of its
// derivative 0.01424 - 0.4312 x + 0.04278 x^2 nearer to 0.
extended turning_bp_rp() {
    const extended a = 0.04278L, b = -0.4312L, c = 0.01424L;
    return (-b - std::sqrt(b * b - 4 * a * c)) / (2 * a);
}

constexpr double bluest_colour = -0.4;
constexpr double reddest_colour = 3.3;

// The class starts of colour_class, in B - V.
constexpr double class_starts[] = {-0.31, -0.02, 0.30, 0.58, 0.81, 1.40};

// For each class start, on each side of the turning point: whether every
// colour of the side is past it, none is, or (else) the G - V at it, which
// tells by a comparison.
struct side_thresholds {
    std::array<bool, 6> always{}, never{};
    std::array<extended, 6> g_minus_v{};
};

struct class_thresholds {
    extended turning_bp_rp = 0;
    side_thresholds blue, red;
};

class_thresholds make_thresholds() {
    class_thresholds t;
    t.turning_bp_rp = turning_bp_rp();
    const extended turning = turning_b_minus_v();
    for (std::size_t i = 0; i < 6; ++i) {
        const double start = class_starts[i];
        t.blue.always[i] = start <= bluest_colour;
        t.blue.never[i] = start > turning;
        t.red.always[i] = start <= turning;
        t.red.never[i] = start > reddest_colour;
        t.blue.g_minus_v[i] = t.red.g_minus_v[i] = gaia_g_minus_v_of_b_minus_v(start);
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
    const extended turning = turning_b_minus_v();
    if (target >= gaia_g_minus_v_of_b_minus_v(turning)) return static_cast<double>(turning);
    // On its side, G - V is monotonic from `from` to `to`: halve the
    // interval that holds the target.
    const bool blue = bp_rp < turning_bp_rp();
    const extended from = blue ? extended{bluest_colour} : turning;
    const extended to = blue ? turning : extended{reddest_colour};
    const extended end = blue ? from : to;
    if (target <= gaia_g_minus_v_of_b_minus_v(end)) return static_cast<double>(end);
    extended low = from, high = to;
    for (int i = 0; i < 100 && high - low > 1e-15L; ++i) {
        const extended middle = (low + high) / 2;
        // Blue side: G - V rises with the colour; red side: it falls.
        const bool below = (gaia_g_minus_v_of_b_minus_v(middle) < target) == blue;
        (below ? low : high) = middle;
    }
    return static_cast<double>((low + high) / 2);
}

std::uint8_t gaia_colour_class(double bp_rp) {
    if (!gaia_bp_rp_in_range(bp_rp)) return no_colour_class;
    static const class_thresholds t = make_thresholds();
    const extended g_minus_v = gaia_g_minus_v(bp_rp);
    const bool blue = bp_rp < t.turning_bp_rp;
    const side_thresholds& side = blue ? t.blue : t.red;
    unsigned letters = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        // Blue side: a colour is past a start when its G - V is at least
        // the start's; red side: at most.
        const bool past = blue ? g_minus_v >= side.g_minus_v[i] : g_minus_v <= side.g_minus_v[i];
        letters += side.always[i] || (!side.never[i] && past);
    }
    constexpr unsigned blank_second_character = 0x0F;
    return static_cast<std::uint8_t>(letters * 0x10 + blank_second_character);
}

}  // namespace tavirconv
