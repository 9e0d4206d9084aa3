#include "catalogue/field_conversion.h"

#include <gtest/gtest.h>

#include <random>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace tavirconv {
namespace {

struct real_case {
    const char* text;
    bool ok;
    double value;  // the value, or the failure value
};

TEST(ConvertRealField, StrictGrammarAndValues) {
    const real_case cases[] = {
        {" 12", true, 12},       {"12 ", false, 12},    {"   ", false, 0},     {"", false, 0},
        {"+5", true, 5},         {".5", true, 0.5},     {".", true, 0},        {"5.", true, 5},
        {"1E2", true, 100},      {"1e-2", true, 0.01},  {"1E", false, 1},      {"1,5", false, 1},
        {"-", false, 0},         {"+", false, 0},       {"\t12", false, 0},    {"-1.5", true, -1.5},
        {"  -.0012", true, -0.0012}, {"-.0012 ", false, 12}, {"12.5x", false, 125}, {"1E5x", false, 1},
        {"E5", true, 0},         {"1.2.3", false, 12},  {"2.016E3", true, 2016}, {"0x10", false, 0},
        {"1e-400", true, 0},     {"00012.50", true, 12.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        real_conversion r = convert_real_field(c.text);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.fault, fp_fault::none);
    }
}

TEST(ConvertRealField, ValuesAreTheNearestDouble) {
    // Round-trip: every value converts to the double that the shortest text
    // of that double names.
    const char* texts[] = {"6.35", "2.45", "0.1", "23.4", "56.789", "-0.012", "9E300", "1.7976931348623157E308",
                           "12345678901234567890123", "0.000000000000000000000000001234", "4.9406564584124654E-324"};
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        real_conversion r = convert_real_field(t);
        ASSERT_TRUE(r.ok);
        double expected = 0;
        std::string s(t);
        std::from_chars(s.data(), s.data() + s.size(), expected);
        EXPECT_EQ(r.value, expected);
    }
}

TEST(ConvertRealField, OverflowIsAFaultAndUnderflowIsZero) {
    EXPECT_EQ(convert_real_field("9E999").fault, fp_fault::overflow);
    EXPECT_EQ(convert_real_field("-1E309").fault, fp_fault::overflow);
    real_conversion tiny = convert_real_field("1E-999");
    EXPECT_TRUE(tiny.ok);
    EXPECT_EQ(tiny.fault, fp_fault::none);
    EXPECT_EQ(tiny.value, 0);
}

TEST(ConvertIntegerField, StrictGrammar) {
    struct integer_case {
        const char* text;
        bool ok;
        std::int32_t value;
    } cases[] = {
        {"  1234", true, 1234},     {"1234 ", false, 0},  {"", false, 0},        {"   ", false, 0},
        {"-42", true, -42},         {"+7", true, 7},      {"12.0", false, 0},    {"$1F", true, 31},
        {"x10", true, 16},          {"X10", true, 16},    {"0x10", true, 16},    {"0X1f", true, 31},
        {"$", false, 0},            {"0x", false, 0},     {"-$10", true, -16},   {"2147483647", true, 2147483647},
        {"2147483648", false, 0},   {"-2147483648", true, INT32_MIN}, {"$FFFFFFFF", true, -1},
        {"$100000000", false, 0},   {"0", true, 0},       {"\t1", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        integer_conversion r = convert_integer_field(c.text);
        EXPECT_EQ(r.ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(r.value, c.value);
        }
    }
}

}  // namespace
}  // namespace tavirconv

