// The scanned band pass must do exactly what the straightforward one does:
// asking the reader star by star, band by band, one write per record.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "catalogue_lines.h"
#include "recording_front_end.h"
#include "run/conversion_run.h"
#include "run_fixture.h"

namespace tavirconv {
namespace {

using testing::recording_front_end;
using testing::star_fields;

// A catalogue with all kinds of imperfect lines; with `faults`, a few lines
// whose arithmetic raises an error.
std::string imperfect_catalogue(bool sao, unsigned seed, bool faults) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto number = [&](double lo, double hi, int decimals) {
        double v = lo + (hi - lo) * (rng() / 4294967296.0);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
        return std::string(buf);
    };
    const char* spectral[] = {"K0", "A2", "G5", "B9", "M ", "  ", "x5", "a0", "D1", "+ ", "CE", "OB"};
    std::vector<std::string> lines;
    for (int i = 0; i < 400; ++i) {
        star_fields f;
        f.number = std::to_string(pick(300000));
        f.magnitude = number(-1.9, 23.9, pick(3) == 0 ? 2 : 1);
        f.spectral = spectral[pick(12)];
        f.ra_hours = std::to_string(pick(24));
        f.ra_minutes = std::to_string(pick(60));
        f.ra_seconds = number(0, 59.999, 3);
        f.dec_sign = pick(2) ? "-" : "+";
        f.dec_degrees = std::to_string(pick(90));
        f.dec_minutes = std::to_string(pick(60));
        f.dec_seconds = number(0, 59.99, 2);
        f.ra_motion = number(-0.05, 0.05, 4);
        f.dec_motion = number(-9.99, 9.99, 3);
        switch (pick(14)) {
        case 0: f.ra_motion = ""; break;
        case 1: f.ra_motion = "-.0012 "; break;
        case 2: f.magnitude = ""; break;
        case 3: f.dec_motion = "  "; break;
        case 4: f.number = "12.5"; break;
        case 5: f.magnitude = pick(2) ? "6.25" : "6.35"; break;
        case 6: f.ra_seconds = "9E300"; break;
        case 7: f.ra_hours = "23"; f.ra_minutes = "59"; f.ra_seconds = "59.999"; f.ra_motion = "0.0500"; break;
        default: break;
        }
        if (faults && pick(150) == 0) f.magnitude = "9E99";
        if (faults && pick(150) == 0) f.dec_motion = "9E306";
        std::string line = sao ? testing::sao_line(f, 80 + pick(3) * 20) : testing::ppm_line(f, 64 + pick(4));
        if (sao && pick(30) == 0) line[7] = 'x';
        if (pick(40) == 0) line.resize(static_cast<std::size_t>(pick(static_cast<int>(line.size()))));
        // Now and then a line far longer than its columns.
        if (pick(60) == 0) line += std::string(static_cast<std::size_t>(500 + pick(2500)), 'z');
        lines.push_back(line);
    }
    // Each kind of line break, in one catalogue or another.
    std::string text = testing::catalogue_text(lines), breaks[] = {"\r\n", "\r", "\n"};
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) {
        text.replace(at, 2, breaks[seed % 3]);
        at += breaks[seed % 3].size();
    }
    return text;
}

struct outcome {
    run_result result;
    std::vector<std::string> events;
    std::string file;
};

class ScannedPassMatchesStraightforward : public testing::in_temp_folder {
protected:
    outcome run(const recording_front_end& settings, bool straightforward) {
        recording_front_end ops = settings;
        std::filesystem::remove(settings.sao ? "sao_tavr.dat" : "ppm_tavr.dat");
        run_options options = testing::read_by(straightforward);
        // The streaming read in small chunks, so that lines and CR LF pairs
        // fall across chunk boundaries and some lines are longer than a
        // chunk, with one thread or several.
        const scan_setting scans[] = {{}, {1, 600}, {3, 700}, {2, 1500}};
        options.scan = scans[runs_ % std::size(scans)];
        // Now and then the diagnostics' text is made anew in every pass.
        if (runs_++ % 3 == 0) options.kept_diagnostic_text = 0;
        outcome o{start_run(ops, options), ops.events, {}};
        o.file = read_file(settings.sao ? "sao_tavr.dat" : "ppm_tavr.dat");
        return o;
    }

private:
    unsigned runs_ = 0;
};

