// The one-byte spectral class code: the letter in the high four bits, the
// character after it in the low four.
#pragma once

#include <cstdint>
#include <string_view>

namespace tavirconv {

struct spectral_lookup {
    std::uint8_t class_code = 0xFF;
    // The first character was not in the letter table: it counts as a blank,
    // and a diagnostic line naming it is due.
    bool letter_unknown = false;
    char letter = 0;
};

// `type` is the two-character spectral-type field as cut from the line; a
// missing second character counts as an unrecognised one. An empty field has
// no letter to look up and gives the code of two blanks, with no diagnostic.
spectral_lookup spectral_code(std::string_view type);

// "not found first spectrum letter:" and the letter, ending in CR LF. The
// texts are made once: a run may write millions of them.
std::string_view unknown_letter_diagnostic(char letter);

}  // namespace tavirconv
