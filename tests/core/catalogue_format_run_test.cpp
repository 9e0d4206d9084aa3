// Whole runs over Tycho-2 and UCAC4 catalogues as the data centre ships
// them: folders of parts, compressed or not; record numbers across files;
// rejected records named by file; u4hpm.dat; the reading's progress.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "catalogue_records.h"
#include "gzip_text.h"
#include "recording_front_end.h"
#include "run/conversion_run.h"
#include "run_fixture.h"
#include "run_records.h"
#include "system/folder.h"

namespace tavirconv {
namespace {

using testing::tycho2_main_fields;
using testing::tycho2_supplement_fields;
using testing::ucac4_fields;

using testing::collected_rejects;
using testing::record_seen;
using testing::records_of;

std::string lines_of(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
}

tycho2_main_fields main_with_vt(const char* vt) {
    tycho2_main_fields f;
    f.bt = "";
    f.vt = vt;
    return f;
}

class CatalogueFormatRun : public testing::in_temp_folder {
protected:
    run_result run(testing::recording_front_end& ops, std::vector<std::string> names, reject_sink* rejects = nullptr,
                   std::chrono::milliseconds progress_delay = std::chrono::milliseconds(750),
                   scan_setting scan = {0, 600}) {
        ops.step = toggle::sort_three;
        ops.spin = 234;
        run_options options;
        options.catalogue_names = std::move(names);
        options.rejects = rejects;
        options.reading_progress_delay = progress_delay;
        options.scan = scan;  // records fall across chunks
        return start_run(ops, options);
    }
};

TEST_F(CatalogueFormatRun, Tycho2PartsInAFolderAreOneCatalogueNumberedInNameOrder) {
    const std::vector<std::string> part_0 = {testing::tycho2_main_line(main_with_vt("9.000")),
                                             testing::tycho2_main_line(main_with_vt("3.000")),
                                             testing::tycho2_main_line(main_with_vt("6.000"))};
    const std::vector<std::string> part_1 = {testing::tycho2_main_line(main_with_vt("7.000")),
                                             testing::tycho2_main_line(main_with_vt("7.000")).substr(0, 150),
                                             testing::tycho2_main_line({})};
    tycho2_supplement_fields h;
    h.mflag = 'H';
    h.bt = "";
    h.vt = "1.000";
    const std::vector<std::string> supplement = {testing::tycho2_supplement_line(h)};
    std::filesystem::create_directory("I259");
    write_file("I259/tyc2.dat.00.gz", testing::gzip_text(lines_of(part_0)));
    write_file("I259/tyc2.dat.01.gz", testing::gzip_text(lines_of(part_1)));
    write_file("I259/suppl_1.dat.gz", testing::gzip_text(lines_of(supplement)));
    write_file("I259/ReadMe", "I/259  The Tycho-2 Catalogue\n");

    testing::recording_front_end ops;
    collected_rejects rejects;
    const run_result r = run(ops, {"I259"}, &rejects);
    ASSERT_EQ(r.ending, run_ending::completed);
    EXPECT_EQ(r.record_word, "lines");
    EXPECT_EQ(r.rejected_lines, 1);
    // Bands of 3 magnitudes from -2.0: the supplement's Hp 1.0 first, then
    // by band in the order read; the torn record keeps its number, 6.
    const std::vector<record_seen> expected = {
        {1, 10, 0xFF}, {3, 30, 0xFF}, {4, 60, 0xFF}, {5, 70, 0xFF}, {2, 90, 0xFF}, {7, 80, 0x3F}};
    EXPECT_EQ(records_of(read_file("sao_tavr.dat")), expected);
    EXPECT_EQ(rejects.lines, (std::vector<std::string>{join_path("I259", "tyc2.dat.01.gz") + ":2 record_length " +
                                                       part_1[1]}));
    EXPECT_TRUE(ops.reading_progress.empty());

    // The same records in one plain file give the same database: each
    // record is a main or a supplement record by its own length.
    const std::string database = read_file("sao_tavr.dat");
    write_file("tycho2.dat", lines_of(supplement) + lines_of(part_0) + lines_of(part_1));
    testing::recording_front_end one_file;
    ASSERT_EQ(run(one_file, {"tycho2.dat"}).ending, run_ending::completed);
    EXPECT_EQ(read_file("sao_tavr.dat"), database);
    EXPECT_EQ(one_file.events, ops.events);
}

TEST_F(CatalogueFormatRun, Ucac4ZonesNumberTheirOwnRecordsAndFastMotionsComeFromU4hpm) {
    ucac4_fields fast_listed, fast_unlisted, no_magnitude, bright;
    fast_listed.pm_ra = fast_unlisted.pm_ra = 32767;
    fast_listed.star = 200137;
    no_magnitude.apass_v = no_magnitude.magm = no_magnitude.maga = 20000;
    bright.apass_v = 2000;
    std::filesystem::create_directories("UCAC4/u4b");
    std::filesystem::create_directories("UCAC4/u4i");
    write_file("UCAC4/u4b/z001", testing::ucac4_record({}) + testing::ucac4_record(bright));
    const std::string z002 = testing::ucac4_record(fast_listed) + testing::ucac4_record(fast_unlisted) +
                             testing::ucac4_record(no_magnitude);
    write_file("UCAC4/u4b/z002", z002);
    write_file("UCAC4/u4b/z003", testing::ucac4_record(bright) + std::string("\x01\x02\x03\xff", 4));
    write_file("UCAC4/u4i/u4hpm.dat", "200137 2 1 -37758 7655 782744223 98353832 20000\n");

    testing::recording_front_end ops;
    ops.sao = false;
    collected_rejects rejects;
    run_result r = run(ops, {"UCAC4"}, &rejects);
    ASSERT_EQ(r.ending, run_ending::completed);
    EXPECT_EQ(r.record_word, "records");
    EXPECT_EQ(r.notes, (std::vector<std::string>{"Stars at their J2000 position, their motion not found in u4hpm.dat: 1"}));
    EXPECT_EQ(r.rejected_lines, 2);
    const std::vector<record_seen> expected = {
        {2, 20, 0x6F}, {1, 20, 0x6F}, {1, 125, 0x3F}, {1, 125, 0x3F}, {2, 125, 0x3F}};
    EXPECT_EQ(records_of(read_file("ppm_tavr.dat")), expected);
    const std::string zones = join_path("UCAC4", "u4b");
    ASSERT_EQ(rejects.lines.size(), 2u);
    EXPECT_EQ(rejects.lines[0], join_path(zones, "z002") + ":3 magnitude " +
                                    ucac4_record_text(reinterpret_cast<const unsigned char*>(z002.data()) + 156, 78));
    EXPECT_EQ(rejects.lines[1], join_path(zones, "z003") + ":2 record_length 010203ff");

    // Without u4hpm.dat both fast stars stay at J2000.
    std::filesystem::remove("UCAC4/u4i/u4hpm.dat");
    testing::recording_front_end again;
    again.sao = false;
    r = run(again, {"UCAC4"});
    ASSERT_EQ(r.ending, run_ending::completed);
    EXPECT_EQ(r.notes, (std::vector<std::string>{"Stars at their J2000 position, their motion not found in u4hpm.dat: 2"}));
}

// The files of a Tycho-2 or UCAC4 catalogue are read side by side, one a
// thread: whatever the threads and chunks, the same database and reports as
// one file read on one thread.
TEST_F(CatalogueFormatRun, FilesReadSideBySideGiveWhatOneFileGives) {
    std::filesystem::create_directories("I259");
    std::filesystem::create_directories("UCAC4/u4b");
    std::string all;
    const int sizes[] = {40, 0, 1, 90, 3, 25, 60};
    int vt = 0;
    for (int part = 0; part < 7; ++part) {
        std::vector<std::string> lines;
        std::string zone;
        for (int i = 0; i < sizes[part]; ++i) {
            const std::string magnitude = std::to_string(2 + vt++ % 17) + ".500";
            std::string line = testing::tycho2_main_line(main_with_vt(magnitude.c_str()));
            if (i % 17 == 5) line.resize(100);  // a torn record now and then
            lines.push_back(line);
            ucac4_fields f;
            f.apass_v = 2000 + 1000 * (vt % 15);
            if (i % 19 == 7) f.apass_v = f.magm = f.maga = 20000;
            zone += testing::ucac4_record(f);
        }
        const std::string text = lines_of(lines);
        all += text;
        const std::string name = "tyc2.dat.0" + std::to_string(part);
        write_file("I259/" + name + (part % 2 ? ".gz" : ""), part % 2 ? testing::gzip_text(text) : text);
        write_file("UCAC4/u4b/z00" + std::to_string(part + 1), zone);
    }
    write_file("tycho2.dat", all);

    const auto outcome = [&](std::vector<std::string> names, bool sao, scan_setting scan) {
        testing::recording_front_end ops;
        ops.sao = sao;
        collected_rejects rejects;
        const run_result r = run(ops, std::move(names), &rejects, std::chrono::milliseconds(750), scan);
        EXPECT_EQ(r.ending, run_ending::completed);
        return std::tuple{read_file(sao ? "sao_tavr.dat" : "ppm_tavr.dat"), ops.events, rejects.lines};
    };
    // One thread reads one file after another.
    const auto tycho2 = outcome({"I259"}, true, {1, 600});
    const auto ucac4 = outcome({"UCAC4"}, false, {1, 600});
    EXPECT_EQ(std::get<2>(tycho2).size(), 14u);
    EXPECT_EQ(std::get<2>(ucac4).size(), 11u);
    const auto one_file = outcome({"tycho2.dat"}, true, {});
    EXPECT_EQ(std::get<0>(one_file), std::get<0>(tycho2));
    EXPECT_EQ(std::get<1>(one_file), std::get<1>(tycho2));
    for (const scan_setting scan : {scan_setting{2, 520}, scan_setting{3, 700}, scan_setting{2, 4096}, scan_setting{}}) {
        SCOPED_TRACE(std::to_string(scan.threads) + " threads, chunks of " + std::to_string(scan.chunk_bytes));
        EXPECT_TRUE(outcome({"I259"}, true, scan) == tycho2);
        EXPECT_TRUE(outcome({"UCAC4"}, false, scan) == ucac4);
    }
}

TEST_F(CatalogueFormatRun, ReadingProgressAndAFileThatCannotBeRead) {
    std::filesystem::create_directory("I259");
    std::vector<std::string> many(400, testing::tycho2_main_line({}));
    write_file("I259/tyc2.dat.00", lines_of(many));
    write_file("I259/tyc2.dat.01", lines_of(many));

    // Shown at once when asked to: rising, within 0 to 100, the first band's
    // progress line after it.
    testing::recording_front_end ops;
    ASSERT_EQ(run(ops, {"I259"}, nullptr, std::chrono::milliseconds(0)).ending, run_ending::completed);
    ASSERT_FALSE(ops.reading_progress.empty());
    EXPECT_TRUE(std::is_sorted(ops.reading_progress.begin(), ops.reading_progress.end()));
    EXPECT_GE(ops.reading_progress.front(), 0);
    EXPECT_LE(ops.reading_progress.back(), 100);
    EXPECT_EQ(ops.progress.size(), 9u);
    const std::string database = read_file("sao_tavr.dat");

    // A part cut short: its name in the caption, the old database kept, and
    // the progress shown goes.
    const std::string broken = testing::gzip_text(lines_of(many));
    write_file("I259/tyc2.dat.01.gz", broken.substr(0, broken.size() / 2));
    testing::recording_front_end failed;
    const run_result r = run(failed, {"I259"}, nullptr, std::chrono::milliseconds(0));
    EXPECT_EQ(r.ending, run_ending::load_failed);
    EXPECT_EQ(failed.caption, "Error reading file: " + join_path("I259", "tyc2.dat.01.gz"));
    EXPECT_EQ(failed.beeps, 1);
    ASSERT_FALSE(failed.reading_progress.empty());
    EXPECT_EQ(failed.reading_progress.back(), -1);
    EXPECT_EQ(read_file("sao_tavr.dat"), database);
}

}  // namespace
}  // namespace tavirconv
