// Whole runs over catalogues that a ReadMe in the data centre's standard
// describes: a folder as shipped or a data file named alone, compressed or
// not; numbers by identifier or by place; what stays with another format;
// the refusals a user must be able to act on.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue_lines.h"
#include "catalogue_records.h"
#include "gzip_text.h"
#include "recording_front_end.h"
#include "run/conversion_run.h"
#include "run_fixture.h"
#include "run_records.h"
#include "system/folder.h"

namespace tavirconv {
namespace {

const std::string rule(80, '-');

std::string readme(const std::string& first_line, const std::string& descriptions) {
    return first_line + "\n" + std::string(80, '=') + "\n\n" + descriptions;
}

std::string description(const std::string& file, const std::string& rows) {
    return "Byte-by-byte Description of file: " + file + "\n" + rule +
           "\n   Bytes Format Units   Label     Explanations\n" + rule + "\n" + rows + rule + "\n\n";
}

// Stars in degrees, at an epoch the explanations state.
const std::string star_rows =
    "   1-  6  I6    ---     HIP       Identifier\n"
    "   8- 19  F12.8 deg     RAdeg     ? Right ascension (ICRS, Epoch=J1991.25)\n"
    "  21- 32  F12.8 deg     DEdeg     ? Declination (ICRS, Epoch=J1991.25)\n"
    "  34- 41  F8.2  mas/yr  pmRA      ? Proper motion mu_alpha.cos(delta)\n"
    "  43- 50  F8.2  mas/yr  pmDE      ? Proper motion mu_delta\n"
    "  52- 56  F5.2  mag     Vmag      ? Magnitude in Johnson V\n"
    "  58- 63  F6.3  mag     B-V       ? Johnson B-V colour\n"
    "  65- 76  A12   ---     SpType    Spectral type\n";

std::string star(const char* hip, const char* ra, const char* dec, const char* vmag, const char* b_v,
                 const char* type) {
    char line[96];
    std::snprintf(line, sizeof line, "%6s %12s %12s %8s %8s %5s %6s %-12s", hip, ra, dec, "-797.84", "10326.93", vmag,
                  b_v, type);
    return line;
}

std::string lines_of(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

using testing::collected_rejects;
using testing::record_seen;
using testing::records_of;

class CdsFormatRun : public testing::in_temp_folder {
protected:
    run_result run(testing::recording_front_end& ops, std::vector<std::string> names, reject_sink* rejects = nullptr,
                   std::optional<double> position_epoch = std::nullopt) {
        ops.step = toggle::sort_one;
        ops.spin = 234;
        run_options options;
        options.catalogue_names = std::move(names);
        options.rejects = rejects;
        options.position_epoch = position_epoch;
        options.scan = {0, 600};  // records fall across chunks
        return start_run(ops, options);
    }
};

TEST_F(CdsFormatRun, AFolderAsShippedAndItsDataFileNamedAloneGiveOneDatabase) {
    const std::vector<std::string> stars = {
        star("87937", "269.45402305", "4.66828815", "9.54", "1.570", "sdM4"),
        star("1", "0.00091185", "1.08901332", "9.10", "0.482", "F5"),
        star("3", "", "", "5.00", "", "K0III-IV"),  // no position: rejected
        star("4", "10.0", "-20.0", "", "", "A0V"),  // no magnitude: rejected
        star("5", "20.0", "30.0", "2.25", "-0.100", ""),  // no type: the class of its colour
        star("6", "30.0", "40.0", "3.35", "", ""),        // neither: a blank type's byte
    };
    std::filesystem::create_directory("I239");
    write_file("I239/ReadMe", readme("I/239     Stars for a test", description("hip_main.dat", star_rows) +
                                                                    description("notes.dat", "   1- 10  A10   ---     Text      A note\n")));
    write_file("I239/hip_main.dat.gz", testing::gzip_text(lines_of(stars)));
    write_file("I239/notes.dat", "a note\n");

    testing::recording_front_end ops;
    collected_rejects rejects;
    const run_result r = run(ops, {"I239"}, &rejects);
    ASSERT_EQ(r.ending, run_ending::completed) << (ops.messages.empty() ? "" : ops.messages[0].text);
    EXPECT_EQ(r.rejected_lines, 2);
    EXPECT_EQ(r.notes, (std::vector<std::string>{"Magnitudes: Vmag", "Positions of epoch 1991.25, as the ReadMe says"}));
    // Bands of one magnitude: 2.2, 3.4 (3.35 to even), then 9.5 and 9.1 in
    // line order; numbers by HIP; classes from the type, else the colour.
    const std::vector<record_seen> expected = {{5, 22, 0x1F}, {6, 34, 0xFF}, {87937, 95, 0x64}, {1, 91, 0x35}};
    const std::string database = read_file("sao_tavr.dat");
    EXPECT_EQ(records_of(database), expected);
    const std::string file = join_path("I239", "hip_main.dat.gz");
    EXPECT_EQ(rejects.lines, (std::vector<std::string>{file + ":3 RAdeg " + stars[2], file + ":4 Vmag " + stars[3]}));

    testing::recording_front_end alone;
    ASSERT_EQ(run(alone, {file}).ending, run_ending::completed);
    EXPECT_EQ(read_file("sao_tavr.dat"), database);
}

TEST_F(CdsFormatRun, AStarsNumberIsItsIdentifierElseItsPlace) {
    const std::string identifier = star_rows.substr(0, star_rows.find('\n') + 1);
    const std::string without = star_rows.substr(identifier.size());
    const struct {
        const char* name;
        std::string rows;
        bool by_identifier;
    } cases[] = {
        {"no identifier column", without, false},
        {"a cross-reference the ReadMe lets be blank",
         "   1-  6  I6    ---     HIP       ? Hipparcos number, where there is one\n" + without, false},
        {"an identifier, left blank by some records", star_rows, true},
    };
    // Bright and faint stars in turn, over several chunks; every seventh
    // record without its identifier.
    const auto has_identifier = [](std::uint32_t n) { return n % 7 != 0; };
    std::vector<std::string> stars;
    for (std::uint32_t n = 1; n <= 60; ++n)
        stars.push_back(star(has_identifier(n) ? std::to_string(1000 + n).c_str() : "", "10.0", "10.0",
                             n % 2 ? "8.00" : "4.00", "0.5", "G2V"));
    write_file("stars.dat", lines_of(stars));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("ReadMe", readme("J/1     Stars numbered by identifier or place", description("stars.dat", c.rows)));
        testing::recording_front_end ops;
        ASSERT_EQ(run(ops, {"stars.dat"}).ending, run_ending::completed);
        std::vector<record_seen> expected;
        for (int bright = 1; bright >= 0; --bright)
            for (std::uint32_t n = 1; n <= 60; ++n)
                if ((n % 2 == 0) == (bright == 1))
                    expected.push_back({c.by_identifier && has_identifier(n) ? 1000 + n : n, bright ? 40 : 80, 0x42});
        EXPECT_EQ(records_of(read_file("sao_tavr.dat")), expected);
    }
}

TEST_F(CdsFormatRun, EachStarsMagnitudeIsTheFirstItsRecordGivesAndTheSummarySaysWhich) {
    // Vmag, else Hpmag, in the bytes the stars' B-V column takes elsewhere.
    std::string rows = star_rows;
    rows.replace(rows.find("  58- 63  F6.3  mag     B-V       ? Johnson B-V colour"), 53,
                 "  58- 63  F6.3  mag     Hpmag     ? Hipparcos magnitude");
    write_file("ReadMe", readme("J/6     Stars with V or Hp", description("stars.dat", rows)));
    const std::vector<std::string> stars = {
        star("1", "10.0", "10.0", "5.00", "4.700", "G2V"),
        star("2", "10.0", "10.0", "", "6.800", "G2V"),  // Hp
        star("3", "10.0", "10.0", "", "", "G2V"),       // neither: rejected
        star("4", "10.0", "10.0", "", "7.300", "G2V"),  // Hp
    };
    const struct {
        const char* name;
        std::vector<std::string> stars;
        std::vector<record_seen> records;
        const char* said;
    } cases[] = {
        {"some without V", stars, {{1, 50, 0x42}, {2, 68, 0x42}, {4, 73, 0x42}},
         "Magnitudes: Vmag, else Hpmag (2 stars without Vmag)"},
        {"all with V", {stars[0]}, {{1, 50, 0x42}}, "Magnitudes: Vmag"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("stars.dat", lines_of(c.stars));
        testing::recording_front_end ops;
        const run_result r = run(ops, {"stars.dat"});
        ASSERT_EQ(r.ending, run_ending::completed);
        EXPECT_EQ(records_of(read_file("sao_tavr.dat")), c.records);
        ASSERT_FALSE(r.notes.empty());
        EXPECT_EQ(r.notes.front(), c.said);
    }
}

TEST_F(CdsFormatRun, FilesOfSeveralFoldersAreOneCatalogueUnderOneReadMeOnly) {
    // Two copies of one ReadMe describe their files alike; another ReadMe,
    // whose file has no HIP column, describes its file otherwise.
    const std::string one_readme = readme("J/4     Stars in two folders", description("stars.dat", star_rows));
    std::string other_rows = star_rows;
    other_rows.replace(0, other_rows.find('\n') + 1, "");
    for (const char* folder : {"A", "B", "C"}) std::filesystem::create_directory(folder);
    write_file("A/ReadMe", one_readme);
    write_file("B/ReadMe", one_readme);
    write_file("C/ReadMe", readme("J/5     Stars numbered by place", description("stars.dat", other_rows)));
    const std::string stars = lines_of({star("7", "10.0", "10.0", "5.00", "0.5", "G2V")});
    for (const char* folder : {"A", "B", "C"}) write_file(join_path(folder, "stars.dat"), stars);

    testing::recording_front_end copies;
    const run_result both = run(copies, {join_path("A", "stars.dat"), join_path("B", "stars.dat")});
    ASSERT_EQ(both.ending, run_ending::completed);
    EXPECT_EQ(records_of(read_file("sao_tavr.dat")), (std::vector<record_seen>{{7, 50, 0x42}, {7, 50, 0x42}}));

    testing::recording_front_end differ;
    const std::string c = join_path("C", "stars.dat");
    EXPECT_EQ(run(differ, {join_path("A", "stars.dat"), c}).ending, run_ending::load_failed);
    ASSERT_EQ(differ.messages.size(), 1u);
    EXPECT_EQ(differ.messages[0].text, c + " is described by " + join_path("C", "ReadMe") + ", " +
                                           join_path("A", "stars.dat") + " by " + join_path("A", "ReadMe") +
                                           ": convert one catalogue at a time.");
    EXPECT_EQ(differ.caption, "Error reading file: " + c);
}

TEST_F(CdsFormatRun, FilesOfOtherFormatsStayWithThem) {
    // The SAO catalogue's own file, with the data centre's ReadMe beside it,
    // is read in its layout, whatever the ReadMe describes.
    testing::star_fields f;
    const std::string sao = testing::catalogue_text({testing::sao_line(f), testing::sao_line(f)});
    const std::string sao_rows = "   1-  6  I6    ---     SAO       Number\n"
                                 "  56- 59  F4.1  mag     Vmag      Magnitude\n"
                                 "  65- 66  I2    h       RAh       Right ascension (J2000, epoch 2000.0)\n"
                                 "  68- 69  I2    min     RAm       Right ascension\n"
                                 "  71- 76  F6.3  s       RAs       Right ascension\n"
                                 "      78  A1    ---     DE-       Declination\n"
                                 "  79- 80  I2    deg     DEd       Declination (J2000, epoch 2000.0)\n"
                                 "  82- 83  I2    arcmin  DEm       Declination\n"
                                 "  85- 89  F5.2  arcsec  DEs       Declination\n";
    write_file("sao.dat", sao);
    testing::recording_front_end without;
    ASSERT_EQ(run(without, {"sao.dat"}).ending, run_ending::completed);
    const std::string database = read_file("sao_tavr.dat");
    write_file("ReadMe", readme("I/131A     SAO Star Catalog J2000", description("sao.dat", sao_rows)));
    testing::recording_front_end with;
    ASSERT_EQ(run(with, {"sao.dat"}).ending, run_ending::completed);
    EXPECT_EQ(read_file("sao_tavr.dat"), database);
    EXPECT_EQ(with.events, without.events);

    // Tycho-2's parts and supplements, beside the ReadMe that describes
    // them and their index, are Tycho-2's: the index, first by name, tells
    // no format.
    std::filesystem::create_directory("I259");
    write_file("I259/tyc2.dat.00", testing::tycho2_main_line({}) + "\n");
    write_file("I259/suppl_1.dat", testing::tycho2_supplement_line({}) + "\n");
    write_file("I259/index.dat", "      1|     1|  0.00|  1.00|  0.00|  1.00\n");
    testing::recording_front_end tycho;
    ASSERT_EQ(run(tycho, {"I259"}).ending, run_ending::completed);
    const std::string tycho_database = read_file("sao_tavr.dat");
    ASSERT_EQ(records_of(tycho_database).size(), 2u);
    write_file("I259/ReadMe", testing::tycho2_readme());
    testing::recording_front_end tycho_described;
    ASSERT_EQ(run(tycho_described, {"I259"}).ending, run_ending::completed)
        << (tycho_described.messages.empty() ? "" : tycho_described.messages[0].text);
    EXPECT_EQ(read_file("sao_tavr.dat"), tycho_database);
    EXPECT_EQ(tycho_described.events, tycho.events);
}

TEST_F(CdsFormatRun, RefusalsSayWhatIsMissingAndKeepTheDatabase) {
    write_file("sao_tavr.dat", "the database before");
    const std::string one_star = lines_of({star("1", "10.0", "10.0", "5.00", "0.5", "G2V")});
    struct refusal {
        const char* name;
        std::string readme;
        std::vector<std::string> files;
        std::string input, message_has, caption;
    };
    std::string no_epoch = star_rows;
    for (std::size_t at; (at = no_epoch.find("Epoch=J1991.25")) != std::string::npos;) no_epoch.replace(at, 14, "");
    std::string no_magnitude = star_rows;
    no_magnitude.replace(no_magnitude.find("Vmag"), 4, "Umag");
    const refusal cases[] = {
        {"two star files in one folder", description("hip_main.dat", star_rows) + description("h_dm_com.dat", star_rows),
         {"hip_main.dat", "h_dm_com.dat"}, "two", "h_dm_com.dat, hip_main.dat", "Error reading file: two"},
        {"a file plain and compressed", description("hip_main.dat", star_rows), {"hip_main.dat", "hip_main.dat.gz"},
         "twice", "hip_main.dat, hip_main.dat.gz", "Error reading file: twice"},
        {"no epoch", description("stars.dat", no_epoch), {"stars.dat"}, "no_epoch", "--position-epoch",
         "Error reading file: " + join_path("no_epoch", "stars.dat")},
        {"no magnitude", description("stars.dat", no_magnitude), {"stars.dat"}, "no_magnitude", "magnitude",
         "Error reading file: " + join_path("no_magnitude", "stars.dat")},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directory(c.input);
        write_file(join_path(c.input, "ReadMe"), readme("J/2    A test", c.readme));
        for (const std::string& f : c.files) write_file(join_path(c.input, f), one_star);
        testing::recording_front_end ops;
        const run_result r = run(ops, {c.input});
        EXPECT_EQ(r.ending, run_ending::load_failed);
        ASSERT_EQ(ops.messages.size(), 1u);
        EXPECT_NE(ops.messages[0].text.find(c.message_has), std::string::npos) << ops.messages[0].text;
        EXPECT_EQ(ops.caption, c.caption);
        EXPECT_EQ(read_file("sao_tavr.dat"), "the database before");
    }
    // Given the epoch, the catalogue that names none converts.
    testing::recording_front_end ops;
    const run_result r = run(ops, {"no_epoch"}, nullptr, 1991.25);
    ASSERT_EQ(r.ending, run_ending::completed);
    EXPECT_EQ(r.notes.back(), "Positions of epoch 1991.25, as given");
}

}  // namespace
}  // namespace tavirconv
