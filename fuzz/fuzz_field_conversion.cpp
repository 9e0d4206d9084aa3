// The strict field conversions against a reference written apart from
// them: the grammar checked character by character, the value taken from
// std::from_chars on the number rewritten in its plain form. A real value
// that converts must also come back bit for bit from its own shortest
// std::to_chars text. The shortcut for plain fields must give, bit for bit,
// what the general conversion gives: on the input, and on the input's bytes
// taken as characters of plain fields (blank, sign, digit, point), in fields
// of up to 16 characters one after another, read from a copy and in place.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/field_conversion.h"
#include "fuzz_check.h"

using namespace tavirconv;

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A run of decimal digits as a whole number, correctly rounded; +inf past
// the range, 0 for none.
double whole_number(const std::string& digits) {
    if (digits.empty()) return 0;
    double v = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec == std::errc::result_out_of_range) return std::numeric_limits<double>::infinity();
    FUZZ_CHECK(ec == std::errc() && ptr == digits.data() + digits.size());
    return v;
}

struct real_reference {
    bool ok = false;
    bool overflow = false;
    bool underflow = false;
    double value = 0;
};

real_reference reference_real(std::string_view s) {
    real_reference r;
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const bool nothing_after_sign = i == s.size();

    std::string whole, fraction, exponent;
    while (i < s.size() && digit(s[i])) whole += s[i++];
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && digit(s[i])) fraction += s[i++];
    }
    bool exponent_ok = true;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) exponent += s[i++];
        const std::size_t digits_from = i;
        while (i < s.size() && digit(s[i])) exponent += s[i++];
        exponent_ok = i > digits_from;
    }
    if (nothing_after_sign || !exponent_ok || i != s.size()) {
        // Failure: the digits of the number before the failing character.
        r.value = whole_number(whole + fraction);
        return r;
    }
    r.ok = true;
    std::string plain = (negative ? "-" : "") + (whole.empty() ? std::string("0") : whole);
    if (!fraction.empty()) plain += "." + fraction;
    if (!exponent.empty()) plain += "e" + exponent;
    auto [ptr, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), r.value);
    if (ec == std::errc::result_out_of_range) {
        // Beyond the range on the large side is an overflow; on the small
        // side the value is a zero.
        r.overflow = std::isinf(std::strtod(plain.c_str(), nullptr));
        r.underflow = !r.overflow;
        r.value = 0;
        return r;
    }
    FUZZ_CHECK(ec == std::errc() && ptr == plain.data() + plain.size());
    return r;
}

std::optional<std::int32_t> reference_integer(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::string_view rest = s.substr(i);
    unsigned base = 10;
    for (std::string_view prefix : {"$", "x", "X", "0x", "0X"}) {
        if (rest.size() > prefix.size() && rest.starts_with(prefix)) {
            base = 16;
            rest.remove_prefix(prefix.size());
            break;
        }
    }
    if (rest.empty()) return std::nullopt;
    // Leading zeros do not count towards the range.
    while (rest.size() > 1 && rest[0] == '0') rest.remove_prefix(1);
    if (rest.size() > 10) return std::nullopt;
    std::uint64_t magnitude = 0;
    for (char c : rest) {
        unsigned d;
        if (digit(c)) d = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
        else return std::nullopt;
        magnitude = magnitude * base + d;
    }
    if (base == 16) {
        // Hexadecimal fills the 32 bits; the sign negates them.
        if (magnitude > 0xFFFFFFFFu) return std::nullopt;
        std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
        if (negative) bits = ~bits + 1;
        std::int32_t v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    const std::int64_t v = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(v);
}

void check_real(std::string_view text) {
    const real_conversion c = convert_real_field(text);
    const real_reference r = reference_real(text);
    FUZZ_CHECK(c.ok == r.ok);
    FUZZ_CHECK((c.fault == fp_fault::overflow) == (r.ok && r.overflow));
    FUZZ_CHECK(c.fault == fp_fault::none || c.fault == fp_fault::overflow);
    if (c.fault != fp_fault::none) return;
    if (!c.ok) {
        FUZZ_CHECK(same_bits(c.value, r.value));
        return;
    }
    // A zero that comes from an underflow may carry either sign.
    FUZZ_CHECK(same_bits(c.value, r.value) || (r.underflow && c.value == 0));
    FUZZ_CHECK(std::isfinite(c.value));

    char shortest[64];
    auto [end, ec] = std::to_chars(shortest, shortest + sizeof shortest, c.value);
    FUZZ_CHECK(ec == std::errc());
    const real_conversion again = convert_real_field(std::string_view(shortest, end - shortest));
    FUZZ_CHECK(again.ok && again.fault == fp_fault::none && same_bits(again.value, c.value));
}

void check_integer(std::string_view text) {
    const integer_conversion c = convert_integer_field(text);
    const std::optional<std::int32_t> r = reference_integer(text);
    FUZZ_CHECK(c.ok == r.has_value());
    if (c.ok) FUZZ_CHECK(c.value == *r);
}

void check_shortcut(std::string_view text) {
    const real_conversion fast = convert_real_field(text);
    const real_conversion general = convert_real_field_general(text);
    FUZZ_CHECK(fast.ok == general.ok && fast.fault == general.fault && same_bits(fast.value, general.value));
    // In place, as a line's field is read, with bytes after it.
    std::string in_line(text);
    in_line.append(plain_read_bytes, '5');
    const real_conversion in_place = convert_real_field(std::string_view(in_line).substr(0, text.size()), in_line.size());
    FUZZ_CHECK(in_place.ok == general.ok && in_place.fault == general.fault && same_bits(in_place.value, general.value));
    const integer_conversion fast_integer = convert_integer_field(text);
    const integer_conversion general_integer = convert_integer_field_general(text);
    FUZZ_CHECK(fast_integer.ok == general_integer.ok);
    if (fast_integer.ok) FUZZ_CHECK(fast_integer.value == general_integer.value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_real(text);
    check_integer(text);
    check_shortcut(text);
    // The first byte sets the width of the fields (1 to 16) that the rest is
    // cut into; each byte is mapped onto the characters of plain fields.
    if (size > 1) {
        static constexpr char plain_characters[] = " +-.0123456789 .";
        const std::size_t width = data[0] % 16 + 1;
        std::string fields(size - 1, ' ');
        for (std::size_t i = 1; i < size; ++i) fields[i - 1] = plain_characters[data[i] % 16];
        for (std::size_t at = 0; at < fields.size(); at += width) {
            const std::string_view field = std::string_view(fields).substr(at, width);
            check_shortcut(field);
            check_real(field);
        }
    }
    return 0;
}
