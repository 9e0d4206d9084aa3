#include "catalogue/star_reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "catalogue/line_store.h"
#include "catalogue_lines.h"
#include "database/star_database.h"
#include "recording_front_end.h"

namespace tavirconv {
namespace {

using testing::star_fields;

TEST(SpectralCode, LettersAndSecondCharacters) {
    const struct {
        const char* type;
        std::uint8_t code;
        bool unknown;
    } cases[] = {
        {"A0", 0x20, false}, {"G2", 0x42, false}, {"K5", 0x55, false}, {"B9", 0x19, false},
        {"  ", 0xFF, false}, {"M ", 0x6F, false}, {"B+", 0x1E, false}, {"+ ", 0xEF, false},
        {"CE", 0xAD, false}, {"AD", 0x2F, false}, {"a0", 0xF0, true},  {"x5", 0xF5, true},
        {"D0", 0xF0, true},  {"OA", 0x0A, false}, {"PB", 0xCB, false}, {"WC", 0xBC, false},
        {"Rz", 0x7F, false}, {"N1", 0x81, false}, {"S2", 0x92, false}, {"F3", 0x33, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        spectral_lookup s = spectral_code(c.type);
        EXPECT_EQ(s.class_code, c.code);
        EXPECT_EQ(s.letter_unknown, c.unknown);
        if (c.unknown) {
            EXPECT_EQ(s.letter, c.type[0]);
        }
    }
    EXPECT_EQ(unknown_letter_diagnostic('a'), "not found first spectrum letter:a\r\n");
    // A line cut after the letter: the missing second character counts as unknown.
    EXPECT_EQ(spectral_code("G").class_code, 0x4F);
}

catalogue_star read_one(const std::string& line, const catalogue_layout& layout, double epoch = 2000) {
    star_line_reading r = read_star_line(line, layout, epoch);
    EXPECT_EQ(r.fault, fp_fault::none);
    return r.star;
}

double degrees(double radians) { return radians / (std::numbers::pi / 180); }

TEST(ReadStarLine, MagnitudeTenthsRoundFromTheDoubleInExtendedPrecision) {
    const std::pair<const char*, int> cases[] = {
        {" 6.3", 63}, {"6.25", 62}, {"6.75", 68}, {"6.35", 63}, {"2.45", 25}, {"-1.5", -15}, {"99.9", 999},
    };
    for (const auto& [text, tenths] : cases) {
        star_fields f;
        f.magnitude = text;
        SCOPED_TRACE(text);
        EXPECT_EQ(read_one(testing::sao_line(f), sao_layout).magnitude_tenths, tenths);
        EXPECT_EQ(read_one(testing::ppm_line(f), ppm_layout).magnitude_tenths, tenths);
    }
}

TEST(ReadStarLine, PositionAndMotion) {
    star_fields f;
    f.ra_hours = "06"; f.ra_minutes = "00"; f.ra_seconds = "00.000";
    f.dec_sign = "-"; f.dec_degrees = "00"; f.dec_minutes = "30"; f.dec_seconds = "00.00";
    f.dec_motion = "1.0";
    f.ra_motion = "";
    for (const catalogue_layout* layout : {&sao_layout, &ppm_layout}) {
        const std::string line = layout == &sao_layout ? testing::sao_line(f) : testing::ppm_line(f);
        catalogue_star at2000 = read_one(line, *layout, 2000);
        EXPECT_DOUBLE_EQ(degrees(at2000.ra), 90.0);
        EXPECT_DOUBLE_EQ(degrees(at2000.dec), -0.5);
        EXPECT_EQ(at2000.catalogue_number, 12345);
        catalogue_star at2016 = read_one(line, *layout, 2016);
        EXPECT_EQ(at2016.ra, at2000.ra);  // a blank RA motion is no motion
        EXPECT_NEAR(degrees(at2016.dec) * 3600, -1800 + 16, 1e-9);
    }
    for (const char* sign : {"+", " "}) {
        f.dec_sign = sign;
        EXPECT_DOUBLE_EQ(degrees(read_one(testing::sao_line(f), sao_layout).dec), 0.5);
    }
}

TEST(ReadStarLine, ExtendedPrecisionArithmetic) {
    // The position carried to the epoch exactly as the extended-precision
    // steps give it.
    star_fields f;  // 12h34m56.789s, -45 12 34.56, motions -0.0012 s/yr and -0.012 "/yr
    catalogue_star s = read_one(testing::sao_line(f), sao_layout, 2016.5);
    const long double ra_deg = static_cast<double>(((34.0L / 60 + 12) + 56.789L / 3600) * 360 / 24);
    const long double dec_deg = static_cast<double>(-((45.0L + 12.0L / 60) + 34.56 / 3600.0L));
    const double ra_motion = static_cast<double>(static_cast<long double>(-0.0012) * 15 * 1000);
    const double dec_motion = static_cast<double>(static_cast<long double>(-0.012) * 1000);
    const long double years = 2016.5L - 2000;
    EXPECT_EQ(s.dec, static_cast<double>((dec_deg + (years * dec_motion) / 3600000) * radians_per_degree));
    EXPECT_EQ(s.ra, static_cast<double>((ra_deg + (years * ra_motion) / 3600000) * radians_per_degree));
}

TEST(ReadStarLine, MalformedFieldsRejectTheStarButNotTheRaMotion) {
    struct edit {
        const char* what;
        void (*apply)(star_fields&);
        bool rejected;
    } edits[] = {
        {"blank Dec motion", [](star_fields& f) { f.dec_motion = ""; }, true},
        {"blank magnitude", [](star_fields& f) { f.magnitude = ""; }, true},
        {"blank RA seconds", [](star_fields& f) { f.ra_seconds = ""; }, true},
        {"number with a point", [](star_fields& f) { f.number = "123.4"; }, true},
        {"number with a trailing blank", [](star_fields& f) { f.number = "1234 "; }, true},
        {"blank RA motion", [](star_fields& f) { f.ra_motion = ""; }, false},
        {"malformed RA motion", [](star_fields& f) { f.ra_motion = "-.0012 "; }, false},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.what);
        star_fields f;
        e.apply(f);
        for (const catalogue_layout* layout : {&sao_layout, &ppm_layout}) {
            const std::string line = layout == &sao_layout ? testing::sao_line(f) : testing::ppm_line(f);
            catalogue_star s = read_one(line, *layout, 2016);
            EXPECT_EQ(s.magnitude_tenths == conversion_failed, e.rejected);
        }
    }
    // A malformed RA motion counts as none: the RA stays where the catalogue has it.
    star_fields still, bad;
    still.ra_motion = "";
    bad.ra_motion = "-.0012 ";
    EXPECT_EQ(read_one(testing::sao_line(bad), sao_layout, 2016).ra,
              read_one(testing::sao_line(still), sao_layout, 2016).ra);
}

TEST(ReadStarLine, StarLineTestsAndShortLines) {
    star_fields f;
    std::string sao = testing::sao_line(f, 89);
    EXPECT_TRUE(sao_layout.is_star_line(sao));
    for (char c : {'\t', 'x', '7'}) {
        std::string other = sao;
        other[7] = c;
        EXPECT_FALSE(sao_layout.is_star_line(other));
    }
    EXPECT_FALSE(sao_layout.is_star_line("1234567"));
    // 84 characters lose the arcseconds; 86 read them from columns 85-86.
    EXPECT_EQ(read_one(sao.substr(0, 84), sao_layout).magnitude_tenths, conversion_failed);
    std::string eighty_six = sao.substr(0, 84) + "12";
    catalogue_star s = read_one(eighty_six, sao_layout);
    EXPECT_NE(s.magnitude_tenths, conversion_failed);
    EXPECT_NEAR(std::fabs(degrees(s.dec)) * 3600, (45 * 60 + 12) * 60 + 12, 1e-6);

    std::string ppm = testing::ppm_line(f, 65);
    EXPECT_TRUE(ppm_layout.is_star_line(ppm));
    EXPECT_FALSE(ppm_layout.is_star_line(ppm.substr(0, 64)));
    std::string longer = ppm + "XXXXXXXX";
    longer[7] = 'Q';  // column 8 means nothing to the PPM layout
    catalogue_star a = read_one(ppm, ppm_layout, 2016), b = read_one(longer, ppm_layout, 2016);
    EXPECT_EQ(a.ra, b.ra);
    EXPECT_EQ(a.dec, b.dec);
}

TEST(ReadStarLine, ArithmeticErrors) {
    star_fields f;
    f.magnitude = "9E99";  // ten times it is beyond the 64-bit integers
    star_line_reading r = read_star_line(testing::sao_line(f), sao_layout, 2016);
    EXPECT_EQ(r.fault, fp_fault::invalid_operation);
    EXPECT_FALSE(r.fault_after_class);

    star_fields g;
    g.dec_motion = "9E306";  // a thousand times it is beyond the doubles
    r = read_star_line(testing::sao_line(g), sao_layout, 2016);
    EXPECT_EQ(r.fault, fp_fault::overflow);
    EXPECT_FALSE(r.fault_after_class);

    star_fields h;
    h.spectral = "x1";
    h.dec_motion = "9E300";
    r = read_star_line(testing::sao_line(h), sao_layout, 1e300);  // carried beyond the doubles
    EXPECT_EQ(r.fault, fp_fault::overflow);
    EXPECT_TRUE(r.fault_after_class);
    EXPECT_TRUE(r.spectral.letter_unknown);
}

TEST(NextStar, ScansTheBandAndAdvancesTheCursor) {
    std::vector<std::string> lines;
    for (const char* mag : {" 6.0", " 6.1", " 6.2", " 6.1"}) {
        star_fields f;
        f.magnitude = mag;
        f.spectral = "x1";
        lines.push_back(testing::sao_line(f));
    }
    line_store store;
    store.assign(testing::catalogue_text(lines));
    testing::recording_front_end ops;
    reader_position pos{store, 44, 6.0, 0.1};
    catalogue_star s = next_sao_star(pos, 2000, ops);
    EXPECT_EQ(s.magnitude_tenths, 61);
    EXPECT_EQ(pos.line_cursor, 46);
    EXPECT_EQ(ops.diagnostics.size(), 2u);  // written for the line outside the band too
    s = next_sao_star(pos, 2000, ops);
    EXPECT_EQ(s.magnitude_tenths, 61);
    EXPECT_EQ(pos.line_cursor, 48);
    EXPECT_EQ(ops.diagnostics.size(), 4u);

    reader_position none{store, 44, 10.0, 1.0};
    EXPECT_EQ(next_sao_star(none, 2000, ops).magnitude_tenths, end_of_store);
    EXPECT_EQ(none.line_cursor, store.count());
}

TEST(NextStar, SaoFileReadByThePpmReaderStandsOrFallsByItsFields) {
    line_store store;
    store.assign(testing::catalogue_text({testing::sao_line(star_fields{})}));
    testing::recording_front_end ops;
    reader_position pos{store, 44, -2.0, 25.0};
    EXPECT_EQ(next_ppm_star(pos, 2000, ops).magnitude_tenths, end_of_store);
}

}  // namespace
}  // namespace tavirconv