TEST_F(ScannedPassMatchesStraightforward, OnImperfectCatalogues) {
    std::map<run_ending, int> endings;
    for (bool sao : {true, false}) {
        for (unsigned seed : {1u, 2u, 3u}) {
            const bool faults = seed == 3;
            write_file(sao ? "sao_complete.txt" : "ppm_complete.txt", imperfect_catalogue(sao, seed, faults));
            for (toggle step : {toggle::sort_tenth, toggle::sort_one, toggle::sort_three, toggle::sort_none}) {
                for (int limit : {20, 57, 140, 234}) {
                    for (const char* epoch : {"2016", "1950.5", "1E17"}) {
                        recording_front_end settings;
                        settings.sao = sao;
                        settings.step = step;
                        settings.spin = limit;
                        settings.epoch = epoch;
                        if (limit == 57) settings.stop_after = [](int band) { return band == 2; };
                        SCOPED_TRACE(std::string(sao ? "sao" : "ppm") + " seed " + std::to_string(seed) +
                                     " step " + std::to_string(static_cast<int>(step)) + " limit " +
                                     std::to_string(limit) + " epoch " + epoch);
                        outcome fast = run(settings, false);
                        outcome slow = run(settings, true);
                        ASSERT_EQ(fast.result.ending, slow.result.ending);
                        EXPECT_EQ(fast.result.error_text, slow.result.error_text);
                        EXPECT_EQ(fast.result.stars_done, slow.result.stars_done);
                        EXPECT_EQ(fast.events, slow.events);
                        EXPECT_EQ(fast.file, slow.file);
                        ++endings[fast.result.ending];
                    }
                }
            }
        }
    }
    // The comparison covered runs that completed, stopped and failed.
    EXPECT_GT(endings[run_ending::completed], 0);
    EXPECT_GT(endings[run_ending::stopped], 0);
    EXPECT_GT(endings[run_ending::failed], 0);
}

// Under a file-size limit the disk fills in mid-pass: the same diagnostics
// must come out before the error, and neither way leaves a file.
TEST_F(ScannedPassMatchesStraightforward, WhenTheDiskFillsInMidPass) {
    std::vector<std::string> lines;
    for (int i = 0; i < 9000; ++i) {
        star_fields f;
        f.number = std::to_string(i);
        f.spectral = i % 7 == 0 ? "x1" : "K0";
        lines.push_back(testing::sao_line(f));
    }
    write_file("sao_complete.txt", testing::catalogue_text(lines));
    if (!testing::can_limit_file_size) GTEST_SKIP() << "no file-size limit on this system";
    const auto run_limited = [&](std::uint64_t limit, bool straightforward) {
        std::filesystem::remove("sao_tavr.dat");
        const std::string out = testing::run_under_size_limit(limit, [&] {
            recording_front_end ops;
            ops.step = toggle::sort_none;
            run_result r = start_run(ops, testing::read_by(straightforward));
            return r.error_text + "\n" + std::to_string(ops.diagnostics.size()) + "\n";
        });
        return std::make_pair(out, folder_names());
    };
    for (std::uint64_t records : {0, 1, 6, 7, 4095, 4096, 5000}) {
        const std::uint64_t limit = 111 + 11 * records + 5;
        SCOPED_TRACE(records);
        auto fast = run_limited(limit, false);
        auto slow = run_limited(limit, true);
        EXPECT_EQ(fast.first, slow.first);
        EXPECT_TRUE(fast.first.starts_with("Cannot write sao_tavr.dat: Disk full.\n"));
        EXPECT_EQ(fast.second, std::vector<std::string>{"sao_complete.txt"});
        EXPECT_EQ(slow.second, std::vector<std::string>{"sao_complete.txt"});
    }
}

}  // namespace
}  // namespace tavirconv
