// Strict conversion of fixed-column fields (and of the epoch text).
//
// The whole text must be the number, after any leading blanks; only the space
// is a blank. The point is the decimal separator in every locale.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "catalogue/arithmetic.h"

namespace tavirconv {

struct real_conversion {
    double value = 0;   // on failure: the digits read before the failing character
    bool ok = false;
    fp_fault fault = fp_fault::none;  // overflow: the number is beyond the double range
};

struct integer_conversion {
    std::int32_t value = 0;  // meaningless on failure
    bool ok = false;
};

// Blanks, an optional sign, then digits, an optional point with digits and an
// optional exponent (E or e, optional sign, at least one digit); at least one
// character after the sign. A lone point is 0.
real_conversion convert_real_field(std::string_view text);

// Blanks, an optional sign, then decimal digits within the signed 32-bit
// range, or a hexadecimal number introduced by "$", "x", "X", "0x" or "0X".
integer_conversion convert_integer_field(std::string_view text);

// The same two conversions without their shortcut for plain fields (below):
// what the shortcut must equal, kept apart so that tests can compare them.
real_conversion convert_real_field_general(std::string_view text);
integer_conversion convert_integer_field_general(std::string_view text);

// A plain field: blanks, an optional sign, then digits with at most one
// point, at least one character after the sign, at most 16 characters, and
// its digits as one whole number no larger than 2^53. Nearly every field of
// a real catalogue is one.
struct plain_number {
    std::uint64_t digits = 0;  // all its digits as one whole number
    std::uint32_t decimals = 0;  // how many of them follow the point
    bool negative = false;
    bool point = false;
};

inline constexpr std::size_t plain_width_limit = 16;
// Bytes that read_plain_number reads at a field's start, whatever its width.
inline constexpr std::size_t plain_read_bytes = 16;
// Up to this, a whole number is exact in a double.
inline constexpr std::uint64_t plain_digits_limit = std::uint64_t{1} << 53;

inline constexpr double powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                           1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The value of eight digit bytes, the first in the lowest byte, as one
// whole number: joined in pairs, fours and all eight, each step in every
// lane at once.
inline std::uint32_t eight_digits(std::uint64_t x) {
    x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFu;
    x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFu;
    x = x * 10000 + (x >> 32);
    return static_cast<std::uint32_t>(x);
}

// The whole number that the digits of a plain field make. `x` holds its
// characters, the first in the lowest byte, each digit as its value and
// every other character but the point as 0; the point is at `at`, and the
// field ends at `end` once it is taken out. The bytes above the point move
// down to close the gap, and the digits are right-aligned in eight bytes
// behind zeros. Shifts by up to 64 bits go in two halves.
inline std::uint32_t plain_digits(std::uint64_t x, unsigned at, unsigned end) {
    const std::uint64_t below = ((std::uint64_t{1} << (4 * at)) << (4 * at)) - 1;
    x = (x & below) | ((x >> 8) & ~below);
    x = (x << (4 * (8 - end))) << (4 * (8 - end));
    return eight_digits(x);
}

// The same for up to 16 characters, the first eight in `low` and the rest in
// `high`, the point already taken out: the first `end` bytes are the digits.
inline std::uint64_t plain_digits16(std::uint64_t low, std::uint64_t high, unsigned end) {
    // Right-aligned in the 16 bytes: the last digit in the top byte of `high`.
    const unsigned shift = 8 * (16 - end);
    if (shift >= 64) return eight_digits((low << (shift / 2 - 32)) << (shift - shift / 2 - 32));
    high = (high << shift) | ((low >> 1) >> (63 - shift));
    low <<= shift;
    return std::uint64_t{eight_digits(low)} * 100000000u + eight_digits(high);
}

#if defined(__SSE2__)
// The 16 bytes as digits: each one's value where it is a digit and 0 where
// it is not, and all ones in the digits' lanes.
struct digit_lanes {
    __m128i values, is_digit;
};

[[gnu::always_inline]] inline digit_lanes digits_of(__m128i bytes) {
    const __m128i value = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const __m128i is_digit = _mm_cmpeq_epi8(_mm_min_epu8(value, _mm_set1_epi8(9)), value);
    return {_mm_and_si128(value, is_digit), is_digit};
}
#endif

// Which of the 16 bytes at `p` are digits, blanks, points, minus signs and
// signs of either kind: a bit for each byte, the first in the lowest bit.
struct byte_class_bits {
    unsigned digit = 0, blank = 0, point = 0, minus = 0, sign = 0;
};

[[gnu::always_inline]] inline byte_class_bits classify_16_bytes(const char* p) {
    byte_class_bits c;
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto bits = [](__m128i hits) { return static_cast<unsigned>(_mm_movemask_epi8(hits)); };
    c.digit = bits(digits_of(v).is_digit);
    c.blank = bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
    c.point = bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')));
    c.minus = bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('-')));
    c.sign = bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('+'))) | c.minus;
