#include "inspect/inspect_report.h"

#include <gtest/gtest.h>

namespace tavirconv {
namespace {

TEST(PositionTexts, RoundedOnceFromTheCode) {
    const struct {
        std::uint32_t ra_code;
        const char* hms;
        const char* degrees;
    } ra_cases[] = {
        {0, "00 00 00.000", "0.000000"},
        {16777215, "00 00 00.000", "0.000000"},  // a whole turn is 0
        {16777214, "23 59 59.995", "359.999979"},
        {2670177, "03 49 10.989", "57.295786"},  // the code of 1 radian
        {8388608, "12 00 00.003", "180.000011"},
    };
    for (const auto& c : ra_cases) {
        SCOPED_TRACE(c.ra_code);
        EXPECT_EQ(format_ra_hms(c.ra_code), c.hms);
        EXPECT_EQ(format_ra_degrees(c.ra_code), c.degrees);
    }
    const struct {
        std::int32_t dec_code;
        const char* dms;
        const char* degrees;
    } dec_cases[] = {
        {0, "+00 00 00.00", "0.000000"},
        {8388607, "+90 00 00.00", "90.000000"},
        {-8388607, "-90 00 00.00", "-90.000000"},
        {-8388608, "-90 00 00.04", "-90.000011"},  // the code no declination gives
        {-2670177, "-28 38 52.42", "-28.647895"},  // -0.5 radian
        {1, "+00 00 00.04", "0.000011"},
    };
    for (const auto& c : dec_cases) {
        SCOPED_TRACE(c.dec_code);
        EXPECT_EQ(format_dec_dms(c.dec_code), c.dms);
        EXPECT_EQ(format_dec_degrees(c.dec_code), c.degrees);
    }
}

TEST(RecordLine, TheWorkedRecordAndAnUnreadableOne) {
    const std::uint8_t worked[11] = {0x39, 0x30, 0x00, 0x61, 0xBE, 0x28, 0x9F, 0x41, 0xD7, 0x39, 0x42};
    std::string out(records_heading());
    append_record_line(out, 0, decode_record(worked));
    const std::uint8_t damaged[11] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0xEB, 0xD7};
    append_record_line(out, 1, decode_record(damaged));
    EXPECT_EQ(out,
              "index\tnumber\tra_hms\tra_deg\tdec_dms\tdec_deg\tmagnitude\tspectral\n"
              "0\t12345\t03 49 10.989\t57.295786\t-28 38 52.42\t-28.647895\t5.7\tG2\n"
              "1\t1\t00 00 00.000\t0.000000\t+00 00 00.00\t0.000000\t?\t?7\n");
}

TEST(BandOrderText, NamesTheStepOrSaysWhatIsUnknown) {
    EXPECT_NE(describe_band_order({0.1}).find("(step 0.1), the first from -2.0 to 1.0"), std::string::npos);
    EXPECT_NE(describe_band_order({3.0}).find("bands of 3.0 magnitudes (step 3)"), std::string::npos);
    EXPECT_NE(describe_band_order({25.0}).find("not sorted (step 25)"), std::string::npos);
    EXPECT_NE(describe_band_order({1.0, 3.0, 25.0}).find("steps 1, 3 or 25 alike"), std::string::npos);
    EXPECT_NE(describe_band_order({}).find("in no band order"), std::string::npos);
}

TEST(InspectReport, HeaderStarsAndTheFault) {
    database_scan scan;
    scan.file_size = 111 + 11 * 2 + 5;
    scan.records = 2;
    scan.header = read_header(build_header(catalogue_kind::ppm, " 2016"));
    scan.first_fault = database_fault{database_fault_kind::torn_record, 133, 2, scan.file_size};
    database_summary summary;
    const std::uint8_t bright[11] = {5, 0, 0, 0, 0, 0, 0, 0, 0, 0xF1, 0x20};
    const std::uint8_t faint[11] = {6, 0, 0, 0, 0, 0, 0, 0, 0, 95, 0x65};
    summary.add(0, decode_record(bright));
    summary.add(1, decode_record(faint));
    const std::string report = inspect_report("ppm_tavr.dat", scan, summary);
    for (const char* part : {"138 bytes: the header and 2 records, then 5 bytes of a torn one",
                             "catalogue   PPM", "epoch       \" 2016\", as stored",
                             "descriptor  the catalogue's fixed text", "stars       2",
                             "-2.0 to -1.1           1", " 9.0 to  9.9           1", "A 1, M 1",
                             "-1.5  A0", "Damaged: fault at byte 133: record 2 is torn"}) {
        EXPECT_NE(report.find(part), std::string::npos) << part << "\n" << report;
    }
}

}  // namespace
}  // namespace tavirconv
