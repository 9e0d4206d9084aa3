// One implementation for every system: the control word is the processor's,
// and g++ reaches it the same way on Linux and with mingw-w64.
#include "system/extended_precision.h"

#include <cstdint>

namespace tavirconv {

void use_extended_precision() {
#if defined(__i386__) || defined(__x86_64__)
    // Bits 8 and 9 of the control word: 00 is 24 bits, 10 is 53, 11 is 64.
    constexpr std::uint16_t precision_control = 0x0300;
    std::uint16_t control = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(control));
    if ((control & precision_control) == precision_control) return;
    const std::uint16_t extended = control | precision_control;
    __asm__ __volatile__("fldcw %0" : : "m"(extended));
#endif
}

}  // namespace tavirconv
