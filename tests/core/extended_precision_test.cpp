// The conversion's extended arithmetic keeps its 64-bit significand on every
// thread that converts, whatever precision the thread started with: a thread
// that Windows starts may begin at 53 bits, and one on Linux inherits its
// creator's.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/catalogue_input.h"
#include "catalogue/catalogue_layout.h"
#include "catalogue/star_reader.h"
#include "catalogue_lines.h"
#include "database/star_database.h"
#include "run/band_schedule.h"
#include "run/catalogue_scan.h"
#include "run/conversion_run.h"
#include "recording_front_end.h"
#include "run_fixture.h"
#include "system/extended_precision.h"

namespace tavirconv {
namespace {

#if defined(__i386__) || defined(__x86_64__)
std::uint16_t control_word() {
    std::uint16_t c = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(c));
    return c;
}
void set_control_word(std::uint16_t c) { __asm__ __volatile__("fldcw %0" : : "m"(c)); }
#define SKIP_WITHOUT_X87()
#else
std::uint16_t control_word() { return 0; }
void set_control_word(std::uint16_t) {}
#define SKIP_WITHOUT_X87() GTEST_SKIP() << "no x87 unit on this processor"
#endif

constexpr std::uint16_t precision_bits = 0x0300;

// Runs `body` on a thread of its own that starts with `control` as its x87
// control word, as a thread that the system started so would.
template <class Body>
void on_thread_with(std::uint16_t control, Body body) {
    std::thread t([&] {
        set_control_word(control);
        body();
    });
    t.join();
}

// 1 + 2^-63 is exact with a 64-bit significand and is not with 53 or 24
// bits, whichever way they round.
bool sum_is_extended() {
    volatile long double one = 1, tiny = LDBL_EPSILON;
    const long double sum = one + tiny;
    return sum - one == tiny;
}

TEST(ExtendedPrecision, SetsTheSignificandAndKeepsRoundingAndMasks) {
    SKIP_WITHOUT_X87();
    static_assert(LDBL_MANT_DIG == 64, "long double is the x87 extended format");
    struct case_ {
        const char* what;
        std::uint16_t control;
    };
    const case_ cases[] = {
        {"53 bits, to nearest, all masked (a thread that Windows starts)", 0x027F},
        {"24 bits, rounding down", 0x047F},
        {"53 bits, rounding up, division by zero unmasked", 0x0A7B},
        {"64 bits toward zero already", 0x0F7F},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint16_t after = 0;
        bool lowered_differs = false, extended_after = false;
        on_thread_with(c.control, [&] {
            lowered_differs = !sum_is_extended();
            use_extended_precision();
            after = control_word();
            extended_after = sum_is_extended();
        });
        // The case sets a lower precision, or the full one already.
        EXPECT_EQ(lowered_differs, (c.control & precision_bits) != precision_bits);
        EXPECT_EQ(after, c.control | precision_bits);
        EXPECT_TRUE(extended_after);
    }
}

// SAO star lines whose record comes out different when their arithmetic is
// rounded to 53 bits.
const std::vector<std::string> sensitive_lines = {
    "   281   209 18.24996          1.0 +14.463  0.005  2.4 10.0 K6  18 17 33.855 +14 29 26.51",
    "   353   750 18.88119 -0.0007  1.9 +43.673 -0.028  1.2  9.1 F8  18 55 26.284 -89 59 59.99",
};

std::vector<star_record> records_of(const std::vector<std::string>& lines) {
    std::vector<star_record> records;
    for (const std::string& line : lines) records.push_back(encode_star(read_star_line(line, sao_layout, 2016).star));
    return records;
}

class ExtendedPrecisionRun : public testing::in_temp_folder {
protected:
    void SetUp() override {
        testing::in_temp_folder::SetUp();
        for (int i = 0; i < 300; ++i) lines.push_back(sensitive_lines[i % sensitive_lines.size()]);
        text = testing::catalogue_text(lines);
        write_file("sao_complete.txt", text);
    }

    std::vector<std::string> lines;
    std::string text;
};

// The lines show the fault: at 53 bits their records differ.
TEST_F(ExtendedPrecisionRun, TheLinesConvertDifferentlyAtFiftyThreeBits) {
    SKIP_WITHOUT_X87();
    const std::vector<star_record> extended = records_of(sensitive_lines);
    std::vector<star_record> rounded;
    on_thread_with(0x027F, [&] { rounded = records_of(sensitive_lines); });
    for (std::size_t i = 0; i < sensitive_lines.size(); ++i) EXPECT_NE(rounded[i], extended[i]) << "line " << i;
}

// The scan's threads, the caller's own among them, convert at 64 bits when
// the thread that starts the scan is at 53.
TEST_F(ExtendedPrecisionRun, ScanThreadsConvertAtSixtyFourBits) {
    SKIP_WITHOUT_X87();
    const std::vector<star_record> extended = records_of(sensitive_lines);
    catalogue_input input;
    input.files.push_back({"sao_complete.txt", false, nullptr, text.size()});
    const band_groups one_band(25, 23.4);
    for (const scan_setting setting : {scan_setting{1, 600}, scan_setting{3, 600}}) {
        SCOPED_TRACE(std::to_string(setting.threads) + " threads");
        scanned_catalogue scanned;
        int error = -1;
        on_thread_with(0x027F, [&] {
            error = scan_catalogue(input, reading_options{}, 2016, one_band, setting, nullptr, {}, scanned)
                        .error;
        });
        ASSERT_EQ(error, 0);
        ASSERT_EQ(scanned.stars.size(), lines.size());
        // One band: the records in line order.
        for (std::size_t i = 0; i < lines.size(); ++i)
            ASSERT_EQ(scanned.stars[i], extended[i % extended.size()]) << "line " << i;
    }
}

// A whole run started on a thread at 53 bits writes what one at 64 writes:
// the epoch, the bands and every record.
TEST_F(ExtendedPrecisionRun, ARunOnAThreadAtFiftyThreeBitsWritesTheSameDatabase) {
    SKIP_WITHOUT_X87();
    const auto database = [&](std::uint16_t control, const run_options& options) {
        testing::recording_front_end ops;
        ops.epoch = "2016.5";
        run_result r;
        on_thread_with(control, [&] { r = start_run(ops, options); });
        EXPECT_EQ(r.ending, run_ending::completed);
        EXPECT_EQ(r.stars_done, static_cast<std::int32_t>(lines.size()));
        return read_file("sao_tavr.dat");
    };
    run_options threads;
    threads.scan = {3, 600};
    const std::string expected = database(0x037F, {});
    EXPECT_EQ(database(0x027F, threads), expected);
    EXPECT_EQ(database(0x027F, testing::read_by(true)), expected);
}

}  // namespace
}  // namespace tavirconv
