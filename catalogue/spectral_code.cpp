#include "catalogue/spectral_code.h"

#include <array>

namespace tavirconv {

namespace {

constexpr std::uint8_t not_a_letter = 0xFF;

constexpr std::array<std::uint8_t, 256> letter_table = [] {
    std::array<std::uint8_t, 256> t{};
    t.fill(not_a_letter);
    const char letters[] = "OBAFGKMRNSCWP";
    for (int i = 0; letters[i] != 0; ++i)
        t[static_cast<unsigned char>(letters[i])] = static_cast<std::uint8_t>(i * 0x10);
    t['+'] = 0xE0;
    t[' '] = 0xF0;
    return t;
}();

constexpr std::array<std::uint8_t, 256> second_table = [] {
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

}  // namespace

spectral_lookup spectral_code(std::string_view type) {
    spectral_lookup result;
    if (type.empty()) return result;
    std::uint8_t letter = letter_table[static_cast<unsigned char>(type[0])];
    if (letter == not_a_letter) {
        result.letter_unknown = true;
        result.letter = type[0];
        letter = 0xF0;
    }
    std::uint8_t second = type.size() > 1 ? second_table[static_cast<unsigned char>(type[1])] : 15;
    result.class_code = static_cast<std::uint8_t>(letter + second);
    return result;
}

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
