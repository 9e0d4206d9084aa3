// The data centre's ReadMe read, and the files it describes read through it:
// every rule on small ReadMes written for the test, and the byte layouts of
// the Hipparcos catalogue (I/239), its new reduction (I/311) and the Bright
// Star Catalogue (V/50) with a few of their stars.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "catalogue/cds_readme.h"
#include "catalogue/cds_record.h"
#include "catalogue/colour_class.h"

namespace tavirconv {
namespace {

constexpr double degree = 0.017453292519943295;
constexpr double tolerance = 1e-12;  // radians, far below a record's resolution

// ---------------------------------------------------------------------------
// Building ReadMes and records.

struct row {
    std::size_t first, last;
    std::string format, unit, label, explanation;
};

// A table row as the ReadMes align it: "  1-  4  I4  ---  HR  ...", or
// "     84" for a single byte.
std::string table_row(const row& r) {
    char bytes[16];
    if (r.first == r.last) {
        std::snprintf(bytes, sizeof bytes, "%8zu", r.first);
    } else {
        std::snprintf(bytes, sizeof bytes, "%4zu-%3zu", r.first, r.last);
    }
    char text[256];
    std::snprintf(text, sizeof text, "%s  %-5s %-7s %-9s %s", bytes, r.format.c_str(), r.unit.c_str(),
                  r.label.c_str(), r.explanation.c_str());
    return text;
}

const std::string dashes(80, '-');
const std::string equals(80, '=');

// A whole ReadMe describing one file, `more` lines after each row given as
// continuation lines where a row's explanation holds "\n".
std::string readme(const std::string& designation, const std::string& file, const std::vector<row>& rows,
                   const std::string& notes = "") {
    std::string t = designation + "     A catalogue written for a test          (Tester, 2024)\n" + equals + "\n";
    t += "A catalogue written for a test\n\nFile Summary:\n" + dashes + "\n";
    t += " FileName    Lrecl    Records    Explanations\n" + dashes + "\n";
    t += "ReadMe          80          .    This file\n";
    t += file + std::string(file.size() < 16 ? 16 - file.size() : 1, ' ') + "64         10    The stars\n";
    t += dashes + "\n\nByte-by-byte Description of file: " + file + "\n" + dashes + "\n";
    t += "   Bytes Format Units   Label     Explanations\n" + dashes + "\n";
    for (const row& r : rows) {
        std::string line = table_row(r);
        std::size_t cut;
        while ((cut = line.find('\n')) != std::string::npos) {
            t += line.substr(0, cut) + "\n";
            line = std::string(36, ' ') + line.substr(cut + 1);
        }
        t += line + "\n";
    }
    t += dashes + "\n" + notes + equals + "\n(End)\n";
    return t;
}

// A record of `length` blanks with `text` right-aligned in bytes first-last.
struct put {
    std::size_t first, last;
    std::string text;
};
std::string record(std::size_t length, const std::vector<put>& fields) {
    std::string line(length, ' ');
    for (const put& f : fields) {
        const std::size_t width = f.last - f.first + 1;
        const std::string t = f.text.size() < width ? std::string(width - f.text.size(), ' ') + f.text : f.text;
        line.replace(f.first - 1, width, t.substr(0, width));
    }
    return line;
}

cds_readme parsed(const std::string& text) {
    cds_readme r;
    std::string error;
    EXPECT_TRUE(parse_cds_readme(text, r, error)) << error;
    return r;
}

cds_layout layout_of(const cds_readme& r, std::optional<double> epoch = std::nullopt) {
    EXPECT_FALSE(r.descriptions.empty());
    std::string error;
    std::optional<cds_layout> l = make_cds_layout(r, r.descriptions.at(0), epoch, error);
    EXPECT_TRUE(l.has_value()) << error;
    return l ? *l : cds_layout{};
}

std::string refusal(const std::string& text, std::optional<double> epoch = std::nullopt) {
    const cds_readme r = parsed(text);
    std::string error;
    EXPECT_FALSE(make_cds_layout(r, r.descriptions.at(0), epoch, error).has_value());
    return error;
}

// A short star file: degrees, motions in mas a year, V and B - V.
const row ra_degrees{1, 10, "F10.6", "deg", "RAdeg", "Right ascension (ICRS), Epoch=J2000"};
const row dec_degrees{12, 21, "F10.6", "deg", "DEdeg", "Declination (ICRS), Epoch=J2000"};
const row pm_ra_mas{23, 30, "F8.2", "mas/yr", "pmRA", "? Proper motion in RA * cos(DE)"};
const row pm_dec_mas{32, 39, "F8.2", "mas/yr", "pmDE", "? Proper motion in DE"};
const row v_magnitude{41, 45, "F5.2", "mag", "Vmag", "? Magnitude V"};
const row colour_index{47, 52, "F6.3", "mag", "B-V", "? Colour index"};

std::string simple_line(const std::string& ra, const std::string& dec, const std::string& pm_ra,
                        const std::string& pm_dec, const std::string& v, const std::string& bv = "") {
    return record(52, {{1, 10, ra}, {12, 21, dec}, {23, 30, pm_ra}, {32, 39, pm_dec}, {41, 45, v}, {47, 52, bv}});
}

// The position moved linearly in RA and Dec, the RA motion on the sky:
// reckoned here in plain double arithmetic, apart from the reader's own.
void expect_carried(const catalogue_star& s, double ra, double dec, double pm_ra_sky, double pm_dec, double years) {
    EXPECT_NEAR(s.dec, (dec + years * pm_dec / 3.6e6) * degree, tolerance);
    EXPECT_NEAR(s.ra, (ra + years * pm_ra_sky / std::cos(dec * degree) / 3.6e6) * degree, tolerance);
}

// The great-circle distance between two positions, arcseconds.
double separation_arcsec(double ra1, double dec1, double ra2, double dec2) {
    const double h = std::pow(std::sin((dec2 - dec1) / 2), 2) +
                     std::cos(dec1) * std::cos(dec2) * std::pow(std::sin((ra2 - ra1) / 2), 2);
    return 2 * std::asin(std::sqrt(h)) / degree * 3600;
}

// ---------------------------------------------------------------------------
// The ReadMe.

TEST(CdsReadme, ParsesRowsOfBothByteFormsSymbolsContinuationsAndNotes) {
    const std::string text =
        "J/X/1    Stars of a test (Tester+, 2024)\n" + equals +
        "\nFile Summary:\n" + dashes + "\n FileName  Lrecl  Records  Explanations\n" + dashes +
        "\nReadMe       80        .  This file\nnorth.dat    60      100  Northern stars\n"
        "south.dat    60       80 *Southern stars, whose explanation\n"
        "                          runs over two lines\n" +
        dashes +
        "\n\nByte-by-byte Description of file: north.dat south.dat\n" + dashes +
        "\n   Bytes Format Units   Label     Explanations\n" + dashes +
        "\n   1-  4  I4     ---     HR        [1/9110]+ Harvard Revised Number\n"
        "                                    = Bright Star Number\n"
        "       6  A1     ---   m_HR       [AB] Component\n"
        "   8- 12  F5.2   mag     Vmag      ?=99.99 Visual magnitude (1)\n"
        "      14  I1     ---     VarFlag  *[1,3]? Coarse variability flag\n"
        "  16- 24  E9.3   mag     B-V      *?Colour\n"
        "  26- 93 17F4.1  ---     UW        Weights\n" +
        dashes +
        "\nNote on VarFlag, B-V: the values\n     run over two lines.\n\nNote (1): from the ground,\n"
        "     epoch 1991.5\n" +
        dashes + "\n\nGlobal Notes:\nNote (G1): a global note\n" + equals + "\n";
    const cds_readme r = parsed(text);
    EXPECT_EQ(r.designation, "J/X/1");
    ASSERT_EQ(r.descriptions.size(), 1u);
    const cds_file_description& d = r.descriptions[0];
    EXPECT_EQ(d.names, (std::vector<std::string>{"north.dat", "south.dat"}));

    struct expected_column {
        std::size_t first, last;
        const char *format, *unit, *label, *explanation;
        bool optional;
        const char* null_value;
    };
    const expected_column expected[] = {
        {1, 4, "I4", "---", "HR", "[1/9110]+ Harvard Revised Number = Bright Star Number", false, ""},
        {6, 6, "A1", "---", "m_HR", "[AB] Component", false, ""},
        {8, 12, "F5.2", "mag", "Vmag", "?=99.99 Visual magnitude (1)", true, "99.99"},
        {14, 14, "I1", "---", "VarFlag", "*[1,3]? Coarse variability flag", true, ""},
        {16, 24, "E9.3", "mag", "B-V", "*?Colour", true, ""},
        {26, 93, "17F4.1", "---", "UW", "Weights", false, ""},
    };
    ASSERT_EQ(d.columns.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const expected_column& e = expected[i];
        const cds_column& c = d.columns[i];
        SCOPED_TRACE(e.label);
        EXPECT_EQ(c.first_byte, e.first);
        EXPECT_EQ(c.last_byte, e.last);
        EXPECT_EQ(c.format, e.format);
        EXPECT_EQ(c.unit, e.unit);
        EXPECT_EQ(c.label, e.label);
        EXPECT_EQ(c.explanation, e.explanation);
        EXPECT_EQ(c.optional, e.optional);
        EXPECT_EQ(c.null_value, e.null_value);
    }
    EXPECT_FALSE(d.columns[5].single_number());
    EXPECT_EQ(d.columns[5].format_letter(), 'F');

    ASSERT_EQ(d.notes.size(), 2u);
    EXPECT_EQ(d.notes[0].keys, (std::vector<std::string>{"VarFlag", "B-V"}));
    EXPECT_EQ(d.notes[0].text, "the values run over two lines.");
    EXPECT_EQ(d.notes[1].keys, (std::vector<std::string>{"(1)"}));
    EXPECT_EQ(d.notes[1].text, "from the ground, epoch 1991.5");
    ASSERT_EQ(r.global_notes.size(), 1u);
    EXPECT_EQ(r.global_notes[0].keys, (std::vector<std::string>{"(G1)"}));
}

TEST(CdsReadme, TextWithoutADescriptionIsNoReadMe) {
    for (const std::string& text : {std::string(), std::string("I/1  Title\nFile Summary:\nx.dat 80 10 Stars\n"),
                                   "I/1  Title\nByte-by-byte Description of file: x.dat\n" + dashes + "\n"}) {
        cds_readme r;
        std::string error;
        EXPECT_FALSE(parse_cds_readme(text, r, error));
        EXPECT_NE(error.find("Byte-by-byte Description of file:"), std::string::npos) << error;
    }
}

TEST(CdsReadme, DescribesFilesByNameGzipWildcardAndNumberedPart) {
    const std::string text = "I/259  Tycho-2\nByte-by-byte Description of file: tyc2.dat suppl_*.dat\n" +
                             table_row({1, 4, "I4", "---", "TYC1", "Region"}) +
                             "\n\nByte-by-byte Description of file: index.dat.gz\n" +
                             table_row({1, 7, "I7", "---", "rec", "Record"}) +
                             // A heading without its colon, and a short one.
                             "\n\nByte-by-byte Description of files extra.dat\n" +
                             table_row({1, 7, "I7", "---", "rec", "Record"}) + "\n\nByte-by-byte Description\n";
    const cds_readme r = parsed(text);
    ASSERT_EQ(r.descriptions.size(), 4u);
    EXPECT_EQ(r.descriptions[2].names, std::vector<std::string>{"extra.dat"});
    EXPECT_TRUE(r.descriptions[3].names.empty());
    const struct {
        const char* name;
        const cds_file_description* expected;
    } cases[] = {
        {"tyc2.dat", &r.descriptions[0]},    {"tyc2.dat.gz", &r.descriptions[0]},
        {"TYC2.DAT", &r.descriptions[0]},    {"tyc2.dat.07", &r.descriptions[0]},
        {"tyc2.dat.07.gz", &r.descriptions[0]}, {"suppl_1.dat", &r.descriptions[0]},
        {"suppl_2.dat.gz", &r.descriptions[0]}, {"index.dat", &r.descriptions[1]},
        {"index.dat.gz", &r.descriptions[1]}, {"tyc2.dat.x7", nullptr},
        {"tyc2.da", nullptr},                {"suppl.dat", nullptr},
        {"extra.dat", &r.descriptions[2]},   {"ReadMe", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(describe_file(r, c.name), c.expected) << c.name;
}

TEST(CdsReadme, LayoutCataloguesAreKnownByTheDesignationOnTheFirstLine) {
    const std::vector<row> rows = {ra_degrees, dec_degrees, v_magnitude};
    for (const char* designation : {"I/131A", "I/146", "I/193", "I/206", "I/208"})
        EXPECT_TRUE(is_layout_catalogue(parsed(readme(designation, "cat.dat", rows)))) << designation;
    for (const char* designation : {"I/239", "V/50", "I/131", "I/1460", "J/A+A/1/146"})
        EXPECT_FALSE(is_layout_catalogue(parsed(readme(designation, "cat.dat", rows)))) << designation;
}

TEST(CdsReadme, EpochWordings) {
    const struct {
        const char* text;
        double epoch;
    } cases[] = {
        {"alpha, degrees (ICRS, Epoch=J1991.25)", 1991.25},
        {"Right Ascension in ICRS, Ep=1991.25", 1991.25},
        {"?Hours RA, equinox J2000, epoch 2000.0", 2000.0},
        {"Right Ascension J2000 , Epoch 1989.0 (hours)", 1989.0},
        {"positions for epoch: J2015.5", 2015.5},
        {"Mean Right Asc, ICRS, epoch=J2000 (3)", 2000.0},
        {"equinox and epoch B1950", 1949.9997904423},
        {"Equinox=J2000, no epoch stated", -1},
        {"mean epochs of the observations", -1},
        {"step 2000", -1},
        {"epoch of the observation", -1},
        {"ep 12", -1},
    };
    for (const auto& c : cases) EXPECT_NEAR(stated_epoch(c.text), c.epoch, 1e-9) << c.text;
}

TEST(CdsReadme, StarRolesTellStarFilesFromTheOthers) {
    // Shaped like I/239: the Hipparcos and Tycho-1 main files hold positions
    // and V; the double-star components give Hp, BT and VT under other labels.
    const std::string text =
        "I/239  The Hipparcos and Tycho Catalogues\n"
        "Byte-by-byte Description of file: hip_main.dat\n" +
        table_row({42, 46, "F5.2", "mag", "Vmag", "? Magnitude in Johnson V"}) + "\n" +
        table_row({52, 63, "F12.8", "deg", "RAdeg", "*? alpha, degrees (ICRS, Epoch=J1991.25)"}) + "\n" +
        table_row({65, 76, "F12.8", "deg", "DEdeg", "*? delta, degrees (ICRS, Epoch=J1991.25)"}) +
        "\n\nByte-by-byte Description of file: h_dm_com.dat\n" +
        table_row({50, 55, "F6.3", "mag", "Hp", "Magnitude of component"}) + "\n" +
        table_row({89, 100, "F12.8", "deg", "RAdeg", "alpha, degrees (ICRS, Epoch=J1991.25)"}) + "\n" +
        table_row({102, 113, "F12.8", "deg", "DEdeg", "delta, degrees (ICRS, Epoch=J1991.25)"}) +
        "\n\nByte-by-byte Description of file: tyc_main.dat\n" +
        table_row({42, 46, "F5.2", "mag", "Vmag", "? Magnitude in Johnson V"}) + "\n" +
        table_row({52, 63, "F12.8", "deg", "RAdeg", "*? alpha, degrees (ICRS, Epoch=J1991.25)"}) + "\n" +
        table_row({65, 76, "F12.8", "deg", "DEdeg", "*? delta, degrees (ICRS, Epoch=J1991.25)"}) +
        "\n\nByte-by-byte Description of file: hip_va_1.dat\n" +
        table_row({1, 6, "I6", "---", "HIP", "Identifier"}) + "\n";
    const cds_readme r = parsed(text);
    const struct {
        const char* file;
        bool star_file;
    } cases[] = {{"hip_main.dat", true}, {"h_dm_com.dat", false}, {"tyc_main.dat", true}, {"hip_va_1.dat", false}};
    for (const auto& c : cases) {
        const cds_file_description* d = describe_file(r, c.file);
        ASSERT_NE(d, nullptr) << c.file;
        EXPECT_EQ(has_star_roles(*d), c.star_file) << c.file;
    }
}

// ---------------------------------------------------------------------------
// Roles and their refusals.

TEST(CdsLayout, RefusesAFileWithoutAPositionOrAMagnitudeSayingWhichIsMissing) {
    const struct {
        std::vector<row> rows;
        std::vector<const char*> said, not_said;
    } cases[] = {
        {{ra_degrees, dec_degrees, colour_index}, {"magnitude column"}, {"right ascension", "declination"}},
        {{ra_degrees, v_magnitude}, {"declination column"}, {"right ascension", "magnitude"}},
        {{colour_index}, {"right ascension", "declination", "magnitude"}, {}},
        // Other magnitudes are no roles.
        {{ra_degrees, dec_degrees, {41, 45, "F5.2", "mag", "Rmag", "R magnitude"}}, {"magnitude column"}, {}},
    };
    for (const auto& c : cases) {
        const std::string error = refusal(readme("J/X/2", "stars.dat", c.rows));
        EXPECT_NE(error.find("stars.dat"), std::string::npos) << error;
        for (const char* s : c.said) EXPECT_NE(error.find(s), std::string::npos) << error;
        for (const char* s : c.not_said) EXPECT_EQ(error.find(s), std::string::npos) << error;
    }
}

TEST(CdsLayout, PositionsOfAnEquinoxBeforeJ2000AreNotTaken) {
    const row v{41, 45, "F5.2", "mag", "Vmag", "Magnitude V"};
    const std::vector<row> b1950_sexagesimal = {
        {1, 2, "I2", "h", "RAh", "Hours RA, Equinox=B1950, Epoch=1950.0"},
        {4, 5, "I2", "min", "RAm", "Minutes RA, equinox B1950"},
        {7, 10, "F4.1", "s", "RAs", "Seconds RA, equinox B1950"},
        {12, 12, "A1", "---", "DE-", "Sign Dec, equinox B1950"},
        {13, 14, "I2", "deg", "DEd", "Degrees Dec, Equinox=B1950, Epoch=1950.0"},
        {16, 17, "I2", "arcmin", "DEm", "Minutes Dec, equinox B1950"},
        {19, 20, "I2", "arcsec", "DEs", "Seconds Dec, equinox B1950"},
        v};
    const struct {
        const char* name;
        std::vector<row> rows;
        const char* refusal;  // what the refusal says, or null where the positions are taken
        const char* ra;       // the right ascension taken
    } cases[] = {
        {"B1950 in the explanations", b1950_sexagesimal,
         "only for equinox B1950 (RAh, RAm, RAs, DE-, DEd, DEm, DEs): this program reads positions for equinox J2000",
         nullptr},
        {"FK4",
         {{1, 10, "F10.6", "deg", "RAdeg", "Right ascension (FK4)"},
          {12, 21, "F10.6", "deg", "DEdeg", "Declination (FK4)"}, v},
         "only in the FK4 system (RAdeg, DEdeg)", nullptr},
        {"an equinox by its labels",
         {{1, 10, "F10.6", "deg", "RA1950", "Right ascension"},
          {12, 21, "F10.6", "deg", "DEB1950", "Declination"},
          {23, 27, "F5.2", "mag", "Rmag", "R magnitude"}},
         "only for equinox B1950 (RA1950, DEB1950), and no magnitude column", nullptr},
        {"B1900 beside J2000, as the Bright Star Catalogue",
         {{1, 10, "F10.6", "deg", "RAdeg", "Right ascension, equinox B1900"},
          {12, 21, "F10.6", "deg", "DEdeg", "Declination, equinox B1900"},
          {23, 32, "F10.6", "deg", "RAJ2000", "Right ascension"},
          {34, 43, "F10.6", "deg", "DEJ2000", "Declination"}, v},
         nullptr, "RAJ2000"},
        {"a Besselian epoch of ICRS positions",
         {{1, 10, "F10.6", "deg", "RAdeg", "Right ascension (ICRS, Epoch=B1950)"},
          {12, 21, "F10.6", "deg", "DEdeg", "Declination (ICRS, Epoch=B1950)"}, v},
         nullptr, "RAdeg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = readme("J/X/4", "s.dat", c.rows);
        if (c.refusal != nullptr) {
            const std::string error = refusal(text);
            EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
            EXPECT_NE(error.find("s.dat"), std::string::npos) << error;
        } else {
            const cds_layout l = layout_of(parsed(text));
            EXPECT_STREQ(l.ra.field.name, c.ra);
        }
    }
}

TEST(CdsLayout, TheNumberIsTheFirstIntegerIdentifierTheReadMeDoesNotLetBeBlank) {
    const row hip{54, 59, "I6", "---", "HIP", "Identifier (HIP number)"};
    const row hip_reference{54, 59, "I6", "---", "HIP", "? Hipparcos HIP number"};
    const row hd_reference{61, 66, "I6", "---", "HD", "[1/359083]? HD number"};
    const row hr{61, 64, "I4", "---", "HR", "[1/9110]+ Harvard Revised Number"};
    const row sao_real{61, 66, "F6.0", "---", "SAO", "SAO number"};
    const struct {
        const char* name;
        std::vector<row> identifiers;
        const char* number;  // the label read, or none
    } cases[] = {
        {"an identifier", {hip, hd_reference}, "HIP"},
        {"cross-references only, as Tycho-1's", {hip_reference, hd_reference}, nullptr},
        {"a cross-reference before the identifier", {hip_reference, hr}, "HR"},
        {"a number that is no integer", {sao_real}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<row> rows = {ra_degrees, dec_degrees, v_magnitude};
        rows.insert(rows.end(), c.identifiers.begin(), c.identifiers.end());
        const cds_layout l = layout_of(parsed(readme("J/X/3", "s.dat", rows)));
        if (c.number == nullptr) {
            EXPECT_FALSE(l.number.present());
        } else {
            ASSERT_TRUE(l.number.present());
            EXPECT_STREQ(l.number.field.name, c.number);
        }
    }

    // A record that leaves the identifier blank has its running number.
    const cds_layout l = layout_of(parsed(readme("J/X/3", "s.dat", {ra_degrees, dec_degrees, v_magnitude, hip})));
    const struct {
        const char* hip;
        std::int32_t number;
        bool by_place;
    } records[] = {{"87937", 87937, false}, {"", 12, true}};
    for (const auto& r : records) {
        cds_record_facts facts;
        const std::string line = simple_line("10.000000", "20.000000", "", "", "5.00") + record(14, {{2, 7, r.hip}});
        const star_line_reading reading = read_cds_record(line, l, 12, 2000, facts);
        ASSERT_EQ(reading.failed_field, nullptr) << r.hip;
        EXPECT_EQ(reading.star.catalogue_number, r.number) << r.hip;
        EXPECT_EQ(facts.numbered_by_place, r.by_place) << r.hip;
    }
}

TEST(CdsLayout, PositionEpochFromTheReadMesWordsItsNotesAndTheJ2000Labels) {
    const auto with = [](std::string ra_explanation, std::string dec_explanation) {
        return std::vector<row>{{1, 10, "F10.6", "deg", "RAdeg", ra_explanation},
                                {12, 21, "F10.6", "deg", "DEdeg", dec_explanation},
                                v_magnitude};
    };
    const struct {
        const char* name;
        std::string text;
        double epoch;
        cds_epoch_origin origin;
    } cases[] = {
        {"explanation, Epoch=J", readme("J/X/3", "s.dat", with("RA (ICRS, Epoch=J1991.25)", "Dec (ICRS)")), 1991.25,
         cds_epoch_origin::readme_words},
        {"explanation, Ep=", readme("J/X/3", "s.dat", with("RA, Ep=1991.25", "Dec, Ep=1991.25")), 1991.25,
         cds_epoch_origin::readme_words},
        {"explanation over two lines", readme("J/X/3", "s.dat", with("RA, equinox J2000,\nepoch 2000.0", "Dec")),
         2000.0, cds_epoch_origin::readme_words},
        {"a note on the label",
         readme("J/X/3", "s.dat", with("*Right ascension", "*Declination"),
                "Note on RAdeg, DEdeg: right ascension and declination\n     for epoch J1991.25 (ICRS).\n"),
         1991.25, cds_epoch_origin::readme_words},
        {"a numbered note",
         readme("J/X/3", "s.dat", with("Right ascension (1)", "Declination (1)"),
                "Note (1): positions at\n     Epoch=J2015.5\n"),
         2015.5, cds_epoch_origin::readme_words},
        {"the J2000 labels",
         readme("J/X/3", "s.dat",
                {{1, 10, "F10.6", "deg", "RAJ2000", "Right ascension (FK5, Equinox=J2000.0)"},
                 {12, 21, "F10.6", "deg", "DEJ2000", "Declination (FK5, Equinox=J2000.0)"},
                 v_magnitude}),
         2000.0, cds_epoch_origin::label},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const cds_layout l = layout_of(parsed(c.text));
        EXPECT_EQ(l.position_epoch, c.epoch);
        EXPECT_EQ(l.epoch_origin, c.origin);
    }
}

TEST(CdsLayout, AReadMeWithoutAnEpochIsRefusedUnlessOneIsGiven) {
    const std::string text = readme("J/X/4", "s.dat",
                                    {{1, 10, "F10.6", "deg", "RAdeg", "Right ascension"},
                                     {12, 21, "F10.6", "deg", "DEdeg", "Declination"},
                                     pm_ra_mas, pm_dec_mas, v_magnitude});
    const std::string error = refusal(text);
    EXPECT_NE(error.find("--position-epoch YEAR"), std::string::npos) << error;
    EXPECT_NE(error.find("RAdeg"), std::string::npos) << error;

    const cds_layout l = layout_of(parsed(text), 1950.0);
    EXPECT_EQ(l.position_epoch, 1950.0);
    EXPECT_EQ(l.epoch_origin, cds_epoch_origin::option);
    // The given epoch is where the motions start from.
    const std::string line = simple_line("10.000000", "20.000000", "100.00", "-50.00", "5.00");
    expect_carried(read_cds_record(line, l, 1, 2050).star, 10, 20, 100, -50, 100);

    // Positions that state different epochs are refused too.
    const std::string differ = refusal(readme(
        "J/X/4", "s.dat",
        {{1, 10, "F10.6", "deg", "RAdeg", "RA, Ep=1991.25"}, {12, 21, "F10.6", "deg", "DEdeg", "Dec, Ep=2000"},
         v_magnitude}));
    EXPECT_NE(differ.find("different epochs"), std::string::npos) << differ;
    EXPECT_NE(differ.find("--position-epoch"), std::string::npos) << differ;

    // An epoch the ReadMe states stands over one given.
    const cds_layout stated = layout_of(
        parsed(readme("J/X/4", "s.dat",
                      {{1, 10, "F10.6", "deg", "RAdeg", "RA, Ep=1991.25"}, {12, 21, "F10.6", "deg", "DEdeg", "Dec"},
                       v_magnitude})),
        1950.0);
    EXPECT_EQ(stated.position_epoch, 1991.25);
    EXPECT_EQ(stated.epoch_origin, cds_epoch_origin::readme_words);
}

// ---------------------------------------------------------------------------
// Positions and motions.

TEST(CdsRecord, SexagesimalDegreeRadianAndHourPositions) {
    const row magnitude{41, 45, "F5.2", "mag", "Vmag", "Magnitude"};
    const struct {
        const char* name;
        std::vector<row> rows;
        std::vector<put> fields;
        double ra_degrees, dec_degrees;
    } cases[] = {
        {"sexagesimal, southern",
         {{1, 2, "I2", "h", "RAh", "Right ascension, Epoch 2000.0"},
          {4, 5, "I2", "min", "RAm", "Right ascension (minutes)"},
          {7, 12, "F6.3", "s", "RAs", "Right ascension (seconds)"},
          {14, 14, "A1", "---", "DE-", "Declination (sign)"},
          {15, 16, "I2", "deg", "DEd", "Declination, Epoch 2000.0"},
          {18, 19, "I2", "arcmin", "DEm", "Declination (minutes)"},
          {21, 25, "F5.2", "arcsec", "DEs", "Declination (seconds)"},
          magnitude},
         {{1, 2, "17"}, {4, 5, "57"}, {7, 12, "48.498"}, {14, 14, "-"}, {15, 16, "00"}, {18, 19, "41"},
          {21, 25, "36.20"}, {41, 45, "9.54"}},
         (17 + 57 / 60.0 + 48.498 / 3600) * 15, -(41 / 60.0 + 36.2 / 3600)},
        {"sexagesimal, minutes only and a signed degree",
         {{1, 2, "I2", "h", "RAh", "Right ascension, Epoch 2000.0"},
          {4, 7, "F4.1", "min", "RAm", "Right ascension (minutes)"},
          {9, 11, "I3", "deg", "DEd", "Declination, Epoch 2000.0"},
          {13, 14, "I2", "arcmin", "DEm", "Declination (minutes)"},
          magnitude},
         {{1, 2, "5"}, {4, 7, "30.6"}, {9, 11, "-12"}, {13, 14, "30"}, {41, 45, "3.00"}},
         (5 + 30.6 / 60) * 15, -12.5},
        {"degrees", {ra_degrees, dec_degrees, magnitude}, {{1, 10, "269.454023"}, {12, 21, "4.668288"}, {41, 45, "9.54"}},
         269.454023, 4.668288},
        {"radians",
         {{1, 13, "F13.10", "rad", "RArad", "Right Ascension in ICRS, Ep=2000"},
          {15, 27, "F13.10", "rad", "DErad", "Declination in ICRS, Ep=2000"},
          magnitude},
         {{1, 13, "4.7028732743"}, {15, 27, "-0.0814763647"}, {41, 45, "9.54"}},
         4.7028732743 / degree, -0.0814763647 / degree},
        {"sexagesimal text in blank-separated parts, southern",
         {{1, 11, "A11", "\"h:m:s\"", "RAJ2000", "Right ascension (J2000)"},
          {13, 23, "A11", "\"d:m:s\"", "DEJ2000", "Declination (J2000)"},
          magnitude},
         {{1, 11, "17 57 48.50"}, {13, 23, "-00 41 36.2"}, {41, 45, "9.54"}},
         (17 + 57 / 60.0 + 48.5 / 3600) * 15, -(41 / 60.0 + 36.2 / 3600)},
        {"sexagesimal text in colon-separated parts, of two parts",
         {{1, 11, "A11", "\"h:m:s\"", "RA_ICRS", "Right ascension (ICRS), Epoch=J2000"},
          {13, 23, "A11", "\"d:m\"", "DE_ICRS", "Declination (ICRS), Epoch=J2000"},
          magnitude},
         {{1, 11, "05:30:36"}, {13, 23, "+12:30.5"}, {41, 45, "3.00"}},
         (5 + 30 / 60.0 + 36 / 3600.0) * 15, 12 + 30.5 / 60},
        {"hours under the J2000 label",
         {{1, 10, "F10.7", "h", "RAJ2000", "Right ascension"},
          {12, 21, "F10.6", "deg", "DEJ2000", "Declination"},
          magnitude},
         {{1, 10, "17.9634717"}, {12, 21, "4.693391"}, {41, 45, "9.54"}},
         17.9634717 * 15, 4.693391},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const cds_layout l = layout_of(parsed(readme("J/X/5", "s.dat", c.rows)));
        const star_line_reading r = read_cds_record(record(45, c.fields), l, 7, 2000);
        ASSERT_EQ(r.failed_field, nullptr) << r.failed_field->name;
        EXPECT_EQ(r.fault, fp_fault::none);
        EXPECT_NEAR(r.star.ra, c.ra_degrees * degree, tolerance);
        EXPECT_NEAR(r.star.dec, c.dec_degrees * degree, tolerance);
        EXPECT_EQ(r.star.catalogue_number, 7);  // no identifier column: the running number
    }
}

TEST(CdsRecord, SexagesimalTextThatIsNoAngleRejectsTheRecordByItsLabel) {
    const cds_layout l = layout_of(parsed(readme(
        "J/X/5", "s.dat",
        {{1, 11, "A11", "\"h:m:s\"", "RAJ2000", "Right ascension"},
         {13, 23, "A11", "\"d:m:s\"", "DEJ2000", "Declination"},
         {41, 45, "F5.2", "mag", "Vmag", "Magnitude"}})));
    const struct {
        const char *ra, *dec, *failed;
    } cases[] = {
        {"", "+10 00 00", "RAJ2000"},            // blank
        {"10", "+10 00 00", "RAJ2000"},          // one part
        {"10 00 00 00", "+10 00 00", "RAJ2000"},  // four
        {"10.5 30", "+10 00 00", "RAJ2000"},     // decimals before the last part
        {"-10 00 00", "+10 00 00", "RAJ2000"},   // a sign in right ascension
        {"24 00 01", "+10 00 00", "RAJ2000"},    // beyond 24 hours
        {"10 61 00", "+10 00 00", "RAJ2000"},
        {"10 00 00", "+90 00 01", "DEJ2000"},    // beyond the pole
        {"10 00 00", "+1a 00 00", "DEJ2000"},
        {"10 00 00", "+10 :00 00", "DEJ2000"},   // a blank before a colon
    };
    for (const auto& c : cases) {
        const star_line_reading r =
            read_cds_record(record(45, {{1, 11, c.ra}, {13, 23, c.dec}, {41, 45, "5.00"}}), l, 1, 2000);
        ASSERT_NE(r.failed_field, nullptr) << c.ra << " " << c.dec;
        EXPECT_STREQ(r.failed_field->name, c.failed) << c.ra << " " << c.dec;
    }
}

TEST(CdsRecord, EachMotionUnit) {
    const struct {
        const char* name;
        const char *ra_unit, *dec_unit, *pm_ra, *pm_dec;
        // The motion in mas a year: on the sky, or in RA itself (x15000 for seconds of time).
        double pm_ra_mas, pm_dec_mas;
        bool in_right_ascension;
    } cases[] = {
        {"mas/yr", "mas/yr", "mas/yr", "-797.84", "10326.93", -797.84, 10326.93, false},
        {"arcsec/yr", "arcsec/yr", "arcsec/yr", "4.156", "3.259", 4156, 3259, false},
        {"s/yr in RA", "s/yr", "arcsec/yr", "0.0345", "-0.120", 0.0345 * 15000, -120, true},
        {"a factor of 0.1 mas/yr", "0.1mas/yr", "0.1mas/yr", "-7978", "103269", -797.8, 10326.9, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const cds_layout l = layout_of(parsed(readme(
            "J/X/6", "s.dat",
            {ra_degrees, dec_degrees, {23, 30, "F8.2", c.ra_unit, "pmRA", "Motion in RA"},
             {32, 39, "F8.2", c.dec_unit, "pmDE", "Motion in DE"}, v_magnitude})));
        const star_line_reading r =
            read_cds_record(simple_line("150.000000", "60.000000", c.pm_ra, c.pm_dec, "5.00"), l, 1, 2100);
        ASSERT_EQ(r.failed_field, nullptr);
        const double years = 100;
        EXPECT_NEAR(r.star.dec, (60 + years * c.pm_dec_mas / 3.6e6) * degree, tolerance);
        const double ra_motion = c.in_right_ascension ? c.pm_ra_mas : c.pm_ra_mas / std::cos(60 * degree);
        EXPECT_NEAR(r.star.ra, (150 + years * ra_motion / 3.6e6) * degree, tolerance);
    }

    // A unit that is no motion, or seconds of time in declination, is refused.
    for (const auto& [ra_unit, dec_unit] : {std::pair{"mas", "mas/yr"}, std::pair{"mas/yr", "s/yr"},
                                            std::pair{"km/s", "mas/yr"}}) {
        const std::string error = refusal(readme(
            "J/X/6", "s.dat",
            {ra_degrees, dec_degrees, {23, 30, "F8.2", ra_unit, "pmRA", "Motion in RA"},
             {32, 39, "F8.2", dec_unit, "pmDE", "Motion in DE"}, v_magnitude}));
        EXPECT_NE(error.find("unit of motion"), std::string::npos) << error;
    }
}

TEST(CdsRecord, WithoutMotionColumnsThePositionStays) {
    const cds_layout l = layout_of(parsed(readme("J/X/7", "s.dat", {ra_degrees, dec_degrees, v_magnitude})));
    const star_line_reading r = read_cds_record(simple_line("12.500000", "-33.250000", "", "", "4.00"), l, 1, 2050);
    ASSERT_EQ(r.failed_field, nullptr);
    EXPECT_NEAR(r.star.ra, 12.5 * degree, tolerance);
    EXPECT_NEAR(r.star.dec, -33.25 * degree, tolerance);
}

// ---------------------------------------------------------------------------
// Missing values and rejected records.

TEST(CdsRecord, BlankOptionalFieldsAreAbsentAndBadFieldsRejectTheRecordByLabel) {
    const row strict_colour{47, 52, "F6.3", "mag", "B-V", "Colour index"};
    const row null_magnitude{41, 45, "F5.2", "mag", "Vmag", "?=99.99 Magnitude V"};
    const cds_layout l = layout_of(parsed(readme("J/X/8", "s.dat",
                                                 {ra_degrees, dec_degrees, pm_ra_mas, pm_dec_mas,
                                                  null_magnitude, strict_colour})));
    const struct {
        const char* name;
        std::string line;
        const char* failed;  // null: read
    } cases[] = {
        {"optional motions blank", simple_line("10.000000", "20.000000", "", "", "5.00", "0.650"), nullptr},
        {"null magnitude", simple_line("10.000000", "20.000000", "", "", "99.99", "0.650"), "Vmag"},
        {"blank magnitude", simple_line("10.000000", "20.000000", "", "", "", "0.650"), "Vmag"},
        {"blank colour not marked optional", simple_line("10.000000", "20.000000", "", "", "5.00", ""), "B-V"},
        {"blank right ascension", simple_line("", "20.000000", "", "", "5.00", "0.650"), "RAdeg"},
        {"letters in the declination", simple_line("10.000000", "2O.000000", "", "", "5.00", "0.650"), "DEdeg"},
        {"right ascension out of the sky", simple_line("360.500000", "20.000000", "", "", "5.00", "0.650"), "RAdeg"},
        {"declination beyond the pole", simple_line("10.000000", "-90.500000", "", "", "5.00", "0.650"), "DEdeg"},
        {"a bad motion", simple_line("10.000000", "20.000000", "1.2.3", "", "5.00", "0.650"), "pmRA"},
        {"a magnitude no star has", simple_line("10.000000", "20.000000", "", "", "999.0", "0.650"), "Vmag"},
        {"the line ends early: colour beyond it", simple_line("10.000000", "20.000000", "", "", "5.00").substr(0, 45),
         "B-V"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const star_line_reading r = read_cds_record(c.line, l, 1, 2000);
        if (c.failed == nullptr) {
            ASSERT_EQ(r.failed_field, nullptr) << r.failed_field->name;
            EXPECT_EQ(r.star.magnitude_tenths, 50);
            EXPECT_EQ(r.star.class_code, colour_class(65000));
            expect_carried(r.star, 10, 20, 0, 0, 0);
            continue;
        }
        ASSERT_NE(r.failed_field, nullptr);
        EXPECT_STREQ(r.failed_field->name, c.failed);
        EXPECT_EQ(r.star.magnitude_tenths, conversion_failed);
        EXPECT_EQ(r.fault, fp_fault::none);
        EXPECT_FALSE(r.spectral.letter_unknown);
    }
}

TEST(CdsRecord, AFailedFieldPointsIntoTheLayoutItCameFromEvenAfterAMove) {
    cds_layout first = layout_of(parsed(readme("J/X/9", "s.dat", {ra_degrees, dec_degrees, v_magnitude})));
    const cds_layout moved = std::move(first);
    const cds_layout copy = moved;
    for (const cds_layout* l : {&moved, &copy}) {
        const star_line_reading r = read_cds_record(simple_line("10.000000", "20.000000", "", "", "x"), *l, 1, 2000);
        EXPECT_EQ(r.failed_field, &l->v_magnitude.field);
        EXPECT_STREQ(r.failed_field->name, "Vmag");
    }
}

// ---------------------------------------------------------------------------
// Magnitudes and classes.

TEST(CdsRecord, MagnitudeTenthsRoundHalfToEvenExactly) {
    const cds_layout l = layout_of(parsed(readme(
        "J/X/10", "s.dat", {ra_degrees, dec_degrees, {41, 50, "E10.3", "mag", "Vmag", "Magnitude V"}})));
    const struct {
        const char* v;
        int tenths;
    } cases[] = {
        {"4.25", 42}, {"4.35", 44}, {"4.250", 42}, {"4.2501", 43}, {"-0.05", 0}, {"-1.45", -14}, {"-1.55", -16},
        {"9.54", 95}, {"12", 120},  {"1.45E+01", 145}, {"0.5", 5},
    };
    for (const auto& c : cases) {
        const star_line_reading r =
            read_cds_record(record(50, {{1, 10, "10.000000"}, {12, 21, "20.000000"}, {41, 50, c.v}}), l, 1, 2000);
        ASSERT_EQ(r.failed_field, nullptr) << c.v;
        EXPECT_EQ(r.star.magnitude_tenths, c.tenths) << c.v;
    }
}

TEST(CdsRecord, MagnitudesRecordByRecordInTheirOrderTychoByTycho2sRule) {
    const row bt{41, 46, "F6.3", "mag", "BTmag", "? BT magnitude"};
    const row vt{48, 53, "F6.3", "mag", "VTmag", "? VT magnitude"};
    const row hp{55, 59, "F5.2", "mag", "Hpmag", "? Hp magnitude"};
    const row v{61, 65, "F5.2", "mag", "Vmag", "? V magnitude"};
    const cds_layout tycho = layout_of(parsed(readme("J/X/11", "s.dat", {ra_degrees, dec_degrees, bt, vt, hp})));
    const cds_layout all = layout_of(parsed(readme("J/X/11", "s.dat", {ra_degrees, dec_degrees, bt, vt, hp, v})));
    EXPECT_EQ(tycho.magnitude_label, "VTmag");
    EXPECT_EQ(all.magnitude_label, "Vmag");
    const struct {
        const cds_layout* layout;
        const char *bt, *vt, *hp, *v;
        int tenths;
        std::uint8_t class_code;
        bool later;
        const char* failed;
    } cases[] = {
        {&tycho, "8.500", "8.000", "7.00", "", 80, 0x3F, false, nullptr},   // V 7.955; B - V 0.425, an F
        {&tycho, "11.000", "9.000", "7.00", "", 88, 0x6F, false, nullptr},  // V 8.82; B - V 1.70, an M
        {&tycho, "", "8.050", "7.00", "", 80, 0xFF, false, nullptr},        // 80.5 rounds to the even 80
        {&tycho, "9.349", "", "7.00", "", 93, 0xFF, false, nullptr},
        {&tycho, "", "", "7.04", "", 70, 0xFF, true, nullptr},              // neither: Hp
        {&tycho, "", "", "", "", 0, 0xFF, false, "VTmag"},
        {&all, "8.500", "8.000", "7.00", "6.25", 62, 0xFF, false, nullptr},  // V first, whatever follows
        {&all, "8.500", "8.000", "7.00", "", 80, 0x3F, true, nullptr},       // no V: Tycho-2's rule
        {&all, "", "", "7.04", "", 70, 0xFF, true, nullptr},                 // nor VT nor BT: Hp
        {&all, "", "", "", "", 0, 0xFF, false, "Vmag"},                      // none: rejected by the first
        {&all, "8.500", "8.000", "7.00", "6.x", 0, 0xFF, false, "Vmag"},     // a bad V is no blank V
        {&all, "8.5x0", "", "7.00", "", 0, 0xFF, false, "BTmag"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bt) + "/" + c.vt + "/" + c.hp + "/" + c.v);
        cds_record_facts facts;
        const star_line_reading r = read_cds_record(
            record(65, {{1, 10, "10.000000"}, {12, 21, "20.000000"}, {41, 46, c.bt}, {48, 53, c.vt}, {55, 59, c.hp},
                        {61, 65, c.v}}),
            *c.layout, 1, 2000, facts);
        if (c.failed != nullptr) {
            ASSERT_NE(r.failed_field, nullptr);
            EXPECT_STREQ(r.failed_field->name, c.failed);
            continue;
        }
        ASSERT_EQ(r.failed_field, nullptr);
        EXPECT_EQ(r.star.magnitude_tenths, c.tenths);
        EXPECT_EQ(r.star.class_code, c.class_code);
        EXPECT_EQ(facts.later_magnitude, c.later);
    }

    const cds_layout hp_only = layout_of(parsed(readme(
        "J/X/11", "s.dat", {ra_degrees, dec_degrees, {55, 61, "F7.4", "mag", "Hpmag", "Hp magnitude"}})));
    EXPECT_EQ(hp_only.magnitude_label, "Hpmag");
}

TEST(CdsRecord, SpectralTypesGiveTheClassOfTheirFirstClassLetter) {
    const struct {
        const char* type;
        std::uint8_t class_code;
    } cases[] = {
        {"gG9", 0x49},      {"kA2hA5mA7V", 0x22}, {"sdB", 0x1F},  {"DA", 0x2F},     {"K0III-IV", 0x50},
        {"M1.5Iab", 0x61},  {"C6,3", 0xA6},       {"  B8IIIpMn", 0x18}, {"WC8", 0xBC},    {"F5 V", 0x35},
        {"sdM4", 0x64},     {"A0p", 0x20},        {"", 0xFF},           {"   ", 0xFF},    {"DZ", 0xFF},
        // White dwarfs: the class after the D where it is one.
        {"DB3", 0x13},      {" DO", 0x0F},        {"DC", 0xFF},         {"DQ6", 0xFF},   {"D", 0xFF},
    };
    for (const auto& c : cases) EXPECT_EQ(cds_spectral_class(c.type), c.class_code) << c.type;
}

TEST(CdsRecord, ClassFromTheTypeElseFromBMinusVElseThatOfABlankType) {
    const cds_layout l = layout_of(parsed(readme(
        "J/X/12", "s.dat", {ra_degrees, dec_degrees, v_magnitude, colour_index,
                            {54, 63, "A10", "---", "SpType", "Spectral type"}})));
    const struct {
        const char *colour, *type;
        std::uint8_t class_code;
    } cases[] = {
        {"1.570", "K5V", 0x55},   // the type wins over the colour
        {"1.570", "", 0x6F},      // B - V 1.57: an M
        {"0.300", "", 0x3F},      // on the A/F boundary: an F, exactly
        {"0.29999", "", 0x2F},    // below it
        {"", "", 0xFF},
        {"", "DZ", 0xFF},         // no class letter in the type
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.colour) + " " + c.type);
        const std::string line = simple_line("10.000000", "20.000000", "", "", "5.00", c.colour) +
                                 record(11, {{2, 11, std::string(c.type) + std::string(10 - std::string(c.type).size(), ' ')}});
        const star_line_reading r = read_cds_record(line, l, 1, 2000);
        ASSERT_EQ(r.failed_field, nullptr);
        EXPECT_EQ(r.star.class_code, c.class_code);
        EXPECT_FALSE(r.spectral.letter_unknown);
    }
}

// ---------------------------------------------------------------------------
// The three catalogues' byte layouts, with ReadMe excerpts written for the
// test from their published descriptions, and stars as they publish them.

// I/239 hip_main.dat: the rows the reading uses, at their bytes.
std::string hipparcos_readme() {
    return readme("I/239", "hip_main.dat",
                  {{1, 1, "A1", "---", "Catalog", "[H] Catalogue (H=Hipparcos)"},
                   {9, 14, "I6", "---", "HIP", "Identifier (HIP number)"},
                   {18, 28, "A11", "---", "RAhms", "Right ascension in h m s, ICRS (J1991.25)"},
                   {30, 40, "A11", "---", "DEdms", "Declination in deg ' \", ICRS (J1991.25)"},
                   {42, 46, "F5.2", "mag", "Vmag", "? Magnitude in Johnson V"},
                   {52, 63, "F12.8", "deg", "RAdeg", "*? alpha, degrees (ICRS, Epoch=J1991.25)"},
                   {65, 76, "F12.8", "deg", "DEdeg", "*? delta, degrees (ICRS, Epoch=J1991.25)"},
                   {88, 95, "F8.2", "mas/yr", "pmRA", "*? Proper motion mu_alpha.cos(delta), ICRS"},
                   {97, 104, "F8.2", "mas/yr", "pmDE", "*? Proper motion mu_delta, ICRS"},
                   {218, 223, "F6.3", "mag", "BTmag", "? Mean BT magnitude"},
                   {231, 236, "F6.3", "mag", "VTmag", "? Mean VT magnitude"},
                   {246, 251, "F6.3", "mag", "B-V", "? Johnson B-V colour"},
                   {275, 281, "F7.4", "mag", "Hpmag", "*? Median magnitude in Hipparcos system"},
                   {391, 396, "I6", "---", "HD", "[1/359083]? HD number"},
                   {436, 447, "A12", "---", "SpType", "Spectral type"}},
                  "Note on RAdeg, DEdeg: right ascension and declination are\n"
                  "     expressed in degrees for epoch J1991.25 in the ICRS.\n");
}

TEST(CdsCatalogues, HipparcosBarnardsStarCarriedACentury) {
    const cds_readme r = parsed(hipparcos_readme());
    EXPECT_FALSE(is_layout_catalogue(r));
    const cds_layout l = layout_of(r);
    EXPECT_EQ(l.position_epoch, 1991.25);
    EXPECT_EQ(l.magnitude_label, "Vmag");
    // HIP 87937 as I/239 gives it: alpha 269.45402305, delta +4.66828815 at
    // J1991.25; pmRA -797.84, pmDE 10326.93 mas/yr; V 9.54; B-V 1.570.
    const std::string line = record(450, {{1, 1, "H"},
                                          {9, 14, "87937"},
                                          {42, 46, "9.54"},
                                          {52, 63, "269.45402305"},
                                          {65, 76, "+04.66828815"},
                                          {88, 95, "-797.84"},
                                          {97, 104, "10326.93"},
                                          {246, 251, "1.570"},
                                          {436, 447, "sdM4        "}});
    const star_line_reading then = read_cds_record(line, l, 1, 1991.25);
    const star_line_reading later = read_cds_record(line, l, 1, 2091.25);
    ASSERT_EQ(later.failed_field, nullptr);
    EXPECT_EQ(later.star.catalogue_number, 87937);
    EXPECT_EQ(later.star.magnitude_tenths, 95);  // 95.4
    EXPECT_EQ(later.star.class_code, 0x64);      // M4 from the type
    expect_carried(then.star, 269.45402305, 4.66828815, 0, 0, 0);
    expect_carried(later.star, 269.45402305, 4.66828815, -797.84, 10326.93, 100);
    // Over a century it moves the length of its total motion, 10.358 arcsec
    // a year, to about a thousandth (the linear carrying is not a great
    // circle).
    const double total = 100 * std::hypot(797.84, 10326.93) / 1000;
    EXPECT_NEAR(separation_arcsec(then.star.ra, then.star.dec, later.star.ra, later.star.dec), total, total * 1e-3);
    EXPECT_NEAR((later.star.dec - then.star.dec) / degree * 3600, 1032.693, 1e-6);
}

TEST(CdsCatalogues, HipparcosNewReductionInRadiansWithHp) {
    // I/311 hip2.dat: positions in radians at Ep=1991.25, no V: Hp.
    const cds_readme r = parsed(readme(
        "I/311", "hip2.dat",
        {{1, 6, "I6", "---", "HIP", "Hipparcos identifier"},
         {8, 10, "I3", "---", "Sn", "[0,159] Solution type new reduction (1)"},
         {16, 28, "F13.10", "rad", "RArad", "Right Ascension in ICRS, Ep=1991.25"},
         {30, 42, "F13.10", "rad", "DErad", "Declination in ICRS, Ep=1991.25"},
         {44, 50, "F7.2", "mas", "Plx", "Parallax"},
         {52, 59, "F8.2", "mas/yr", "pmRA", "Proper motion in Right Ascension"},
         {61, 68, "F8.2", "mas/yr", "pmDE", "Proper motion in Declination"},
         {130, 136, "F7.4", "mag", "Hpmag", "Hipparcos magnitude"},
         {153, 158, "F6.3", "mag", "B-V", "Colour index"},
         {172, 276, "15F7.2", "---", "UW", "Upper-triangular weight matrix (G1)"}},
        "Note (1): Solution type.\n"));
    const cds_layout l = layout_of(r);
    EXPECT_EQ(l.position_epoch, 1991.25);
    EXPECT_EQ(l.magnitude_label, "Hpmag");
    // Barnard's star: I/239's position in radians, and the new reduction's
    // motions, pmRA -798.58 and pmDE 10328.12 mas/yr; Hp and B-V of the
    // order of its own.
    const double ra = 269.45402305 * degree, dec = 4.66828815 * degree;
    char ra_text[16], dec_text[16];
    std::snprintf(ra_text, sizeof ra_text, "%.10f", ra);
    std::snprintf(dec_text, sizeof dec_text, "%.10f", dec);
    const std::string line = record(276, {{1, 6, "87937"},
                                          {8, 10, "5"},
                                          {16, 28, ra_text},
                                          {30, 42, dec_text},
                                          {44, 50, "548.31"},
                                          {52, 59, "-798.58"},
                                          {61, 68, "10328.12"},
                                          {130, 136, "9.5755"},
                                          {153, 158, "1.570"}});
    const star_line_reading r0 = read_cds_record(line, l, 1, 1991.25);
    const star_line_reading r1 = read_cds_record(line, l, 1, 2091.25);
    ASSERT_EQ(r1.failed_field, nullptr);
    EXPECT_EQ(r1.star.catalogue_number, 87937);
    EXPECT_EQ(r1.star.magnitude_tenths, 96);
    EXPECT_EQ(r1.star.class_code, 0x6F);  // from B-V: an M
    const double ra_deg = std::stod(ra_text) / degree, dec_deg = std::stod(dec_text) / degree;
    EXPECT_NEAR(r0.star.ra, ra, 1e-10);
    expect_carried(r1.star, ra_deg, dec_deg, -798.58, 10328.12, 100);
    const double total = 100 * std::hypot(798.58, 10328.12) / 1000;
    EXPECT_NEAR(separation_arcsec(r0.star.ra, r0.star.dec, r1.star.ra, r1.star.dec), total, total * 1e-3);
}

// V/50 catalog: sexagesimal J2000 positions among B1900 ones, motions in
// arcseconds a year on the sky, novae and clusters without positions.
std::string bright_star_readme() {
    return readme("V/50", "catalog",
                  {{1, 4, "I4", "---", "HR", "[1/9110]+ Harvard Revised Number\n= Bright Star Number"},
                   {5, 14, "A10", "---", "Name", "Name, generally Bayer and/or Flamsteed name"},
                   {26, 31, "I6", "---", "HD", "[1/225300]? Henry Draper Catalog Number"},
                   {61, 62, "I2", "h", "RAh1900", "?Hours RA, equinox B1900, epoch 1900.0"},
                   {63, 64, "I2", "min", "RAm1900", "?Minutes RA, equinox B1900, epoch 1900.0"},
                   {65, 68, "F4.1", "s", "RAs1900", "?Seconds RA, equinox B1900, epoch 1900.0"},
                   {69, 69, "A1", "---", "DE-1900", "?Sign Dec, equinox B1900, epoch 1900.0"},
                   {70, 71, "I2", "deg", "DEd1900", "?Degrees Dec, equinox B1900, epoch 1900.0"},
                   {72, 73, "I2", "arcmin", "DEm1900", "?Minutes Dec, equinox B1900, epoch 1900.0"},
                   {74, 75, "I2", "arcsec", "DEs1900", "?Seconds Dec, equinox B1900, epoch 1900.0"},
                   {76, 77, "I2", "h", "RAh", "?Hours RA, equinox J2000, epoch 2000.0"},
                   {78, 79, "I2", "min", "RAm", "?Minutes RA, equinox J2000, epoch 2000.0"},
                   {80, 83, "F4.1", "s", "RAs", "?Seconds RA, equinox J2000, epoch 2000.0"},
                   {84, 84, "A1", "---", "DE-", "?Sign Dec, equinox J2000, epoch 2000.0"},
                   {85, 86, "I2", "deg", "DEd", "?Degrees Dec, equinox J2000, epoch 2000.0"},
                   {87, 88, "I2", "arcmin", "DEm", "?Minutes Dec, equinox J2000, epoch 2000.0"},
                   {89, 90, "I2", "arcsec", "DEs", "?Seconds Dec, equinox J2000, epoch 2000.0"},
                   {103, 107, "F5.2", "mag", "Vmag", "?Visual magnitude"},
                   {110, 114, "F5.2", "mag", "B-V", "? B-V color in the UBV system"},
                   {128, 147, "A20", "---", "SpType", "Spectral type"},
                   {149, 154, "F6.3", "arcsec/yr", "pmRA", "*?Annual proper motion in RA J2000, FK5 system"},
                   {155, 160, "F6.3", "arcsec/yr", "pmDE", "?Annual proper motion in Dec J2000, FK5 system"},
                   {197, 197, "A1", "---", "NoteFlag", "[*] a star indicates that there is a note"}},
                  "Note on pmRA:\n     As usually assumed, the proper motion in RA is the projected\n"
                  "     motion (cos(DE).d(RA)/dt).\n");
}

TEST(CdsCatalogues, BrightStarCatalogue61CygACarriedACenturyAndNovaeRejected) {
    const cds_readme r = parsed(bright_star_readme());
    ASSERT_NE(describe_file(r, "catalog.gz"), nullptr);
    const cds_layout l = layout_of(r);
    EXPECT_EQ(l.position_epoch, 2000.0);
    EXPECT_EQ(l.ra_unit, cds_angle_unit::sexagesimal);
    EXPECT_STREQ(l.ra.field.name, "RAh");
    // HR 8085, 61 Cyg A, with values close to the catalogue's (J2000 21 06
    // 53.9 +38 44 58, V 5.21, K5V, pmRA +4.156 pmDE +3.259 arcsec/yr); the
    // B1900 columns hold a different place, which must not be read.
    const std::string line = record(197, {{1, 4, "8085"},
                                          {5, 14, "61    Cyg "},
                                          {26, 31, "201091"},
                                          {61, 62, "21"}, {63, 64, "02"}, {65, 68, "24.0"}, {69, 69, "+"},
                                          {70, 71, "38"}, {72, 73, "15"}, {74, 75, "00"},
                                          {76, 77, "21"}, {78, 79, "06"}, {80, 83, "53.9"}, {84, 84, "+"},
                                          {85, 86, "38"}, {87, 88, "44"}, {89, 90, "58"},
                                          {103, 107, "5.21"},
                                          {110, 114, "1.18"},
                                          {128, 147, "K5V                 "},
                                          {149, 154, "+4.156"},
                                          {155, 160, "+3.259"}});
    const double ra = (21 + 6 / 60.0 + 53.9 / 3600) * 15, dec = 38 + 44 / 60.0 + 58 / 3600.0;
    const star_line_reading now = read_cds_record(line, l, 1, 2000);
    const star_line_reading later = read_cds_record(line, l, 1, 2100);
    ASSERT_EQ(later.failed_field, nullptr);
    EXPECT_EQ(later.star.catalogue_number, 8085);
    EXPECT_EQ(later.star.magnitude_tenths, 52);
    EXPECT_EQ(later.star.class_code, 0x55);
    expect_carried(now.star, ra, dec, 0, 0, 0);
    expect_carried(later.star, ra, dec, 4156, 3259, 100);
    const double total = 100 * std::hypot(4.156, 3.259);
    EXPECT_NEAR(separation_arcsec(now.star.ra, now.star.dec, later.star.ra, later.star.dec), total, total * 1e-3);

    // A record without a position, as the catalogue keeps its novae and
    // clusters.
    const std::string nova = record(197, {{5, 14, "Nova"}});
    const star_line_reading n = read_cds_record(nova, l, 3, 2000);
    ASSERT_NE(n.failed_field, nullptr);
    EXPECT_STREQ(n.failed_field->name, "RAh");
    EXPECT_EQ(n.star.magnitude_tenths, conversion_failed);

    // A sign other than + - or blank rejects the record by its label.
    std::string bad_sign = line;
    bad_sign[83] = '*';
    const star_line_reading s = read_cds_record(bad_sign, l, 1, 2000);
    ASSERT_NE(s.failed_field, nullptr);
    EXPECT_STREQ(s.failed_field->name, "DE-");
}

}  // namespace
}  // namespace tavirconv
