#include "catalogue/field_conversion.h"

#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>
#include <string>

namespace tavirconv {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Skips the leading blanks and an optional sign; returns where the number's
// digits start.
std::size_t number_start(std::string_view text, bool& negative) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    return i;
}

// A run of decimal digits as a double, correctly rounded; +inf past the range.
double digits_value(std::string_view digits) {
    if (digits.empty()) return 0;
    double v = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v,
                                     std::chars_format::fixed);
    if (ec == std::errc::result_out_of_range) return std::numeric_limits<double>::infinity();
    return v;
}

// A text as a plain field, read from a copy that has the bytes
// read_plain_number reads.
bool read_plain_text(std::string_view text, plain_number& n) {
    if (text.empty() || text.size() > plain_width_limit) return false;
    char field[plain_read_bytes] = {};
    std::memcpy(field, text.data(), text.size());
    return read_plain_number(field, text.size(), n);
}

}  // namespace

real_conversion convert_real_field(std::string_view text) {
    plain_number n;
    if (read_plain_text(text, n)) return {plain_value(n), true, fp_fault::none};
    return convert_real_field_general(text);
}

integer_conversion convert_integer_field(std::string_view text) {
    plain_number n;
    if (read_plain_text(text, n) && !n.point && n.digits <= std::numeric_limits<std::int32_t>::max()) {
        const auto v = static_cast<std::int32_t>(n.digits);
        return {n.negative ? -v : v, true};
    }
    return convert_integer_field_general(text);
}

real_conversion convert_real_field_general(std::string_view text) {
    real_conversion result;
    bool negative = false;
    std::size_t i = number_start(text, negative);
    const std::size_t n = text.size();
    if (i < n) {
        // The usual field: up to 15 digits with a point among them. The digits
        // are exact in a double and so is the power of ten, so one division
        // gives the nearest double.
        std::uint64_t digits = 0;
        int count = 0;
        int decimals = -1;
        std::size_t k = i;
        for (; k < n; ++k) {
            const unsigned d = static_cast<unsigned char>(text[k]) - unsigned{'0'};
            if (d < 10) {
                digits = digits * 10 + d;
                ++count;
                if (decimals >= 0) ++decimals;
            } else if (text[k] == '.' && decimals < 0) {
                decimals = 0;
            } else {
                break;
            }
        }
        if (k == n && count <= 15) {
            double v = static_cast<double>(digits);
            if (decimals > 0) v /= powers_of_ten[decimals];
            result.value = negative ? -v : v;
            result.ok = true;
            return result;
        }
    }
    bool failed = i == n;

    // The digits of the mantissa, point left out. Up to 19 significant
    // digits are gathered in an integer; longer mantissas take the slow path.
    const std::size_t mantissa_start = i;
    std::uint64_t digits = 0;
    int significant = 0;        // digits from the first non-zero one on
    std::int64_t point_shift = 0;  // digits after the point
    bool seen_point = false;
    for (; i < n; ++i) {
        const char c = text[i];
        if (is_digit(c)) {
            if (seen_point) ++point_shift;
            if (significant > 0 || c != '0') {
                if (++significant <= 19) digits = digits * 10 + static_cast<unsigned>(c - '0');
            }
        } else if (c == '.' && !seen_point) {
            seen_point = true;
        } else {
            break;
        }
    }
    const std::size_t mantissa_end = i;

    std::int64_t exponent = 0;
    if (!failed && i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool exponent_negative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) exponent_negative = text[i++] == '-';
        if (i == n || !is_digit(text[i])) failed = true;
        while (i < n && is_digit(text[i])) {
            // Saturate: anything this large is far beyond every range.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (exponent_negative) exponent = -exponent;
    }
    if (i != n) failed = true;

    if (failed) {
        // The digits read before the failing character, as one whole number.
        if (significant <= 19) {
            result.value = static_cast<double>(digits);
        } else {
            std::string all;
            for (std::size_t k = mantissa_start; k < mantissa_end; ++k)
                if (is_digit(text[k])) all += text[k];
            result.value = digits_value(all);
        }
        return result;
    }
    result.ok = true;
    if (significant == 0) {
        result.value = negative ? -0.0 : 0.0;
        return result;
    }

    // The value is (significant digits) * 10^scale.
    const std::int64_t scale = exponent - point_shift;
    double v = 0;
    if (significant <= 19 && digits <= (std::uint64_t{1} << 53) && scale >= -22 && scale <= 22) {
        // Both operands are exact, so one rounding gives the nearest double.
        const double m = static_cast<double>(digits);
        v = scale < 0 ? m / powers_of_ten[-scale] : m * powers_of_ten[scale];
    } else {
        std::string number;
        for (std::size_t k = mantissa_start; k < mantissa_end; ++k)
            if (is_digit(text[k])) number += text[k];
        number += 'e';
        number += std::to_string(scale);
        const std::size_t first = number.find_first_not_of('0');
        auto [ptr, ec] = std::from_chars(number.data() + first, number.data() + number.size(), v,
                                         std::chars_format::scientific);
        if (ec == std::errc::result_out_of_range) {
            // Beyond the double range when the leading digit stands at 10^0 or
            // above; otherwise an underflow, which passes silently as 0.
            if (scale + significant - 1 >= 0) result.fault = fp_fault::overflow;
            v = 0;
        }
    }
    result.value = negative ? -v : v;
    return result;
}

integer_conversion convert_integer_field_general(std::string_view text) {
    integer_conversion result;
    bool negative = false;
    std::size_t i = number_start(text, negative);
    const std::size_t n = text.size();
    if (i == n) return result;

    std::size_t hex_start = 0;
    if (text[i] == '$' || text[i] == 'x' || text[i] == 'X') {
        hex_start = i + 1;
    } else if (text[i] == '0' && i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex_start = i + 2;
    }

    if (hex_start != 0) {
        if (hex_start == n) return result;
        std::uint64_t v = 0;
        for (std::size_t k = hex_start; k < n; ++k) {
            int h = hex_value(text[k]);
            if (h < 0) return result;
            v = v * 16 + static_cast<unsigned>(h);
            if (v > 0xFFFFFFFFu) return result;
        }
        // Eight hexadecimal digits fill the 32 bits: $FFFFFFFF is -1.
        std::uint32_t bits = static_cast<std::uint32_t>(v);
        if (negative) bits = 0u - bits;
        result.value = static_cast<std::int32_t>(bits);
        result.ok = true;
        return result;
    }

    std::int64_t v = 0;
    for (std::size_t k = i; k < n; ++k) {
        if (!is_digit(text[k])) return result;
        v = v * 10 + (text[k] - '0');
        if (v > 2147483648LL) return result;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<std::int32_t>::max()) return result;
    result.value = static_cast<std::int32_t>(v);
    result.ok = true;
    return result;
}

}  // namespace tavirconv
