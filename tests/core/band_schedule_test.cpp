#include "run/band_schedule.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <vector>

#include "catalogue/catalogue_star.h"

namespace tavirconv {
namespace {

std::vector<band> bands_of(double step, int limit_tenths) {
    band_schedule s(step, static_cast<double>(static_cast<long double>(limit_tenths) / 10));
    std::vector<band> out;
    do out.push_back(s.current());
    while (s.advance());
    return out;
}

std::string label(const band& b) { return format_magnitude(b.start) + " to " + format_magnitude(b.start + b.width); }

TEST(BandSchedule, PassCountsAndBands) {
    const struct {
        double step;
        int limit;
        std::size_t passes;
        const char* first;
        const char* last;
    } cases[] = {
        {0.1, 20, 11, "-2.0 to 1.0", "1.9 to 2.0"},    {0.1, 140, 132, "-2.0 to 1.0", "14.0 to 14.0"},
        {0.1, 234, 225, "-2.0 to 1.0", "23.3 to 23.4"}, {1.0, 20, 2, "-2.0 to 1.0", "1.0 to 2.0"},
        {1.0, 140, 14, "-2.0 to 1.0", "13.0 to 14.0"},  {1.0, 234, 24, "-2.0 to 1.0", "23.0 to 23.4"},
        {3.0, 20, 2, "-2.0 to 1.0", "1.0 to 2.0"},      {3.0, 140, 6, "-2.0 to 1.0", "13.0 to 14.0"},
        {3.0, 234, 9, "-2.0 to 1.0", "22.0 to 23.4"},   {25.0, 20, 1, "-2.0 to 2.0", "-2.0 to 2.0"},
        {25.0, 140, 1, "-2.0 to 14.0", "-2.0 to 14.0"}, {25.0, 234, 2, "-2.0 to 23.0", "23.0 to 23.4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.step) + " / " + std::to_string(c.limit));
        auto bands = bands_of(c.step, c.limit);
        ASSERT_EQ(bands.size(), c.passes);
        EXPECT_EQ(label(bands.front()), c.first);
        EXPECT_EQ(label(bands.back()), c.last);
    }
    auto six = bands_of(3.0, 140);
    EXPECT_EQ(label(six[2]), "4.0 to 7.0");
}

TEST(BandSchedule, NearZeroLastBandsOccurExactlyForTheKnownLimits) {
    std::set<int> tenth, none;
    for (int limit = 20; limit <= 234; ++limit) {
        for (double step : {0.1, 1.0, 3.0, 25.0}) {
            auto bands = bands_of(step, limit);
            // The bands admit every tenth from -19 to the limit, without gap or overlap.
            std::int64_t next = -20;
            for (const band& b : bands) {
                band_tenths t = band_bounds(b.start, b.width);
                ASSERT_EQ(t.lower, next);
                ASSERT_GE(t.upper, t.lower);
                next = t.upper;
            }
            ASSERT_EQ(next, limit);
            const band& last = bands.back();
            if (format_magnitude(last.start) == format_magnitude(last.start + last.width)) {
                if (step == 0.1) tenth.insert(limit);
                else if (step == 25.0) none.insert(limit);
                else ADD_FAILURE() << "near-zero band with step " << step << " at limit " << limit;
            }
        }
    }
    std::set<int> expected_tenth;
    for (int l = 49; l <= 186; ++l) expected_tenth.insert(l);
    EXPECT_EQ(tenth, expected_tenth);
    EXPECT_EQ(none, (std::set<int>{21, 26, 31, 36, 62, 67, 72, 77, 144, 149, 154, 159}));
}

// Each star belongs to the one band that admits its magnitude; the bands that
// admit some magnitude are numbered in turn, and a band from another
// schedule is refused.
TEST(BandGroups, NumberTheBandsThatTakeAMagnitude) {
    for (int limit : {20, 57, 140, 186, 234}) {
        for (double step : {0.1, 1.0, 3.0, 25.0}) {
            SCOPED_TRACE(std::to_string(step) + " / " + std::to_string(limit));
            const double max_magnitude = static_cast<double>(static_cast<long double>(limit) / 10);
            const band_groups groups(step, max_magnitude);
            std::size_t next = 0;
            for (const band& b : bands_of(step, limit)) {
                const band_tenths t = band_bounds(b.start, b.width);
                const std::uint8_t number = groups.of_band(b.start, b.width);
                if (t.upper <= t.lower) {
                    EXPECT_EQ(number, band_groups::none);
                    continue;
                }
                EXPECT_EQ(number, next++);
                for (std::int32_t m = band_groups::lowest; m <= band_groups::highest; ++m)
                    EXPECT_EQ(groups.of_magnitude(m) == number, t.admits(m)) << m;
            }
            EXPECT_EQ(groups.count(), next);
            EXPECT_EQ(groups.of_magnitude(-20), band_groups::none);
            EXPECT_EQ(groups.of_magnitude(limit + 1), band_groups::none);
            EXPECT_THROW(groups.of_band(-2.0, 0.5), std::logic_error);
        }
    }
}

TEST(FormatMagnitude, OneDecimalWithAPoint) {
    EXPECT_EQ(format_magnitude(-2.0), "-2.0");
    EXPECT_EQ(format_magnitude(4.8999999999999995), "4.9");
    EXPECT_EQ(format_magnitude(23.4), "23.4");
    EXPECT_EQ(progress_line({-2.0, 3.0}, 17), "Now doing magnitude: -2.0 to 1.0    Stars done: 17");
}

}  // namespace
}  // namespace tavirconv
