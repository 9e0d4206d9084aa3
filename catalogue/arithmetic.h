// Extended-precision arithmetic with the checks the conversion relies on.
//
// Intermediate results are x87 extended (64-bit significand); values kept
// between steps are doubles. Storing a value too large for a double is a
// floating-point overflow, rounding a value outside the signed 64-bit range
// to an integer is an invalid operation; both end the run. Underflow and loss
// of precision pass silently.
#pragma once

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tavirconv {

using extended = long double;
static_assert(sizeof(extended) >= 10 && __LDBL_MANT_DIG__ == 64,
              "the conversion arithmetic needs the x87 extended format");

// The extended values nearest to the true constants.
inline constexpr extended pi = 3.141592653589793238462643383279502884L;
inline constexpr extended two_pi = 6.283185307179586476925286766559005768L;
inline constexpr extended half_pi = 1.570796326794896619231321691639751442L;
inline constexpr extended radians_per_degree = 0.01745329251994329576923690768488612713L;

enum class fp_fault : std::uint8_t { none, invalid_operation, division_by_zero, overflow };

// The message the error box shows for a fault.
const char* fp_fault_message(fp_fault fault);

// An error that ends a run, carrying the message its error box shows
// (without the closing full stop).
class run_error : public std::runtime_error {
public:
    explicit run_error(const std::string& message) : std::runtime_error(message) {}
};

[[noreturn]] void raise_fp_fault(fp_fault fault);

// Rounds an extended result to a double. Sets `fault` to overflow (and
// returns 0) when the result is beyond the double range.
inline double to_double(extended x, fp_fault& fault) {
    const double d = static_cast<double>(x);
    if (std::isfinite(d)) return d;
    fault = std::isnan(x) ? fp_fault::invalid_operation : fp_fault::overflow;
    return 0;
}

// Rounds to the nearest integer, halves to the even neighbour. Sets `fault`
// to invalid_operation (and returns 0) outside the signed 64-bit range.
inline std::int64_t round_to_int64(extended x, fp_fault& fault) {
    // Adding 2^63 leaves no bits for a fraction, so the sum rounds to an
    // integer, to nearest with ties to even; subtracting it again is exact.
    constexpr extended limit = 9223372036854775808.0L;  // 2^63
    extended r = x;
    if (x >= 0 && x < limit) r = (x + limit) - limit;
    else if (x < 0 && x > -limit) r = -((-x + limit) - limit);
    if (!(r >= -limit && r < limit)) {
        fault = fp_fault::invalid_operation;
        return 0;
    }
    // A whole number below 2^53 goes through double exactly, which spares
    // the two switches of the x87 rounding mode that a direct conversion
    // costs.
    constexpr extended exact_in_double = 9007199254740992.0L;  // 2^53
    if (r > -exact_in_double && r < exact_in_double) return static_cast<std::int64_t>(static_cast<double>(r));
    return static_cast<std::int64_t>(r);
}

}  // namespace tavirconv