#else
    for (unsigned i = 0; i < 16; ++i) {
        const char ch = p[i];
        c.digit |= unsigned{ch >= '0' && ch <= '9'} << i;
        c.blank |= unsigned{ch == ' '} << i;
        c.point |= unsigned{ch == '.'} << i;
        c.minus |= unsigned{ch == '-'} << i;
        c.sign |= unsigned{ch == '-' || ch == '+'} << i;
    }
#endif
    return c;
}

// Each of the 16 bytes at `p` as its value where it is a digit, and 0
// where it is not, into `out`.
[[gnu::always_inline]] inline void digit_values_16(const char* p, unsigned char* out) {
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     digits_of(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))).values);
#else
    for (unsigned i = 0; i < 16; ++i) {
        const unsigned d = static_cast<unsigned char>(p[i]) - unsigned{'0'};
        out[i] = static_cast<unsigned char>(d < 10 ? d : 0);
    }
#endif
}

// What a field is, as read_plain_field finds it.
enum class field_form : std::uint8_t { plain, blank, other };

// Reads the `width` characters at `p` (`width` from 1 to plain_width_limit;
// plain_read_bytes bytes at `p` must be readable) as a plain field, filling
// `out` when it is one. Inlined always: with a constant width most of it
// folds away.
[[gnu::always_inline]] inline field_form read_plain_field(const char* p, std::size_t width, plain_number& out) {
    const unsigned all = (1u << width) - 1;
    std::uint64_t low, high;  // each byte's value as a digit, 0 where it is none
    const byte_class_bits classes = classify_16_bytes(p);
    const unsigned digit = classes.digit & all, blank = classes.blank & all, point = classes.point & all,
                   minus = classes.minus & all, sign = classes.sign & all;
    // Blanks lead; the first other character may be a sign; all after it are
    // digits, with at most one point among them, and there is at least one.
    // Tested without a branch, since which of them a field holds changes
    // from line to line.
    const unsigned other = all & ~blank;
    const unsigned first = other & (0u - other);
    const unsigned neither = other & ~(digit | point);
    const unsigned bad = (blank & (blank + 1)) | (neither & ~first) | (neither & ~sign) | (point & (point - 1));
    if (bad != 0 || (digit | point) == 0) return blank == all ? field_form::blank : field_form::other;

    const auto at = static_cast<unsigned>(__builtin_ctz(point | (1u << width)));
    const unsigned end = static_cast<unsigned>(width) - (point != 0);
#if defined(__SSE2__)
    // The digits' values, the bytes after the point moved down by one.
    __m128i values = digits_of(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))).values;
    const __m128i after_point = _mm_cmpgt_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                               _mm_set1_epi8(static_cast<char>(at - 1)));
    values = _mm_or_si128(_mm_and_si128(after_point, _mm_srli_si128(values, 1)), _mm_andnot_si128(after_point, values));
    alignas(16) std::uint64_t halves[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(halves), values);
    low = halves[0];
    high = halves[1];
#else
    low = high = 0;
    for (unsigned i = 0, k = 0; i < width; ++i) {
        if (i == at) continue;
        const unsigned d = static_cast<unsigned char>(p[i]) - unsigned{'0'};
        if (d < 10) (k < 8 ? low : high) |= std::uint64_t{d} << (8 * (k % 8));
        ++k;
    }
#endif
    out.digits = plain_digits16(low, high, end);
    // Beyond 2^53 the digits would not be exact in a double.
    if (out.digits > plain_digits_limit) return field_form::other;
    out.decimals = end - at;
    out.negative = minus != 0;
    out.point = point != 0;
    return field_form::plain;
}

// Whether the field is a plain one, as read_plain_field reads it.
inline bool read_plain_number(const char* p, std::size_t width, plain_number& out) {
    return read_plain_field(p, width, out) == field_form::plain;
}

// The value of a plain field: exactly what convert_real_field gives for it.
// Both the digits (at most 2^53) and the power of ten (at most 10^16) are
// exact in a double, so the one division rounds once, to the nearest double:
// the value of the decimal number, correctly rounded, which is what the
// general conversion gives too.
inline double plain_value(const plain_number& n) {
    const double v = static_cast<double>(static_cast<std::int64_t>(n.digits)) / powers_of_ten[n.decimals];
    return n.negative ? -v : v;
}

// convert_real_field of the text, where `readable` bytes from its start may
// be read (at least its size): with plain_read_bytes of them, a plain field
// is read in place, and any other goes straight to the general conversion.
inline real_conversion convert_real_field(std::string_view text, std::size_t readable) {
    if (readable < plain_read_bytes) return convert_real_field(text);
    plain_number n;
    if (!text.empty() && text.size() <= plain_width_limit && read_plain_number(text.data(), text.size(), n))
        return {plain_value(n), true, fp_fault::none};
    return convert_real_field_general(text);
}

}  // namespace tavirconv
