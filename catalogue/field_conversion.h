// Strict conversion of fixed-column fields (and of the epoch text).
//
// The whole text must be the number, after any leading blanks; only the space
// is a blank. The point is the decimal separator in every locale.
#pragma once

#include <cstdint>
#include <string_view>

#include "catalogue/arithmetic.h"

namespace tavirconv {

struct real_conversion {
    double value = 0;   // on failure: the digits read before the failing character
    bool ok = false;
    fp_fault fault = fp_fault::none;  // overflow: the number is beyond the double range
};

struct integer_conversion {
    std::int32_t value = 0;  // meaningless on failure
    bool ok = false;
};

// Blanks, an optional sign, then digits, an optional point with digits and an
// optional exponent (E or e, optional sign, at least one digit); at least one
// character after the sign. A lone point is 0.
real_conversion convert_real_field(std::string_view text);

// Blanks, an optional sign, then decimal digits within the signed 32-bit
// range, or a hexadecimal number introduced by "$", "x", "X", "0x" or "0X".
integer_conversion convert_integer_field(std::string_view text);

}  // namespace tavirconv
