// Which format a catalogue is read in, and which files its names stand for:
// Tycho-2 and UCAC4 by content, everything else in the layout of its kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/catalogue_formats.h"
#include "catalogue/catalogue_input.h"
#include "catalogue_lines.h"
#include "catalogue_records.h"
#include "gzip_text.h"
#include "run/band_schedule.h"
#include "run/catalogue_scan.h"
#include "run_fixture.h"
#include "system/folder.h"

namespace tavirconv {
namespace {

using testing::star_fields;

const catalogue_format* const A = nullptr;
const catalogue_format* const S = format_named("sao");
const catalogue_format* const P = format_named("ppm");
const catalogue_format* const T = format_named("tycho2");
const catalogue_format* const U = format_named("ucac4");
const catalogue_format* const X = format_named("table");

// A table's text: ECSV comment lines of `comment_bytes` or more (none for
// 0), then a header row naming a position, a magnitude and each row's epoch,
// `more_columns` further columns, and a row.
std::string table_text(std::size_t comment_bytes, int more_columns = 0) {
    std::string text;
    if (comment_bytes > 0) text = "# %ECSV 1.0\n# ---\n# delimiter: ','\n# datatype:\n";
    for (int i = 0; text.size() < comment_bytes; ++i)
        text += "# -\n#   name: c" + std::to_string(i) + "\n#   datatype: float32\n";
    std::string header = "ra,dec,phot_g_mean_mag,ref_epoch", row = "10.5,-20.25,12.5,2016.0";
    for (int i = 0; i < more_columns; ++i) {
        header += ",astrometric_column_" + std::to_string(i);
        row += ",0.5";
    }
    return text + header + "\n" + row + "\n";
}

struct detected {
    int error = 0;
    std::string failed_name, message;
    const catalogue_format* format = nullptr;
    std::vector<std::string> files;
};

// Finds the files and reads them, as a run does.
detected detect(const std::vector<std::string>& names, const catalogue_format* asked = nullptr,
                catalogue_kind kind = catalogue_kind::sao) {
    detected d;
    catalogue_input input;
    reading_failure failure;
    if (!find_catalogue_files(names, asked, kind, false, input, failure)) {
        d.error = failure.error;
        d.failed_name = failure.name;
        return d;
    }
    for (const catalogue_file& f : input.files) d.files.push_back(f.name);
    scanned_catalogue scanned;
    const scan_result r =
        scan_catalogue(input, {kind, {}}, 2016, band_groups(25, 23.4), {}, nullptr, {}, scanned);
    d.error = r.error;
    d.failed_name = r.failed_name;
    d.message = r.message;
    d.format = r.format;
    return d;
}

std::string lines_of(std::initializer_list<std::string> lines, const char* brk = "\r\n") {
    std::string text;
    for (const std::string& l : lines) text += l + brk;
    return text;
}

std::string records(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += testing::ucac4_record({});
    return text;
}

// Zone records whose first right ascension's low bytes are gzip's magic
// (35,615 mas), and then also its method and no flags.
std::string gzip_magic_records(int n) {
    std::string text = records(n);
    text[0] = '\x1f';
    text[1] = '\x8b';
    return text;
}
std::string gzip_header_records(int n) {
    std::string text = gzip_magic_records(n);
    text[2] = '\x08';
    text[3] = '\x00';
    return text;
}

class CatalogueInput : public testing::in_temp_folder {};

TEST_F(CatalogueInput, FormatOfEachFileByContentAndName) {
    const std::string main = testing::tycho2_main_line({});
    const std::string supplement = testing::tycho2_supplement_line({});
    const std::string sao = testing::catalogue_text({testing::sao_line(star_fields{})});
    const std::string ppm = testing::catalogue_text({testing::ppm_line(star_fields{})});
    std::string no_bar = main;
    no_bar[27] = ' ';
    struct detection_case {
        const char* name;
        std::string file, content;
        const catalogue_format* asked;
        const catalogue_format *sao_kind, *ppm_kind;  // what is read under each kind
    };
    const detection_case cases[] = {
        {"SAO layout", "sao_complete.txt", sao, A, S, P},
        {"PPM layout", "ppm_complete.txt", ppm, A, S, P},
        {"SAO layout, compressed", "sao.txt.gz", testing::gzip_text(sao), A, S, P},
        {"an empty file", "empty.txt", "", A, S, P},
        {"Tycho-2 main", "tyc2.dat.00", lines_of({main, main}), A, T, T},
        {"Tycho-2 main, LF and compressed", "tyc2.dat.01.gz", testing::gzip_text(lines_of({main}, "\n")), A, T, T},
        {"Tycho-2 supplement", "suppl_1.dat", lines_of({supplement}), A, T, T},
        {"Tycho-2 supplement ending at its last separator", "suppl_2.dat", lines_of({supplement.substr(0, 115)}), A,
         T, T},
        {"a first line one byte short of Tycho-2", "a.txt", lines_of({main.substr(0, 205), main}), A, S, P},
        {"a first line without every separator", "b.txt", lines_of({no_bar, main}), A, S, P},
        {"Tycho-2 records after a header line", "c.txt", lines_of({"header", main}), A, S, P},
        {"zone file", "z001", records(3), A, U, U},
        {"zone file, last zone, compressed", "z900.gz", testing::gzip_text(records(2)), A, U, U},
        // Compression is told by the name alone in a format of binary records:
        // a zone's first right ascension may give any first bytes.
        {"zone file starting as gzip's magic", "z802", gzip_magic_records(3), A, U, U},
        {"zone file starting as a whole gzip header", "z803", gzip_header_records(3), A, U, U},
        {"zone name, size not whole records", "z002", records(3) + "x", A, S, P},
        {"zone 000 is no zone", "z000", records(3), A, S, P},
        {"zone 901 is no zone", "z901", records(3), A, S, P},
        {"zone records under another name", "zone.bin", records(3), A, S, P},
        {"asked: SAO layout over Tycho-2", "d.txt", lines_of({main}), S, S, S},
        {"asked: PPM layout over a zone file", "z003", records(3), P, P, P},
        {"asked: Tycho-2 over the SAO layout", "e.txt", sao, T, T, T},
        {"asked: UCAC4 over any name and size", "f.bin", records(3) + "xy", U, U, U},
        {"a table", "result.csv", table_text(0), A, X, X},
        {"a table after a byte-order mark", "bom.csv", "\xEF\xBB\xBF" + table_text(0), A, X, X},
        {"a table whose header row is wider than a probe", "select_star.csv", table_text(0, 150), A, X, X},
        {"the same, compressed", "select_star.csv.gz", testing::gzip_text(table_text(0, 150)), A, X, X},
        {"a first line wider than a probe, with separators, naming no position", "g.txt",
         lines_of({std::string(600, ',') + std::string(600, 'x'), "ra,dec"}), A, S, P},
        {"a first line wider than a probe without a separator", "h.txt", lines_of({std::string(1200, 'x')}), A, S,
         P},
        {"an ECSV table after a byte-order mark, its comments beyond a probe", "bom.ecsv",
         "\xEF\xBB\xBF" + table_text(4000), A, X, X},
    };
    for (const detection_case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(c.file, c.content);
        for (const catalogue_kind kind : {catalogue_kind::sao, catalogue_kind::ppm}) {
            const detected d = detect({c.file}, c.asked, kind);
            EXPECT_EQ(d.error, 0);
            EXPECT_EQ(d.format, kind == catalogue_kind::sao ? c.sao_kind : c.ppm_kind);
        }
    }
}

// A table in a form that no layout has, an ECSV file or the catalogue
// service's TSV, is taken as a table though it names no position, and
// refused with the names it could have had, not read as no stars.
TEST_F(CatalogueInput, ATableInItsOwnFormNamingNoPositionIsRefusedInWords) {
    const std::string service_form = "#Coosys\tH_1991.250:\tICRS\nRAICRS\tDEICRS\tHIP\tVmag\n"
                                     "deg\tdeg\t\tmag\n------------\t------------\t------\t-----\n"
                                     "101.28854105\t-16.71314306\t 32349\t-1.44\n";
    std::string commented = service_form;
    commented.insert(commented.find("deg"), "# units\n");
    std::string galactic = table_text(4000);
    galactic.replace(galactic.find("ra,dec"), 6, "l,b");
    const std::pair<const char*, std::string> cases[] = {
        {"ecsv.csv", "# %ECSV 1.0\n# ---\n# delimiter: ','\n# datatype:\n# - {name: source_id, datatype: int64}\n"
                     "# - {name: teff, unit: K, datatype: float32}\nsource_id,teff\n1,5000\n"},
        {"galactic_beyond_a_probe.csv", galactic},
        {"service.tsv", service_form},
        {"service_commented.tsv", commented},
    };
    for (const auto& [file, content] : cases) {
        SCOPED_TRACE(file);
        write_file(file, content);
        const detected d = detect({file});
        EXPECT_EQ(d.format, X);
        EXPECT_NE(d.message.find("names no right ascension and declination (ra and dec, RA_ICRS and DE_ICRS"),
                  std::string::npos)
            << d.message;
    }
}

#ifdef TAVIRCONV_TEST_CATALOGUES
// The catalogues the project's tests and samples use stay in the layout of
// their kind.
TEST_F(CatalogueInput, TheProjectsCatalogues) {
    for (const char* name : {"samples/sao_complete.txt", "samples/ppm_complete.txt", "tests/cli/bright_stars_sao.txt"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(TAVIRCONV_TEST_CATALOGUES) + "/" + name;
        EXPECT_EQ(detect({path}, A, catalogue_kind::sao).format, S);
        EXPECT_EQ(detect({path}, A, catalogue_kind::ppm).format, P);
    }
}
#endif

TEST_F(CatalogueInput, ATycho2FolderReadsItsRecordsInNameOrder) {
    const std::string main = lines_of({testing::tycho2_main_line({})});
    std::filesystem::create_directory("I259");
    write_file("I259/tyc2.dat.01.gz", testing::gzip_text(main));
    write_file("I259/tyc2.dat.00.gz", testing::gzip_text(main));
    write_file("I259/suppl_1.dat.gz", testing::gzip_text(lines_of({testing::tycho2_supplement_line({})})));
    write_file("I259/index.dat.gz", testing::gzip_text("      1|     1|  0.00|  1.00|  0.00|  1.00\n"));
    write_file("I259/guide.pdf", std::string("%PDF-1.3\0\xff", 10));
    write_file("I259/.tyc2.dat.02.gz", testing::gzip_text(main));  // hidden
    write_file("I259/sao_tavr.dat", main);                         // a database, never read
    std::filesystem::create_directory("I259/old");
    write_file("I259/old/tyc2.dat.03", main);  // folders inside are not read

    // The ReadMe of one line, or as the data centre ships it: its
    // description of index.dat, which holds no star, tells no format.
    const std::string sep = join_path("I259", "");
    for (const std::string& readme : {std::string("I/259  The Tycho-2 Catalogue\n"), testing::tycho2_readme()}) {
        SCOPED_TRACE(readme.substr(0, readme.find('\n')));
        write_file("I259/ReadMe", readme);
        const detected d = detect({"I259"});
        EXPECT_EQ(d.error, 0);
        EXPECT_EQ(d.format, T);
        EXPECT_EQ(d.files,
                  (std::vector<std::string>{sep + "suppl_1.dat.gz", sep + "tyc2.dat.00.gz", sep + "tyc2.dat.01.gz"}));
    }

    // A trailing separator, and the folder with a file after it.
    write_file("suppl_2.dat", lines_of({testing::tycho2_supplement_line({})}));
    const detected more = detect({sep, "suppl_2.dat"});
    EXPECT_EQ(more.error, 0);
    EXPECT_EQ(more.files.size(), 4u);
    EXPECT_EQ(more.files.back(), "suppl_2.dat");
}

TEST_F(CatalogueInput, AUcac4FolderReadsItsZoneFilesFromU4b) {
    std::filesystem::create_directories("UCAC4/u4b");
    std::filesystem::create_directories("UCAC4/u4i");
    write_file("UCAC4/u4b/z002", records(2));
    write_file("UCAC4/u4b/z001", records(1));
    write_file("UCAC4/u4b/z003", records(1) + "torn");  // still a zone file of the folder
    write_file("UCAC4/u4b/README", "zone files\n");
    write_file("UCAC4/u4i/u4hpm.dat", "1 644 101666 41087 31413 1140226325 463469832 20000\n");
    for (const std::string name : {"UCAC4", "UCAC4/u4b"}) {
        SCOPED_TRACE(name);
        catalogue_input input;
        reading_failure failure;
        ASSERT_TRUE(find_catalogue_files({name}, A, catalogue_kind::sao, false, input, failure));
        ASSERT_EQ(input.files.size(), 3u);
        EXPECT_EQ(base_name(input.files[0].name), "z001");
        EXPECT_EQ(base_name(input.files[2].name), "z003");
        EXPECT_EQ(input.files[2].size, 78u + 4u);
        EXPECT_EQ(detect({name}).format, U);
    }
    // Which u4hpm.dat is read shows in the one that cannot be: the sibling
    // u4i/'s, then the one beside the zone files first, for a single zone
    // file too.
    const std::string malformed = "1 x\n";
    write_file("UCAC4/u4i/u4hpm.dat", malformed);
    EXPECT_EQ(detect({"UCAC4"}).failed_name,
              join_path(join_path(join_path(join_path("UCAC4", "u4b"), ".."), "u4i"), "u4hpm.dat"));
    write_file("UCAC4/u4b/u4hpm.dat", malformed);
    EXPECT_EQ(detect({join_path("UCAC4/u4b", "z002")}).failed_name, join_path("UCAC4/u4b", "u4hpm.dat"));
}

TEST_F(CatalogueInput, NamesThatCannotBeReadAsOneCatalogue) {
    const std::string main = lines_of({testing::tycho2_main_line({})});
    const std::string sao = testing::catalogue_text({testing::sao_line(star_fields{})});
    std::filesystem::create_directory("empty");
    std::filesystem::create_directory("layouts");
    write_file("layouts/sao_complete.txt", sao);
    std::filesystem::create_directory("mixed");
    write_file("mixed/tyc2.dat.00", main);
    write_file("mixed/z001", records(1));
    write_file("tyc2.dat.00", main);
    write_file("sao_complete.txt", sao);
    write_file("z001", records(1));

    struct failure_case {
        const char* name;
        std::vector<std::string> names;
        const catalogue_format* asked;
        std::string failed_name;
    };
    const failure_case cases[] = {
        {"an empty folder", {"empty"}, A, "empty"},
        {"a folder of layout files alone", {"layouts"}, A, "layouts"},
        {"a folder without a Tycho-2 file, asked for", {"layouts"}, T, "layouts"},
        {"Tycho-2 and UCAC4 in one folder", {"mixed"}, A, join_path("mixed", "z001")},
        {"a layout file after Tycho-2", {"tyc2.dat.00", "sao_complete.txt"}, A,
         "sao_complete.txt"},
        {"Tycho-2 after a layout file", {"sao_complete.txt", "tyc2.dat.00"}, A, "tyc2.dat.00"},
        {"a zone file after Tycho-2", {"tyc2.dat.00", "z001"}, A, "z001"},
        {"a missing file after Tycho-2", {"tyc2.dat.00", "missing"}, A, "missing"},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        const detected d = detect(c.names, c.asked);
        EXPECT_NE(d.error, 0);
        EXPECT_EQ(d.failed_name, c.failed_name);
    }
    // Asked for, a folder of layout files is read whole.
    const detected d = detect({"layouts"}, S);
    EXPECT_EQ(d.error, 0);
    EXPECT_EQ(d.format, S);
}

}  // namespace
}  // namespace tavirconv