namespace tavirconv {
namespace {

using testing::star_fields;

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// read_star_line against the general reading, and the records they give.
void expect_same_reading(const std::string& line, const catalogue_layout& layout, double epoch) {
    const star_line_reading fast = read_star_line(line, layout, epoch);
    const star_line_reading general = read_star_line_general(line, layout, epoch);
    SCOPED_TRACE("line \"" + line + "\" at epoch " + std::to_string(epoch));
    ASSERT_EQ(fast.fault, general.fault);
    ASSERT_EQ(fast.fault_after_class, general.fault_after_class);
    ASSERT_EQ(fast.failed_field, general.failed_field);
    ASSERT_EQ(fast.spectral.class_code, general.spectral.class_code);
    ASSERT_EQ(fast.spectral.letter_unknown, general.spectral.letter_unknown);
    ASSERT_TRUE(same_bits(fast.star.ra, general.star.ra)) << fast.star.ra << " " << general.star.ra;
    ASSERT_TRUE(same_bits(fast.star.dec, general.star.dec)) << fast.star.dec << " " << general.star.dec;
    ASSERT_EQ(fast.star.magnitude_tenths, general.star.magnitude_tenths);
    ASSERT_EQ(fast.star.catalogue_number, general.star.catalogue_number);
    ASSERT_EQ(fast.star.class_code, general.star.class_code);
    if (fast.fault != fp_fault::none || fast.failed_field != nullptr) return;
    fp_fault fast_fault = fp_fault::none, general_fault = fp_fault::none;
    const star_record fast_record = encode_star(fast.star, fast_fault);
    const star_record general_record = encode_star_general(general.star, general_fault);
    ASSERT_EQ(fast_fault, general_fault);
    ASSERT_EQ(fast_record, general_record);
}

// Every text of `width` characters from the characters of plain fields.
std::vector<std::string> every_plain_text(std::size_t width) {
    static constexpr std::string_view alphabet = " +-.0123456789";
    std::vector<std::string> texts{""};
    for (std::size_t i = 0; i < width; ++i) {
        std::vector<std::string> longer;
        for (const std::string& t : texts)
            for (char c : alphabet) longer.push_back(t + c);
        texts = std::move(longer);
    }
    return texts;
}

// The shortcuts of the plain reading (tables for sixtieths, exact products
// for motions and magnitudes, double products for the record's codes) over
// the whole of every two-character field and every magnitude field, on both
// layouts, at epochs with and without motion, one that overflows, and at
// the line lengths where the plain reading starts.
TEST(ReadStarLine, PlainLinesReadAsTheGeneralReadingReadsThem) {
    const double epochs[] = {2016, 2000, 1900.25, 1e300};
    for (const catalogue_layout* layout : {&sao_layout, &ppm_layout}) {
        SCOPED_TRACE(layout == &sao_layout ? "SAO" : "PPM");
        // Whole 16-byte blocks up to the last field's column and the eight
        // bytes read there.
        const std::size_t plain_length = layout == &sao_layout ? 96 : 80;
        const auto line = [&](const star_fields& f) { return testing::catalogue_line(*layout, f, 120); };
        for (double epoch : epochs) {
            for (const std::string& text : every_plain_text(2)) {
                for (std::string star_fields::*field : {&star_fields::ra_hours, &star_fields::ra_minutes,
                                                        &star_fields::dec_degrees, &star_fields::dec_minutes}) {
                    star_fields f;
                    f.*field = text;
                    ASSERT_NO_FATAL_FAILURE(expect_same_reading(line(f), *layout, epoch));
                }
            }
        }
        for (const std::string& text : every_plain_text(4)) {
            star_fields f;
            f.magnitude = text;
            ASSERT_NO_FATAL_FAILURE(expect_same_reading(line(f), *layout, 2016));
        }
        const char* seconds[] = {"56.789", "00.000", "59.999", "-0.001", "  .5  ", "9999.9", "-99999", "1.2.3 ", "1E1   "};
        const char* motions[] = {"-0.0012", "+0.0000", "-.00001", "9999999", "-999999", "  -0.  ", "       ", " 0.0 0 "};
        const char* signs[] = {"-", "+", " ", "x"};
        for (const char* s : seconds) {
            for (const char* m : motions) {
                for (const char* sign : signs) {
                    star_fields f;
                    f.ra_seconds = s;
                    f.dec_seconds = std::string(s).substr(1);
                    f.ra_motion = m;
                    f.dec_motion = std::string(m).substr(1);
                    f.dec_sign = sign;
                    f.number = std::string(m).substr(0, 6);
                    for (double epoch : epochs) ASSERT_NO_FATAL_FAILURE(expect_same_reading(line(f), *layout, epoch));
                    for (std::size_t length : {std::size_t{89}, plain_length - 1, plain_length})
                        ASSERT_NO_FATAL_FAILURE(expect_same_reading(testing::catalogue_line(*layout, f, length), *layout, 2016));
                }
            }
        }
    }
}

// Random lines of plain fields whose points stand where catalogues have
// them, two bytes into every decimal field, with random blanks, signs and
// digits around them; now and then a stray character, a second point or a
// point elsewhere. Such lines take the reading's quickest way, which must
// still give what the general reading gives.
TEST(ReadStarLine, LinesWithPointsWhereCataloguesHaveThemReadAsTheGeneralReadingReadsThem) {
    std::mt19937_64 random(29);
    const auto pick = [&](std::string_view from) { return from[random() % from.size()]; };
    // Leading blanks, perhaps a sign, then digits; a point at `point` when
    // that is below the width.
    const auto field = [&](std::size_t width, std::size_t point) {
        std::string t(width, ' ');
        const std::size_t blanks = random() % 4 == 0 ? random() % (width + 1) : 0;
        for (std::size_t i = blanks; i < width; ++i) t[i] = pick("0123456789");
        if (blanks > 0 && random() % 2 == 0) t[blanks - 1] = pick("+-");
        else if (blanks == 0 && random() % 3 == 0) t[0] = pick("+-");
        if (point < width) t[point] = '.';
        if (random() % 50 == 0) t[random() % width] = pick(" +-.eE/9");
        return t;
    };
    for (const catalogue_layout* layout : {&sao_layout, &ppm_layout}) {
        SCOPED_TRACE(layout == &sao_layout ? "SAO" : "PPM");
        for (int i = 0; i < 100'000; ++i) {
            star_fields f;
            f.number = field(layout->catalogue_number.width, 99);
            f.ra_motion = field(layout->ra_motion.width, 2);
            f.dec_motion = field(layout->dec_motion.width, 2);
            f.magnitude = field(layout->magnitude.width, 2);
            f.ra_hours = field(layout->ra_hours.width, 99);
            f.ra_minutes = field(layout->ra_minutes.width, 99);
            f.ra_seconds = field(layout->ra_seconds.width, 2);
            f.dec_sign = std::string(1, pick("+- "));
            f.dec_degrees = field(layout->dec_degrees.width, 99);
            f.dec_minutes = field(layout->dec_minutes.width, 99);
            f.dec_seconds = field(layout->dec_seconds.width, 2);
            const double epoch = i % 7 == 0 ? 1e300 : 2016;
            ASSERT_NO_FATAL_FAILURE(expect_same_reading(testing::catalogue_line(*layout, f, 120), *layout, epoch));
        }
    }
}

}  // namespace
}  // namespace tavirconv
