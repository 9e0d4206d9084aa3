#include "catalogue/arithmetic.h"

#include <cfloat>
#include <cmath>

namespace tavirconv {

const char* fp_fault_message(fp_fault fault) {
    switch (fault) {
    case fp_fault::invalid_operation: return "Invalid floating point operation";
    case fp_fault::division_by_zero: return "Floating point division by zero";
    case fp_fault::overflow: return "Floating point overflow";
    case fp_fault::none: break;
    }
    return "";
}

void raise_fp_fault(fp_fault fault) { throw run_error(fp_fault_message(fault)); }

double to_double(extended x, fp_fault& fault) {
    if (std::isnan(x)) {
        fault = fp_fault::invalid_operation;
        return 0;
    }
    double d = static_cast<double>(x);
    if (std::isinf(d) && !std::isinf(x)) {
        fault = fp_fault::overflow;
        return 0;
    }
    return d;
}

std::int64_t round_to_int64(extended x, fp_fault& fault) {
    // nearbyintl rounds in the current mode, which is to nearest, ties to even.
    extended r = std::nearbyintl(x);
    constexpr extended limit = 9223372036854775808.0L;  // 2^63
    if (!(r >= -limit && r < limit)) {
        fault = fp_fault::invalid_operation;
        return 0;
    }
    return static_cast<std::int64_t>(r);
}

}  // namespace tavirconv
