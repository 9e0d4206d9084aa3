#include "run/conversion_run.h"

#include <gtest/gtest.h>


#include "catalogue_lines.h"
#include "database/star_database.h"
#include "recording_front_end.h"
#include "run_fixture.h"

namespace tavirconv {
namespace {

using testing::recording_front_end;
using testing::star_fields;

std::string star_with(const char* magnitude, const char* spectral = "K0", const char* number = "1") {
    star_fields f;
    f.magnitude = magnitude;
    f.spectral = spectral;
    f.number = number;
    return testing::sao_line(f);
}

class ConversionRun : public testing::in_temp_folder {
protected:
    run_result run(recording_front_end& ops, bool straightforward = false) {
        return start_run(ops, testing::read_by(straightforward));
    }
    // Records of the database file after its header.
    std::vector<std::string> records() {
        std::string bytes = read_file("sao_tavr.dat");
        std::vector<std::string> out;
        for (std::size_t at = header_size; at + record_size <= bytes.size(); at += record_size)
            out.push_back(bytes.substr(at, record_size));
        return out;
    }
};

TEST_F(ConversionRun, DefaultSettingsWriteTheBandsBrightestFirst) {
    write_file("sao_complete.txt",
               testing::catalogue_text({star_with(" 6.3", "K0", "1"), star_with(" 1.5", "G2", "2"),
                                        star_with("14.0", "A0", "3"), star_with("14.1", "A0", "4"),
                                        star_with("-1.9", "B0", "5"), star_with(" 6.3", "x5", "6")}));
    recording_front_end ops;
    run_result r = run(ops);
    ASSERT_EQ(r.ending, run_ending::completed);
    EXPECT_EQ(r.stars_done, 5);

    ASSERT_EQ(ops.progress.size(), 132u);
    EXPECT_EQ(ops.progress.front(), "Now doing magnitude: -2.0 to 1.0    Stars done: 1");
    EXPECT_EQ(ops.progress.back(), "Now doing magnitude: 14.0 to 14.0    Stars done: 5");
    EXPECT_EQ(ops.status, ops.progress.back());
    EXPECT_EQ(ops.caption, ops.progress.back());
    ASSERT_EQ(ops.messages.size(), 1u);
    EXPECT_EQ(ops.messages[0].text, "Ready.   Stars done:5");
    EXPECT_EQ(ops.messages[0].caption, "Ready");
    EXPECT_EQ(ops.messages[0].icon, message_icon::information);
    EXPECT_FALSE(ops.epoch_red);
    // The unknown letter is reported once in each of the 132 passes.
    EXPECT_EQ(ops.diagnostics.size(), 132u);
    EXPECT_EQ(ops.diagnostics[0], "not found first spectrum letter:x\r\n");

    const std::string bytes = read_file("sao_tavr.dat");
    ASSERT_EQ(bytes.size(), header_size + 5 * record_size);
    EXPECT_EQ(bytes.substr(0, header_size), build_header(catalogue_kind::sao, "2016"));
    std::vector<int> numbers;
    for (const auto& rec : records()) numbers.push_back(static_cast<unsigned char>(rec[0]));
    EXPECT_EQ(numbers, (std::vector<int>{5, 2, 1, 6, 3}));
}

TEST_F(ConversionRun, EpochTexts) {
    write_file("sao_complete.txt", testing::catalogue_text({star_with(" 6.3")}));
    for (const char* good : {"2016", "2016.5", "+2016", "2.016E3", "   2016"}) {
        SCOPED_TRACE(good);
        recording_front_end ops;
        ops.epoch = good;
        ASSERT_EQ(run(ops).ending, run_ending::completed);
        EXPECT_EQ(read_file("sao_tavr.dat").substr(0, header_size), build_header(catalogue_kind::sao, good));
        EXPECT_FALSE(ops.epoch_red);
    }
    write_file("sao_tavr.dat", "old content");
    for (const char* bad : {"", "2016 ", "20l6", "   "}) {
        SCOPED_TRACE(bad);
        recording_front_end ops;
        ops.epoch = bad;
        ASSERT_EQ(run(ops).ending, run_ending::epoch_rejected);
        EXPECT_EQ(ops.events, std::vector<std::string>{"epoch red"});
        EXPECT_EQ(read_file("sao_tavr.dat"), "old content");
    }
    recording_front_end ops;
    ops.epoch = "1E999";
    run_result r = run(ops);
    EXPECT_EQ(r.ending, run_ending::failed);
    EXPECT_EQ(r.error_text, "Floating point overflow.");
    EXPECT_EQ(read_file("sao_tavr.dat"), "old content");
}

TEST_F(ConversionRun, UnreadableCatalogueLeavesTheDatabaseAlone) {
    write_file("sao_tavr.dat", "the last good database");
    for (bool powerdown : {false, true}) {
        recording_front_end ops;
        ops.sao_file = "no such catalogue.txt";
        ops.powerdown = powerdown;
        run_result r = run(ops);
        EXPECT_EQ(r.ending, run_ending::load_failed);
        EXPECT_EQ(ops.events, (std::vector<std::string>{"epoch normal", "beep",
                                                        "caption Error reading file: no such catalogue.txt"}));
        EXPECT_EQ(read_file("sao_tavr.dat"), "the last good database");
    }
}

TEST_F(ConversionRun, ShortCatalogueWritesOnlyTheHeader) {
    std::string text;
    for (int i = 0; i < 44; ++i) text += star_with(" 6.3") + "\n";  // all within the header lines
    write_file("ppm_complete.txt", text);
    recording_front_end ops;
    ops.sao = false;
    ops.step = toggle::sort_none;
    run_result r = run(ops);
    EXPECT_EQ(r.ending, run_ending::completed);
    EXPECT_EQ(ops.progress, std::vector<std::string>{"Now doing magnitude: -2.0 to 14.0    Stars done: 0"});
    EXPECT_EQ(ops.messages.at(0).text, "Ready.   Stars done:0");
    EXPECT_EQ(read_file("ppm_tavr.dat"), build_header(catalogue_kind::ppm, "2016"));
}

TEST_F(ConversionRun, StopKeyEndsTheRunAfterTheBand) {
    write_file("sao_complete.txt", testing::catalogue_text({star_with(" 6.3", "K0", "1"), star_with(" 0.5", "K0", "2"),
                                                            star_with(" 1.5", "K0", "3")}));
    for (bool straightforward : {false, true}) {
        recording_front_end ops;
        ops.step = toggle::sort_one;
        ops.stop_after = [](int band) { return band == 2; };
        run_result r = run(ops, straightforward);
        EXPECT_EQ(r.ending, run_ending::stopped);
        EXPECT_EQ(ops.progress.size(), 1u);  // no progress line for the band that stopped
        EXPECT_TRUE(ops.messages.empty());
        EXPECT_EQ(records().size(), 2u);     // -2.0 to 1.0 and 1.0 to 2.0
    }
}

TEST_F(ConversionRun, PowerDownOnlyAfterMoreThanAHundredStars) {
    const struct {
        int stars;
        bool checked;
        bool powered;
    } cases[] = {{100, true, false}, {101, true, true}, {101, false, false}, {500, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stars) + (c.checked ? " checked" : " not checked"));
        std::vector<std::string> lines;
        for (int i = 0; i < c.stars; ++i) lines.push_back(star_with(" 6.3", "K0", "7"));
        write_file("sao_complete.txt", testing::catalogue_text(lines));
        for (const char* text : {"Shutdown Initiated", ""}) {
            recording_front_end ops;
            ops.powerdown = c.checked;
            ops.power_down_text = text;
            ASSERT_EQ(run(ops).ending, run_ending::completed);
            EXPECT_EQ(ops.power_downs, c.powered ? 1 : 0);
            EXPECT_EQ(ops.messages.size(), c.powered ? 0u : 1u);
            if (c.powered) {
                EXPECT_EQ(ops.events.back(), "status " + std::string(text));
                EXPECT_EQ(ops.status, text);
            }
        }
    }
}

TEST_F(ConversionRun, ArithmeticErrorEndsTheFirstPassAtItsLine) {
    write_file("sao_complete.txt", testing::catalogue_text({star_with(" 0.5", "K0", "1"), star_with(" 6.3", "x1", "2"),
                                                            star_with("9E99", "x2", "3"), star_with(" 0.7", "K0", "4")}));
    // The record before the error was written, into the new file; the old
    // database stays, and the new file goes.
    write_file("sao_tavr.dat", "an older database");
    for (bool straightforward : {false, true}) {
        recording_front_end ops;
        run_result r = run(ops, straightforward);
        EXPECT_EQ(r.ending, run_ending::failed);
        EXPECT_EQ(r.error_text, "Invalid floating point operation.");
        EXPECT_TRUE(ops.progress.empty());
        EXPECT_TRUE(ops.messages.empty());
        EXPECT_EQ(ops.diagnostics, std::vector<std::string>{"not found first spectrum letter:x\r\n"});
        EXPECT_EQ(read_file("sao_tavr.dat"), "an older database");
        EXPECT_EQ(folder_names(), (std::vector<std::string>{"sao_complete.txt", "sao_tavr.dat"}));
    }
}

TEST_F(ConversionRun, HugeAnglesEndPromptly) {
    star_fields ra;
    ra.ra_seconds = "9E300";
    star_fields moving;
    moving.ra_motion = "0.9";
    write_file("sao_complete.txt", testing::catalogue_text({testing::sao_line(ra), testing::sao_line(moving)}));
    recording_front_end ops;
    ops.epoch = "1E15";
    ops.step = toggle::sort_none;
    run_result r = run(ops);
    EXPECT_EQ(r.ending, run_ending::completed);
    EXPECT_EQ(r.stars_done, 2);
}

TEST_F(ConversionRun, DatabaseThatIsAFolderEndsTheRunWithTheIoError) {
    write_file("sao_complete.txt", testing::catalogue_text({star_with(" 6.3")}));
    std::filesystem::create_directory("sao_tavr.dat");
    recording_front_end ops;
    run_result r = run(ops);
    EXPECT_EQ(r.ending, run_ending::failed);
    EXPECT_EQ(r.error_text, std::string("Cannot write sao_tavr.dat: ") + testing::folder_as_file_error);
    EXPECT_EQ(folder_names(), (std::vector<std::string>{"sao_complete.txt", "sao_tavr.dat"}));
    EXPECT_TRUE(ops.messages.empty());
}

// The run under a file-size limit: its ending, and the text of its message
// box and error box, joined by "|".
run_result run_with_size_limit(std::uint64_t limit, recording_front_end& ops, std::string& shown,
                               bool straightforward = false) {
    const std::string out = testing::run_under_size_limit(limit, [&] {
        run_result r = start_run(ops, testing::read_by(straightforward));
        return std::to_string(static_cast<int>(r.ending)) + "\n" +
               (ops.messages.empty() ? std::string() : ops.messages[0].text + "|") + r.error_text;
    });
    const std::size_t newline = out.find('\n');
    run_result r;
    r.ending = static_cast<run_ending>(std::stoi(out.substr(0, newline)));
    shown = out.substr(newline + 1);
    return r;
}

TEST_F(ConversionRun, DiskFullKeepsTheOldDatabase) {
    std::vector<std::string> lines;
    for (int i = 0; i < 50; ++i) lines.push_back(star_with(" 6.3", "K0", "9"));
    write_file("sao_complete.txt", testing::catalogue_text(lines));
    write_file("sao_tavr.dat", "an older database");
    if (!testing::can_limit_file_size) GTEST_SKIP() << "no file-size limit on this system";
    for (bool straightforward : {false, true}) {
        recording_front_end ops;
        std::string error;
        run_result r = run_with_size_limit(header_size + 7 * record_size + 5, ops, error, straightforward);
        EXPECT_EQ(r.ending, run_ending::failed);
        EXPECT_EQ(error, "Cannot write sao_tavr.dat: Disk full.");
        EXPECT_EQ(read_file("sao_tavr.dat"), "an older database");
        EXPECT_EQ(folder_names(), (std::vector<std::string>{"sao_complete.txt", "sao_tavr.dat"}));
    }
}

TEST_F(ConversionRun, ShortHeaderWriteShowsTheErrorBox) {
    if (!testing::can_limit_file_size) GTEST_SKIP() << "no file-size limit on this system";
    write_file("sao_complete.txt", testing::catalogue_text({star_with(" 6.3")}));
    recording_front_end ops;
    std::string shown;
    run_result r = run_with_size_limit(50, ops, shown);
    EXPECT_EQ(r.ending, run_ending::header_short);
    EXPECT_EQ(shown, "ERROR !!! Can\"t create file files. Close TAVIR|");
}

TEST(ErrorBoxText, FullStopRule) {
    EXPECT_EQ(error_box_text("Disk full"), "Disk full.");
    EXPECT_EQ(error_box_text("I/O error 21"), "I/O error 21.");
    EXPECT_EQ(error_box_text("Done."), "Done.");
    EXPECT_EQ(error_box_text("What?"), "What?.");
    EXPECT_EQ(error_box_text("Oops!"), "Oops!");
    EXPECT_EQ(error_box_text(""), "");
}

}  // namespace
}  // namespace tavirconv
