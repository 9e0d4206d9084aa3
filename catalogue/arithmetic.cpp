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

}  // namespace tavirconv
