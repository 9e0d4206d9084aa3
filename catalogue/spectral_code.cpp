#include "catalogue/spectral_code.h"

#include <array>

namespace tavirconv {

// Every text is in the program's constant data: nothing to make when the
// program starts, nothing to free when it ends.
constexpr auto diagnostic_texts = [] {
    std::array<char, 256 * unknown_letter_diagnostic_size> t{};
    for (std::size_t c = 0; c < 256; ++c) {
        char* text = t.data() + c * unknown_letter_diagnostic_size;
        for (char ch : unknown_letter_diagnostic_start) *text++ = ch;
        *text++ = static_cast<char>(c);
        *text++ = '\r';
        *text = '\n';
    }
    return t;
}();

std::string_view unknown_letter_diagnostic(char letter) {
    return {diagnostic_texts.data() + static_cast<unsigned char>(letter) * unknown_letter_diagnostic_size,
            unknown_letter_diagnostic_size};
}

}  // namespace tavirconv
