// The one-byte spectral class code: the letter in the high four bits, the
// character after it in the low four.
#pragma once

#include <array>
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

namespace spectral_tables {

inline constexpr std::uint8_t not_a_letter = 0xFF;

inline constexpr std::array<std::uint8_t, 256> letter = [] {
    std::array<std::uint8_t, 256> t{};
    t.fill(not_a_letter);
    const char letters[] = "OBAFGKMRNSCWP";
    for (int i = 0; letters[i] != 0; ++i) t[static_cast<unsigned char>(letters[i])] = static_cast<std::uint8_t>(i * 0x10);
    t['+'] = 0xE0;
    t[' '] = 0xF0;
    return t;
}();

inline constexpr std::array<std::uint8_t, 256> second = [] {
    std::array<std::uint8_t, 256> t{};
    t.fill(15);
    for (int d = 0; d <= 9; ++d) t['0' + d] = static_cast<std::uint8_t>(d);
    t['A'] = 10;
    t['B'] = 11;
    t['C'] = 12;
    t['E'] = 13;
    t['+'] = 14;
    t[' '] = 15;
    return t;
}();

}  // namespace spectral_tables

// `type` is the two-character spectral-type field as cut from the line; a
// missing second character counts as an unrecognised one. An empty field has
// no letter to look up and gives the code of two blanks, with no diagnostic.
// Inline: every star line takes one.
inline spectral_lookup spectral_code(std::string_view type) {
    spectral_lookup result;
    if (type.empty()) return result;
    std::uint8_t letter = spectral_tables::letter[static_cast<unsigned char>(type[0])];
    if (letter == spectral_tables::not_a_letter) {
        result.letter_unknown = true;
        result.letter = type[0];
        letter = 0xF0;
    }
    const std::uint8_t second = type.size() > 1 ? spectral_tables::second[static_cast<unsigned char>(type[1])] : 15;
    result.class_code = static_cast<std::uint8_t>(letter + second);
    return result;
}

// "not found first spectrum letter:" and the letter, ending in CR LF. The
// texts are constants: a run may write millions of them.
std::string_view unknown_letter_diagnostic(char letter);
inline constexpr std::string_view unknown_letter_diagnostic_start = "not found first spectrum letter:";
// Every one has this length: the start, the letter, CR and LF.
inline constexpr std::size_t unknown_letter_diagnostic_size = unknown_letter_diagnostic_start.size() + 3;

}  // namespace tavirconv
