// Databases written by real runs read back to the stars that the catalogue
// reader delivered, within the resolution of the record's codes.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "catalogue/catalogue_layout.h"
#include "catalogue/line_store.h"
#include "catalogue/star_reader.h"
#include "database/database_reader.h"
#include "inspect/database_summary.h"
#include "recording_front_end.h"
#include "run/conversion_run.h"
#include "run_fixture.h"

namespace tavirconv {
namespace {

using testing::in_temp_folder;
using testing::recording_front_end;

struct catalogue_case {
    const char* path;
    bool sao;
};

const catalogue_case catalogues[] = {
    {TAVIRCONV_SAMPLES "/sao_complete.txt", true},
    {TAVIRCONV_SAMPLES "/ppm_complete.txt", false},
    {TAVIRCONV_GENERATED "/sao_generated.txt", true},
    {TAVIRCONV_GENERATED "/ppm_generated.txt", false},
};

class RoundTrip : public in_temp_folder {
protected:
    run_result convert(const catalogue_case& c, toggle step, int limit_tenths, const std::string& epoch) {
        recording_front_end ops;
        ops.sao = c.sao;
        (c.sao ? ops.sao_file : ops.ppm_file) = c.path;
        ops.step = step;
        ops.spin = limit_tenths;
        ops.epoch = epoch;
        return start_run(ops);
    }

    static std::string database_of(const catalogue_case& c) { return c.sao ? "sao_tavr.dat" : "ppm_tavr.dat"; }

    std::vector<stored_star> read_back(const catalogue_case& c, database_scan& scan) {
        std::vector<stored_star> stars;
        int error = 0;
        EXPECT_TRUE(scan_database(
            database_of(c), [&stars](std::int64_t, const stored_star& s) { stars.push_back(s); }, scan, error));
        return stars;
    }
};

TEST_F(RoundTrip, EveryRecordReadsBackAsTheReaderDeliveredIt) {
    // One band (no sorting, to 23.0): the records are the catalogue's stars in
    // the catalogue's order.
    constexpr double epoch = 2016.0;
    constexpr double ra_step = 2 * std::numbers::pi / 16777215;
    constexpr double dec_step = std::numbers::pi / 2 / 8388607;
    int past_a_pole = 0;
    for (const catalogue_case& c : catalogues) {
        SCOPED_TRACE(c.path);
        const catalogue_layout& layout = c.sao ? sao_layout : ppm_layout;
        line_store store;
        ASSERT_EQ(store.load_file(c.path), 0);
        std::vector<catalogue_star> delivered;
        for (std::int32_t i = 44; i < store.count(); ++i) {
            if (!layout.is_star_line(store.line(i))) continue;
            const star_line_reading r = read_star_line(store.line(i), layout, epoch);
            ASSERT_EQ(r.fault, fp_fault::none);
            if (r.star.magnitude_tenths > -20 && r.star.magnitude_tenths <= 230) delivered.push_back(r.star);
        }
        ASSERT_GT(delivered.size(), 300u);

        const run_result run = convert(c, toggle::sort_none, 230, "2016");
        ASSERT_EQ(run.ending, run_ending::completed);
        database_scan scan;
        const std::vector<stored_star> stars = read_back(c, scan);
        ASSERT_EQ(stars.size(), delivered.size());
        EXPECT_EQ(run.stars_done, static_cast<std::int32_t>(stars.size()));

        int mismatches = 0;
        for (std::size_t i = 0; i < stars.size() && mismatches < 5; ++i) {
            const stored_star& got = stars[i];
            const catalogue_star& want = delivered[i];
            // A star that its motion carried past a pole stands on the far
            // side of it: half a turn round in RA, its Dec turned back.
            double want_ra = want.ra, want_dec = want.dec;
            if (std::fabs(want_dec) > std::numbers::pi / 2) {
                want_ra += std::numbers::pi;
                want_dec = std::copysign(std::numbers::pi, want_dec) - want_dec;
                ++past_a_pole;
            }
            const double ra_off = std::remainder(got.ra() - want_ra, 2 * std::numbers::pi);
            const double dec_off = got.dec() - want_dec;
            const bool same = std::fabs(ra_off) <= ra_step / 2 * (1 + 1e-9) &&
                              std::fabs(dec_off) <= dec_step / 2 * (1 + 1e-9) && got.magnitude_readable() &&
                              got.magnitude_tenths() == want.magnitude_tenths && got.class_code == want.class_code &&
                              got.catalogue_number == (static_cast<std::uint32_t>(want.catalogue_number) & 0xFFFFFF);
            if (!same) {
                ++mismatches;
                ADD_FAILURE() << "record " << i << ": RA off by " << ra_off / ra_step << " steps, Dec by "
                              << dec_off / dec_step << " steps, magnitude " << got.magnitude_tenths() << " for "
                              << want.magnitude_tenths << ", class " << int(got.class_code) << " for "
                              << int(want.class_code);
            }
        }
    }
    // The SAO sample holds a star that its motion carries over the south pole.
    EXPECT_GT(past_a_pole, 0);
}

TEST_F(RoundTrip, OrderOfEachStepIsFoundAndTheCountIsTheRuns) {
    const struct {
        toggle step;
        double value;
    } steps[] = {{toggle::sort_tenth, 0.1}, {toggle::sort_one, 1.0}, {toggle::sort_three, 3.0}, {toggle::sort_none, 25.0}};
    for (const catalogue_case& c : catalogues) {
        for (const auto& s : steps) {
            SCOPED_TRACE(std::string(c.path) + ", step " + std::to_string(s.value));
            const run_result run = convert(c, s.step, 234, "2016");
            ASSERT_EQ(run.ending, run_ending::completed);
            database_summary summary;
            database_scan scan;
            for (const stored_star& star : read_back(c, scan)) summary.add(summary.stars(), star);
            EXPECT_EQ(summary.stars(), run.stars_done);
            EXPECT_EQ(summary.band_order(), std::vector<double>{s.value});
        }
    }
}

}  // namespace
}  // namespace tavirconv
