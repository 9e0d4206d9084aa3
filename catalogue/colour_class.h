// A spectral class from a star's colour, for catalogues that give no
// spectral type: TAVIR colours its stars by the class byte, so without one
// they would all be drawn white.
#pragma once

#include <cstdint>

namespace tavirconv {

// The class byte of a star without a colour: as for a blank spectral type.
inline constexpr std::uint8_t no_colour_class = 0xFF;

// The class letter's code with a blank second character, from B - V in
// hundred-thousandths of a magnitude (a unit in which both catalogues' colours
// are whole numbers, so that a colour on a class boundary is exactly on it):
// O below -0.31, B below -0.02, A below 0.30, F below 0.58, G below 0.81,
// K below 1.40, M from 1.40. Inline: every star of a catalogue takes one.
constexpr std::uint8_t colour_class(std::int64_t b_minus_v) {
    // The lower end of each class from B on; each one passed adds a letter
    // value (O 0x00, B 0x10 ... M 0x60).
    constexpr std::int64_t class_starts[] = {-31000, -2000, 30000, 58000, 81000, 140000};
    constexpr unsigned blank_second_character = 0x0F;
    unsigned letters = 0;
    for (const std::int64_t start : class_starts) letters += b_minus_v >= start;
    return static_cast<std::uint8_t>(letters * 0x10 + blank_second_character);
}

// Divides, rounding to the nearest whole number and halves to the even one;
// `divisor` is positive. Inline, so that a constant divisor becomes a
// multiplication: every star of a catalogue takes one.
constexpr std::int64_t divide_rounding_half_even(std::int64_t dividend, std::int64_t divisor) {
    std::int64_t quotient = dividend / divisor;
    std::int64_t remainder = dividend % divisor;
    // Round towards minus infinity first, so that the remainder is not negative.
    if (remainder < 0) {
        --quotient;
        remainder += divisor;
    }
    const std::int64_t twice = 2 * remainder;
    if (twice > divisor || (twice == divisor && quotient % 2 != 0)) ++quotient;
    return quotient;
}

}  // namespace tavirconv
