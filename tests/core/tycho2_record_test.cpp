// Tycho-2 records read into stars: every rule of the main catalogue and the
// supplements, and the records that are rejected.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "catalogue/tycho2_record.h"
#include "catalogue_records.h"

namespace tavirconv {
namespace {

using testing::tycho2_main_fields;
using testing::tycho2_main_line;
using testing::tycho2_supplement_fields;
using testing::tycho2_supplement_line;

constexpr double degree = 0.017453292519943295;
constexpr double tolerance = 1e-12;  // radians, far below a record's resolution

// The position moved as the catalogue's description says, in plain double
// arithmetic: an independent reckoning of what the reader should give.
void expect_position(const catalogue_star& s, double ra, double dec, double pm_ra, double pm_dec, double years) {
    EXPECT_NEAR(s.dec, (dec + years * pm_dec / 3.6e6) * degree, tolerance);
    EXPECT_NEAR(s.ra, (ra + years * pm_ra / std::cos(dec * degree) / 3.6e6) * degree, tolerance);
}

TEST(Tycho2Record, MainRecordIsCarriedFromJ2000WithVAndClassFromBothMagnitudes) {
    const star_line_reading r = read_tycho2_record(tycho2_main_line({}), 7, 2016);
    ASSERT_EQ(r.failed_field, nullptr);
    EXPECT_EQ(r.fault, fp_fault::none);
    EXPECT_FALSE(r.spectral.letter_unknown);
    EXPECT_EQ(r.star.catalogue_number, 7);
    // V = 8.000 - 0.090 x 0.500 = 7.955; B - V = 0.850 x 0.500 = 0.425, an F.
    EXPECT_EQ(r.star.magnitude_tenths, 80);
    EXPECT_EQ(r.star.class_code, 0x3F);
    expect_position(r.star, 10, 20, 100, -50, 16);
}

TEST(Tycho2Record, MagnitudesTakeWhatIsGiven) {
    struct magnitude_case {
        const char* name;
        std::string bt, vt;
        int tenths;
        std::uint8_t class_code;
    };
    const magnitude_case cases[] = {
        {"blank BT: VT, no colour", "", "8.050", 80, 0xFF},  // 80.5 rounds to the even 80
        {"blank BT, the next half", "", "8.150", 82, 0xFF},  // 81.5 rounds to 82
        {"blank VT: BT", "9.349", "", 93, 0xFF},
        {"both: V lies below VT for a red star", "11.000", "9.000", 88, 0x6F},  // 9 - 0.18; B - V 1.70, an M
        {"both: blue", "7.700", "8.000", 80, 0x1F},  // 8.027; B - V -0.255, a B
        {"V 9.55 rounds to the even 96", "15.000", "10.000", 96, 0x6F},
        {"V 10.45 rounds to the even 104", "5.000", "10.000", 104, 0x0F},
    };
    for (const magnitude_case& c : cases) {
        SCOPED_TRACE(c.name);
        tycho2_main_fields f;
        f.bt = c.bt;
        f.vt = c.vt;
        const star_line_reading r = read_tycho2_record(tycho2_main_line(f), 1, 2000);
        ASSERT_EQ(r.failed_field, nullptr);
        EXPECT_EQ(r.star.magnitude_tenths, c.tenths);
        EXPECT_EQ(r.star.class_code, c.class_code);
    }
}

TEST(Tycho2Record, XRecordStandsAtItsObservedPositionWithoutMotion) {
    tycho2_main_fields f;
    f.pflag = 'X';
    f.mean_ra = f.mean_dec = f.pm_ra = f.pm_dec = "";
    f.ra = "123.45678900";
    f.dec = "-67.89012300";
    const star_line_reading r = read_tycho2_record(tycho2_main_line(f), 1, 2016);
    ASSERT_EQ(r.failed_field, nullptr);
    expect_position(r.star, 123.456789, -67.890123, 0, 0, 0);
}

TEST(Tycho2Record, SupplementsAreCarriedFromJ1991AndHTakesHp) {
    tycho2_supplement_fields f;
    f.mflag = 'H';
    f.bt = "";
    f.vt = "2.345";  // Hp
    star_line_reading r = read_tycho2_record(tycho2_supplement_line(f), 3, 2016);
    ASSERT_EQ(r.failed_field, nullptr);
    EXPECT_EQ(r.star.magnitude_tenths, 23);
    EXPECT_EQ(r.star.class_code, 0xFF);
    expect_position(r.star, 30, -40, 10, 20, 24.75);

    // A Tycho-1 star has no motion; both magnitudes give the colour.
    f = {};
    f.flag = 'T';
    f.pm_ra = f.pm_dec = "";
    r = read_tycho2_record(tycho2_supplement_line(f), 4, 2016);
    ASSERT_EQ(r.failed_field, nullptr);
    EXPECT_EQ(r.star.magnitude_tenths, 49);  // 5.000 - 0.090 x 0.600 = 4.946
    EXPECT_EQ(r.star.class_code, 0x3F);      // B - V 0.850 x 0.600 = 0.510, an F
    expect_position(r.star, 30, -40, 0, 0, 0);
}

TEST(Tycho2Record, AShortSupplementRecordEndingAtItsLastSeparatorIsWhole) {
    const std::string line = tycho2_supplement_line({}).substr(0, tycho2_supplement_shortest);
    EXPECT_EQ(tycho2_kind_of(line), tycho2_kind::supplement);
    EXPECT_EQ(read_tycho2_record(line, 1, 2016).failed_field, nullptr);
}

TEST(Tycho2Record, NearAndAtThePole) {
    tycho2_main_fields f;
    f.mean_dec = "89.99999000";
    f.pm_ra = "1000.0";
    star_line_reading r = read_tycho2_record(tycho2_main_line(f), 1, 2016);
    ASSERT_EQ(r.failed_field, nullptr);
    EXPECT_EQ(r.fault, fp_fault::none);
    // A motion of one arcsecond a year takes the star round the pole.
    EXPECT_GT(r.star.ra, 100.0);
    EXPECT_TRUE(std::isfinite(r.star.ra));

    f.mean_dec = "-90.00000000";
    r = read_tycho2_record(tycho2_main_line(f), 1, 2016);
    ASSERT_EQ(r.failed_field, nullptr);
    EXPECT_EQ(r.fault, fp_fault::none);
    EXPECT_NEAR(r.star.ra, 10 * degree, tolerance);
}

TEST(Tycho2Record, RejectedRecordsNameWhy) {
    struct reject_case {
        const char* name;
        std::string line;
        const char* field;
    };
    const std::string whole = tycho2_main_line({});
    std::string no_bar = whole;
    no_bar[40] = ' ';
    const auto with = [](auto change) {
        tycho2_main_fields f;
        change(f);
        return tycho2_main_line(f);
    };
    const reject_case cases[] = {
        {"torn: one byte short", whole.substr(0, 205), "record_length"},
        {"one byte long", whole + " ", "record_length"},
        {"between the two lengths", whole.substr(0, 150), "record_length"},
        {"a main record cut to a supplement's length", whole.substr(0, 120), "separators"},
        {"empty", "", "record_length"},
        {"a separator missing", no_bar, "separators"},
        {"no magnitude", with([](tycho2_main_fields& f) { f.bt = f.vt = ""; }), "magnitude"},
        {"a malformed BT", with([](tycho2_main_fields& f) { f.bt = "8.5x0"; }), "bt_mag"},
        {"a magnitude in the exponent form", with([](tycho2_main_fields& f) { f.vt = "9e99"; }), "vt_mag"},
        {"no mean position", with([](tycho2_main_fields& f) { f.mean_ra = ""; }), "mean_ra_deg"},
        {"a declination off the sky", with([](tycho2_main_fields& f) { f.mean_dec = "95.00000000"; }), "mean_dec_deg"},
        {"a motion no catalogue has", with([](tycho2_main_fields& f) { f.pm_ra = "9e99"; }), "pm_ra"},
        {"an X record without its observed position", with([](tycho2_main_fields& f) { f.pflag = 'X'; f.dec = ""; }),
         "dec_deg"},
    };
    for (const reject_case& c : cases) {
        SCOPED_TRACE(c.name);
        const star_line_reading r = read_tycho2_record(c.line, 1, 2016);
        ASSERT_NE(r.failed_field, nullptr);
        EXPECT_STREQ(r.failed_field->name, c.field);
        EXPECT_EQ(r.star.magnitude_tenths, conversion_failed);
        EXPECT_EQ(r.fault, fp_fault::none);
    }
}

TEST(Tycho2Record, KindsByLengthAndSeparators) {
    EXPECT_EQ(tycho2_kind_of(tycho2_main_line({})), tycho2_kind::main);
    EXPECT_EQ(tycho2_kind_of(tycho2_supplement_line({})), tycho2_kind::supplement);
    EXPECT_EQ(tycho2_kind_of(tycho2_main_line({}).substr(0, 205)), std::nullopt);
    EXPECT_EQ(tycho2_kind_of(std::string(206, ' ')), std::nullopt);
    EXPECT_EQ(tycho2_kind_of(std::string(122, '|')), tycho2_kind::supplement);  // the separators are all it asks
    EXPECT_EQ(tycho2_kind_of(tycho2_supplement_line({}).substr(0, 114)), std::nullopt);
}


// The shortcuts (fields read in place, magnitudes of up to three decimals
// taken as their digits, the separators 16 at a time) against the general
// reading, on random records of both kinds: numbers with every count of
// decimals and sign, at and beyond the ranges' ends, blank and malformed
// fields, the flags, and a damaged separator now and then.
TEST(Tycho2Record, ShortcutsGiveWhatTheGeneralReadingGives) {
    std::mt19937_64 random(15);
    const auto number = [&](int whole_digits, int most_decimals) {
        switch (random() % 16) {
        case 0: return std::string();
        case 1: return std::string(" 1.5x").substr(random() % 2);
        case 2: return std::string("1E1");
        case 3: return std::string(random() % 2 ? "100.000" : "-100.001");
        default: break;
        }
        std::string t = random() % 3 == 0 ? "-" : "";
        const int whole = static_cast<int>(random() % (whole_digits + 1));
        for (int i = 0; i < whole; ++i) t += static_cast<char>('0' + random() % 10);
        const int decimals = static_cast<int>(random() % (most_decimals + 2)) - 1;  // -1: no point
        if (decimals >= 0) t += '.';
        for (int i = 0; i < decimals; ++i) t += static_cast<char>('0' + random() % 10);
        return t;
    };
    const char flags[] = " XHPT";
    int accepted = 0;
    for (int i = 0; i < 40000; ++i) {
        std::string line;
        if (random() % 4 != 0) {
            tycho2_main_fields f;
            f.pflag = flags[random() % 3];
            f.mean_ra = number(3, 9);
            f.mean_dec = number(2, 9);
            f.pm_ra = number(4, 2);
            f.pm_dec = number(4, 2);
            f.bt = number(2, 4);
            f.vt = number(2, 4);
            f.ra = number(3, 9);
            f.dec = number(2, 9);
            line = tycho2_main_line(f);
        } else {
            tycho2_supplement_fields f;
            f.ra = number(3, 9);
            f.dec = number(2, 9);
            f.pm_ra = number(4, 2);
            f.pm_dec = number(4, 2);
            f.mflag = flags[random() % 5];
            f.bt = number(2, 4);
            f.vt = number(2, 4);
            line = tycho2_supplement_line(f);
            if (random() % 8 == 0) line.resize(tycho2_supplement_shortest + random() % 8);
        }
        if (random() % 16 == 0) line[random() % line.size()] = random() % 2 ? '|' : ' ';
        const double epoch = random() % 2 ? 2000 : 1950.5 + static_cast<double>(random() % 1000) / 10;
        const star_line_reading fast = read_tycho2_record(line, i, epoch);
        const star_line_reading general = read_tycho2_record_general(line, i, epoch);
        ASSERT_TRUE(same_reading(fast, general)) << '"' << line << '"';
        accepted += fast.failed_field == nullptr;
    }
    EXPECT_GT(accepted, 2000);
}

}  // namespace
}  // namespace tavirconv
