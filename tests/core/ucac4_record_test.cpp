// UCAC4 zone records decoded into stars; the fastest motions from u4hpm.dat;
// the class from a colour, at every class boundary.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "catalogue/colour_class.h"
#include "catalogue/ucac4_record.h"
#include "catalogue_records.h"

namespace tavirconv {
namespace {

using testing::ucac4_fields;
using testing::ucac4_record;

constexpr double degree = 0.017453292519943295;
constexpr double tolerance = 1e-12;

record_reading read(const ucac4_fields& f, const ucac4_fast_motions* fast = nullptr, double epoch = 2016) {
    const std::string r = ucac4_record(f);
    return read_ucac4_record(reinterpret_cast<const unsigned char*>(r.data()), 42, fast, epoch);
}

void expect_position(const catalogue_star& s, double ra, double dec, double pm_ra, double pm_dec, double years) {
    EXPECT_NEAR(s.dec, (dec + years * pm_dec / 3.6e6) * degree, tolerance);
    EXPECT_NEAR(s.ra, (ra + years * pm_ra / std::cos(dec * degree) / 3.6e6) * degree, tolerance);
}

TEST(Ucac4Record, RecordIsCarriedFromJ2000WithApassVAndItsColour) {
    const record_reading r = read({});
    ASSERT_EQ(r.reading.failed_field, nullptr);
    EXPECT_FALSE(r.noted);
    EXPECT_EQ(r.reading.star.catalogue_number, 42);
    EXPECT_EQ(r.reading.star.magnitude_tenths, 125);
    EXPECT_EQ(r.reading.star.class_code, 0x3F);  // APASS B - V 0.500
    expect_position(r.reading.star, 10, 20, 100, -50, 16);
}

TEST(Ucac4Record, MagnitudeFromApassVElseTheFitModelElseTheAperture) {
    struct magnitude_case {
        const char* name;
        std::int32_t apass_b, apass_v, magm, maga;
        int tenths;
        std::uint8_t class_code;
    };
    const magnitude_case cases[] = {
        {"no APASS V: magm, no colour", 13000, 20000, 12345, 12400, 123, 0xFF},
        {"nor magm: maga", 20000, 20000, 20000, 12400, 124, 0xFF},
        {"APASS V on a half rounds to even, down", 20000, 12450, 20000, 20000, 124, 0xFF},
        {"APASS V on a half rounds to even, up", 20000, 12350, 20000, 20000, 124, 0xFF},
        {"B - V exactly 0.30 is an F", 12800, 12500, 20000, 20000, 125, 0x3F},
        {"B - V exactly 1.40 is an M", 13900, 12500, 20000, 20000, 125, 0x6F},
        {"B - V exactly -0.31 is a B", 12190, 12500, 20000, 20000, 125, 0x1F},
    };
    for (const magnitude_case& c : cases) {
        SCOPED_TRACE(c.name);
        ucac4_fields f;
        f.apass_b = c.apass_b;
        f.apass_v = c.apass_v;
        f.magm = c.magm;
        f.maga = c.maga;
        const record_reading r = read(f);
        ASSERT_EQ(r.reading.failed_field, nullptr);
        EXPECT_EQ(r.reading.star.magnitude_tenths, c.tenths);
        EXPECT_EQ(r.reading.star.class_code, c.class_code);
    }
}

TEST(Ucac4Record, TheFastestMotionsComeFromTheTableOrNotAtAll) {
    ucac4_fields f;
    f.pm_ra = 32767;
    f.star = 200137;
    ucac4_fast_motions table;
    ASSERT_TRUE(table.parse("        rnm  zn    zrn    pmrc     pmd         RA        SPD  maga\n"
                            "          1 644 101666   41087   31413 1140226325  463469832 20000\n"
                            "     200137 137 116044  -37758    7655  782744223   98353832 20000\r\n"));
    EXPECT_EQ(table.size(), 2u);

    record_reading r = read(f, &table);
    ASSERT_EQ(r.reading.failed_field, nullptr);
    EXPECT_FALSE(r.noted);
    expect_position(r.reading.star, 10, 20, -3775.8, 765.5, 16);

    // Not in the table, or no table: the J2000 position, and counted.
    const ucac4_fast_motions* const tables[] = {&table, nullptr};
    for (const ucac4_fast_motions* t : tables) {
        f.star = t ? 7 : 200137;
        r = read(f, t);
        ASSERT_EQ(r.reading.failed_field, nullptr);
        EXPECT_TRUE(r.noted);
        expect_position(r.reading.star, 10, 20, 0, 0, 0);
    }
}

TEST(Ucac4Record, AStarAtThePoleMovesOnlyInDeclination) {
    ucac4_fields f;
    f.spd = 0;
    const record_reading r = read(f);
    ASSERT_EQ(r.reading.failed_field, nullptr);
    EXPECT_EQ(r.reading.fault, fp_fault::none);
    EXPECT_NEAR(r.reading.star.ra, 10 * degree, tolerance);
    EXPECT_NEAR(r.reading.star.dec, (-90 + 16 * -50 / 3.6e6) * degree, tolerance);
}

TEST(Ucac4Record, RejectedRecordsNameWhy) {
    struct reject_case {
        const char* name;
        ucac4_fields f;
        const char* field;
    };
    ucac4_fields no_magnitude;
    no_magnitude.apass_v = no_magnitude.magm = no_magnitude.maga = 20000;
    ucac4_fields ra_negative, ra_full_circle, spd_beyond;
    ra_negative.ra = -1;
    ra_full_circle.ra = 1296000000;
    spd_beyond.spd = 648000001;
    const reject_case cases[] = {
        {"no magnitude at all", no_magnitude, "magnitude"},
        {"RA below 0", ra_negative, "ra"},
        {"RA of a full circle", ra_full_circle, "ra"},
        {"beyond the north pole", spd_beyond, "spd"},
    };
    for (const reject_case& c : cases) {
        SCOPED_TRACE(c.name);
        const record_reading r = read(c.f);
        ASSERT_NE(r.reading.failed_field, nullptr);
        EXPECT_STREQ(r.reading.failed_field->name, c.field);
        EXPECT_EQ(r.reading.star.magnitude_tenths, conversion_failed);
    }
}

TEST(Ucac4Record, FastMotionTableRefusesAMalformedLine) {
    ucac4_fast_motions table;
    EXPECT_FALSE(table.parse("          1 644 101666   41087\n"));
    EXPECT_FALSE(table.parse("          1 644 101666   41087   3141x\n"));
    EXPECT_TRUE(table.parse(""));
    EXPECT_EQ(table.find(1), nullptr);
}

TEST(Ucac4Record, RecordTextIsHexadecimal) {
    const unsigned char bytes[] = {0x00, 0xff, 0x1a, 0x80};
    EXPECT_EQ(ucac4_record_text(bytes, 4), "00ff1a80");
    EXPECT_EQ(ucac4_record_text(bytes, 0), "");
}

TEST(ColourClass, EveryBoundaryFallsIntoTheRedderClass) {
    const std::pair<std::int64_t, std::uint8_t> cases[] = {
        {-100000, 0x0F}, {-31001, 0x0F}, {-31000, 0x1F}, {-2001, 0x1F}, {-2000, 0x2F}, {29999, 0x2F},
        {30000, 0x3F},   {57999, 0x3F},  {58000, 0x4F},  {80999, 0x4F}, {81000, 0x5F}, {139999, 0x5F},
        {140000, 0x6F},  {900000, 0x6F},
    };
    for (const auto& [b_minus_v, code] : cases) EXPECT_EQ(colour_class(b_minus_v), code) << b_minus_v;
}

TEST(ColourClass, DivisionRoundsHalvesToEven) {
    const std::int64_t cases[][3] = {{5, 10, 0},   {15, 10, 2},  {25, 10, 2},  {14, 10, 1},  {16, 10, 2},
                                     {-5, 10, 0},  {-15, 10, -2}, {-25, 10, -2}, {-14, 10, -1}, {-16, 10, -2},
                                     {20000, 100, 200}};
    for (const auto& c : cases) EXPECT_EQ(divide_rounding_half_even(c[0], c[1]), c[2]) << c[0] << "/" << c[1];
}

}  // namespace
}  // namespace tavirconv
