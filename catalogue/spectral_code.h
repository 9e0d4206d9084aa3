// The one-byte spectral class code: the letter in the high four bits, the
// character after it in the low four.
#pragma once

#include <cstddef>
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
// texts are constants: a run may write millions of them.
std::string_view unknown_letter_diagnostic(char letter);
inline constexpr std::string_view unknown_letter_diagnostic_start = "not found first spectrum letter:";
// Every one has this length: the start, the letter, CR and LF.
inline constexpr std::size_t unknown_letter_diagnostic_size = unknown_letter_diagnostic_start.size() + 3;

}  // namespace tavirconv
