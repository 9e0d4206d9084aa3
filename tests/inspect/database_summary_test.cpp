#include "inspect/database_summary.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavirconv {
namespace {

stored_star with_magnitude(int tenths, std::uint8_t class_code = 0x20) {
    stored_star s;
    s.magnitude_byte = static_cast<std::uint8_t>(tenths & 0xFF);
    s.class_code = class_code;
    return s;
}

database_summary summary_of(const std::vector<int>& tenths) {
    database_summary summary;
    for (std::size_t i = 0; i < tenths.size(); ++i) summary.add(static_cast<std::int64_t>(i), with_magnitude(tenths[i]));
    return summary;
}

TEST(BandOrder, StepsTheMagnitudesFitAndTellApart) {
    const std::vector<double> any = {0.1, 1.0, 3.0, 25.0};
    const struct {
        const char* what;
        std::vector<int> tenths;
        std::vector<double> steps;
    } cases[] = {
        {"no stars", {}, any},
        {"one star", {55}, any},
        {"all in the first band, in no order", {5, -10, 9, 10}, any},
        {"sorted throughout", {10, 20, 30, 40, 55, 56, 57}, {0.1}},
        {"tenths unsorted within whole magnitudes", {50, 55, 52, 62, 61}, {1.0}},
        {"whole magnitudes unsorted within the 3.0 bands", {5, 35, 12, 38, 65, 41, 68}, {3.0}},
        {"unsorted below 23.0, the rest after", {140, 20, 95, 231, 234, 232}, {25.0}},
        {"one band of 1.0, nothing tells it from 3.0 and 25.0", {15, 12}, {1.0, 3.0, 25.0}},
        // 3.0 shows a boundary at 7.0 that 25.0 lacks, 25.0 one at 23.0 that
        // 3.0 lacks: the records fit both and tell neither.
        {"3.0 and 25.0 each show their own boundary", {55, 45, 80, 225, 231}, {3.0, 25.0}},
        {"unsorted across 23.0: only the 3.0 bands fit", {225, 231, 224}, {3.0}},
        {"the faintest star before a bright one: no step", {234, 10}, {}},
        {"-2.0, below every band, goes with the first", {-20, 5, 15, 16}, {0.1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(summary_of(c.tenths).band_order(), c.steps);
    }
}

TEST(DatabaseSummary, CountsPerWholeMagnitudeAndLetter) {
    database_summary summary = summary_of({-20, -11, -10, -1, 0, 9, 10, 234});
    summary.add(8, with_magnitude(0xEB, 0xD0));
    summary.add(9, with_magnitude(40, 0xF5));
    EXPECT_EQ(summary.stars(), 10);
    EXPECT_EQ(summary.unreadable_magnitudes(), 1);
    const auto& rows = summary.per_whole_magnitude();
    const auto row = [&](int m) { return rows[static_cast<std::size_t>(m - lowest_whole_magnitude)]; };
    EXPECT_EQ(row(-2), 2);  // -2.0, -1.1
    EXPECT_EQ(row(-1), 2);  // -1.0, -0.1
    EXPECT_EQ(row(0), 2);   // 0.0, 0.9
    EXPECT_EQ(row(1), 1);
    EXPECT_EQ(row(4), 1);
    EXPECT_EQ(row(23), 1);
    EXPECT_EQ(summary.per_letter()[0x2], 8);
    EXPECT_EQ(summary.per_letter()[0xD], 1);
    EXPECT_EQ(summary.per_letter()[0xF], 1);
}

TEST(DatabaseSummary, BrightestFiveInOrderEarlierFirstAmongEquals) {
    const database_summary summary = summary_of({50, 12, -3, 80, 12, 7, 90, -3, 60});
    std::vector<std::int64_t> indexes;
    for (const indexed_star& s : summary.brightest()) indexes.push_back(s.index);
    EXPECT_EQ(indexes, (std::vector<std::int64_t>{2, 7, 5, 1, 4}));
    EXPECT_EQ(summary_of({30, 20}).brightest().size(), 2u);
}

}  // namespace
}  // namespace tavirconv
