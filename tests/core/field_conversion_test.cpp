#include "catalogue/field_conversion.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>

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