namespace tavirconv {
namespace {

TEST(RoundToInt64, HalvesToEvenAndInvalidOutsideTheRange) {
    const std::pair<long double, std::int64_t> cases[] = {
        {0.5L, 0}, {1.5L, 2}, {2.5L, 2}, {-0.5L, 0}, {-1.5L, -2}, {-2.5L, -2}, {63.499999999999996447L, 63},
        {9223372036854775806.5L, 9223372036854775806LL}, {-9223372036854775808.0L, INT64_MIN},
    };
    for (auto [x, expected] : cases) {
        fp_fault fault = fp_fault::none;
        EXPECT_EQ(round_to_int64(x, fault), expected) << static_cast<double>(x);
        EXPECT_EQ(fault, fp_fault::none);
    }
    for (long double x : {9223372036854775807.5L, 9223372036854775808.0L, -9223372036854775809.0L,
                          std::numeric_limits<long double>::quiet_NaN(), 1e300L}) {
        fp_fault fault = fp_fault::none;
        round_to_int64(x, fault);
        EXPECT_EQ(fault, fp_fault::invalid_operation) << static_cast<double>(x);
    }
}

}  // namespace
}  // namespace tavirconv

namespace tavirconv {
namespace {

// Every text of up to `length` characters from `alphabet`, in turn.
template <typename Check>
void every_text(std::string_view alphabet, std::size_t length, Check check) {
    std::string text;
    std::vector<std::size_t> at;
    for (std::size_t n = 0; n <= length; ++n) {
        at.assign(n, 0);
        for (;;) {
            text.resize(n);
            for (std::size_t i = 0; i < n; ++i) text[i] = alphabet[at[i]];
            check(text);
            std::size_t i = 0;
            while (i < n && ++at[i] == alphabet.size()) at[i++] = 0;
            if (i == n) break;
        }
    }
}

// The shortcut for plain fields against the general conversion, over every
// field text of up to four characters (six for the integer) that plain
// fields are made of, and a few more.
TEST(FieldConversionShortcut, GivesWhatTheGeneralConversionGivesForEveryShortText) {
    std::size_t plain = 0, texts = 0;
    every_text(" +-.0123456789", 4, [&](const std::string& text) {
        ++texts;
        const real_conversion fast = convert_real_field(text);
        const real_conversion general = convert_real_field_general(text);
        ASSERT_EQ(fast.ok, general.ok) << '"' << text << '"';
        ASSERT_EQ(fast.fault, general.fault) << '"' << text << '"';
        // Bit for bit: the sign of a zero counts too.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(fast.value), std::bit_cast<std::uint64_t>(general.value))
            << '"' << text << '"';
        plain_number n;
        char field[plain_read_bytes] = {};
        std::memcpy(field, text.data(), text.size());
        if (read_plain_number(field, text.size(), n)) {
            ++plain;
            ASSERT_TRUE(general.ok) << '"' << text << '"';
            // And the nearest double, as an independent reading finds it.
            std::string digits;
            for (char c : text)
                if (c != ' ' && c != '+' && c != '-') digits += c;
            double expected = 0;
            if (digits != ".") std::from_chars(digits.data(), digits.data() + digits.size(), expected);
            ASSERT_EQ(std::fabs(fast.value), expected) << '"' << text << '"';
        }
    });
    EXPECT_EQ(texts, 1u + 14 + 14 * 14 + 14 * 14 * 14 + 14 * 14 * 14 * 14);
    EXPECT_GT(plain, 10000u);

    every_text(" +-.0123456789xX$Ee", 4, [&](const std::string& text) {
        const integer_conversion fast = convert_integer_field(text);
        const integer_conversion general = convert_integer_field_general(text);
        ASSERT_EQ(fast.ok, general.ok) << '"' << text << '"';
        if (fast.ok) {
            ASSERT_EQ(fast.value, general.value) << '"' << text << '"';
        }
        const real_conversion real = convert_real_field(text);
        const real_conversion real_general = convert_real_field_general(text);
        ASSERT_EQ(real.ok, real_general.ok) << '"' << text << '"';
        ASSERT_EQ(std::bit_cast<std::uint64_t>(real.value), std::bit_cast<std::uint64_t>(real_general.value))
            << '"' << text << '"';
    });
}

// The two conversions agree on a field, and a plain one read in place (with
// the bytes after it readable, as in a line) gives the same as its copy.
void expect_same_conversions(std::string_view field) {
    const real_conversion fast = convert_real_field(field);
    const real_conversion general = convert_real_field_general(field);
    EXPECT_EQ(fast.ok, general.ok) << '"' << field << '"';
    EXPECT_EQ(std::bit_cast<std::uint64_t>(fast.value), std::bit_cast<std::uint64_t>(general.value))
        << '"' << field << '"';
    std::string in_line(field);
    in_line.append(plain_read_bytes, '7');
    const real_conversion in_place = convert_real_field(std::string_view(in_line).substr(0, field.size()), in_line.size());
    EXPECT_EQ(in_place.ok, general.ok) << '"' << field << '"';
    EXPECT_EQ(std::bit_cast<std::uint64_t>(in_place.value), std::bit_cast<std::uint64_t>(general.value))
        << '"' << field << '"';
    const integer_conversion fast_integer = convert_integer_field(field);
    const integer_conversion general_integer = convert_integer_field_general(field);
    EXPECT_EQ(fast_integer.ok, general_integer.ok) << '"' << field << '"';
    if (fast_integer.ok) {
        EXPECT_EQ(fast_integer.value, general_integer.value) << '"' << field << '"';
    }
}

// Fields of the full widths the catalogues use, up to 16 characters (and
// beyond, where the general conversion takes over): the places of the point
// and of the blanks, the largest values, the limit of 2^53 and of the 32-bit
// integers.
TEST(FieldConversionShortcut, GivesWhatTheGeneralConversionGivesAtFullWidth) {
    const char* texts[] = {"99999999", "-9999999", "9999999.", ".9999999", "-.999999", "  -0.000", "00000000",
                           "12345678", "1234.567", "   1.5  ", "1.2.3456", "+-123456", "  +.    ", "12345 78",
                           "-0013.27", "+0.00001", " 18.274 ", "18.27400", "-.0012  ", "  -.0012", "8.8E+001",
                           "  2.31750494", "-72.30062335", "359.99999999", "  -.000000001", "9999999999999999",
                           "9007199254740992", "9007199254740993", "-900719925474099.3", ".000000000000001",
                           "1234567890.12345", "   -2147483648", "2147483647", "2147483648", "-2147483649",
                           "0000000000000000000012", "12345678901234567", "1.23456789012345678",
                           "               1", "              -.", "  123456789012 4", "1234567.89E2"};
    for (std::string_view text : texts) {
        for (std::size_t width = 1; width <= text.size(); ++width) expect_same_conversions(text.substr(0, width));
        // And its ends, as a field that starts later in the line.
        for (std::size_t from = 1; from < text.size(); ++from) expect_same_conversions(text.substr(from));
    }
}

// Plain fields of 5 to 16 characters, too many to try every one: random
// ones, each with its blanks, sign, digits and point drawn apart, many of
// them with 15 or 16 digits, where 2^53 is passed.
TEST(FieldConversionShortcut, GivesWhatTheGeneralConversionGivesForLongFields) {
    std::mt19937_64 random(17);
    std::size_t plain = 0;
    for (int i = 0; i < 200000; ++i) {
        const std::size_t width = 5 + random() % 12;
        const std::size_t blanks = random() % 3 == 0 ? random() % width : 0;
        std::string text(blanks, ' ');
        if (text.size() < width && random() % 3 == 0) text += random() % 2 ? '-' : '+';
        const std::size_t point =
            random() % 4 == 0 || text.size() == width ? width : text.size() + random() % (width - text.size());
        while (text.size() < width) text += text.size() == point ? '.' : static_cast<char>('0' + random() % 10);
        if (random() % 50 == 0) text[random() % width] = " +-.eE"[random() % 6];
        plain_number n;
        char field[plain_read_bytes] = {};
        std::memcpy(field, text.data(), text.size());
        plain += read_plain_number(field, text.size(), n);
        expect_same_conversions(text);
        if (HasFailure()) break;
    }
    EXPECT_GT(plain, 150000u);
}

}  // namespace
}  // namespace tavirconv
