#include "catalogue/spectral_code.h"

#include <array>
#include <string>

namespace tavirconv {

std::string_view unknown_letter_diagnostic(char letter) {
    static const auto texts = [] {
        std::array<std::string, 256> t;
        for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = std::string("not found first spectrum letter:") + static_cast<char>(c) + "\r\n";
        return t;
    }();
    return texts[static_cast<unsigned char>(letter)];
}

}  // namespace tavirconv
