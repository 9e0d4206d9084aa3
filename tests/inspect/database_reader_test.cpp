#include "database/database_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "database/star_database.h"
#include "run_fixture.h"

namespace tavirconv {
namespace {

using testing::in_temp_folder;

catalogue_star star(double ra, double dec, int tenths, std::uint8_t class_code = 0x42, int number = 7) {
    catalogue_star s;
    s.ra = ra;
    s.dec = dec;
    s.magnitude_tenths = tenths;
    s.class_code = class_code;
    s.catalogue_number = number;
    return s;
}

std::string record_bytes(const catalogue_star& s) {
    const star_record r = encode_star(s);
    return std::string(r.begin(), r.end());
}

// A whole SAO database of three stars.
std::string three_star_database(catalogue_kind kind = catalogue_kind::sao) {
    return build_header(kind, "2016") + record_bytes(star(1.0, -0.5, 57)) + record_bytes(star(2.0, 0.5, -14)) +
           record_bytes(star(3.0, 1.2, 234, 0xFF));
}

std::string with_byte(std::string bytes, std::size_t at, unsigned char value) {
    bytes.replace(at, 1, 1, static_cast<char>(value));
    return bytes;
}

class DatabaseScan : public in_temp_folder {
protected:
    database_scan scan_file(const std::string& name, const std::string& bytes,
                            std::vector<stored_star>* stars = nullptr) {
        write_file(name, bytes);
        database_scan scan;
        int error = -1;
        EXPECT_TRUE(scan_database(
            name,
            [stars](std::int64_t, const stored_star& s) {
                if (stars) stars->push_back(s);
            },
            scan, error));
        EXPECT_EQ(error, 0);
        return scan;
    }
};

TEST_F(DatabaseScan, WholeFileHasNoFault) {
    std::vector<stored_star> stars;
    const database_scan scan = scan_file("copy.dat", three_star_database(), &stars);
    EXPECT_FALSE(scan.first_fault);
    EXPECT_EQ(scan.records, 3);
    EXPECT_EQ(scan.file_size, 111 + 33);
    ASSERT_TRUE(scan.header && scan.header->kind);
    EXPECT_EQ(*scan.header->kind, catalogue_kind::sao);
    EXPECT_EQ(scan.header->epoch_text, "2016");
    EXPECT_TRUE(scan.header->descriptor_fixed);
    ASSERT_EQ(stars.size(), 3u);
    EXPECT_EQ(stars[1].magnitude_tenths(), -14);
    EXPECT_EQ(stars[2].magnitude_tenths(), 234);
    EXPECT_EQ(stars[0].catalogue_number, 7u);
}

TEST_F(DatabaseScan, DamagedFilesNameTheirFirstFaultAndItsByte) {
    const std::string good = three_star_database();
    const struct {
        const char* what;
        std::string name;
        std::string bytes;
        database_fault_kind kind;
        std::int64_t offset;
        std::int64_t record;
    } cases[] = {
        {"an empty file", "sao_tavr.dat", "", database_fault_kind::shorter_than_header, 0, -1},
        {"shorter than the header", "copy.dat", good.substr(0, 50), database_fault_kind::shorter_than_header, 50, -1},
        {"one byte short", "copy.dat", good.substr(0, good.size() - 1), database_fault_kind::torn_record, 111 + 22, 2},
        {"a header alone and 4 bytes", "copy.dat", good.substr(0, 115), database_fault_kind::torn_record, 111, 0},
        {"a header of the other kind", "sao_tavr.dat", three_star_database(catalogue_kind::ppm),
         database_fault_kind::header_of_other_kind, 0, -1},
        {"the other kind in capitals", "SAO_TAVR.DAT", three_star_database(catalogue_kind::ppm),
         database_fault_kind::header_of_other_kind, 0, -1},
        {"a header of neither kind", "copy.dat", "X" + good.substr(1), database_fault_kind::unknown_header, 0, -1},
        {"a header that leaves both prefixes late", "copy.dat", with_byte(good, 24, '1'),
         database_fault_kind::unknown_header, 24, -1},
        {"magnitude byte 0xEB", "copy.dat", with_byte(good, 111 + 11 + 9, 0xEB), database_fault_kind::magnitude_byte,
         111 + 11 + 9, 1},
        {"declination code -8388608", "copy.dat",
         with_byte(with_byte(with_byte(good, 111 + 22 + 6, 0x00), 111 + 22 + 7, 0x00), 111 + 22 + 8, 0x80),
         database_fault_kind::declination_code, 111 + 22 + 6, 2},
        {"letter nibble 0xD", "copy.dat", with_byte(good, 111 + 10, 0xD4), database_fault_kind::spectral_letter,
         111 + 10, 0},
        {"a bad record before a torn end", "copy.dat", with_byte(good, 111 + 9, 0xEB).substr(0, good.size() - 3),
         database_fault_kind::magnitude_byte, 111 + 9, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const database_scan scan = scan_file(c.name, c.bytes);
        ASSERT_TRUE(scan.first_fault);
        EXPECT_EQ(scan.first_fault->kind, c.kind);
        EXPECT_EQ(scan.first_fault->offset, c.offset);
        EXPECT_EQ(scan.first_fault->record, c.record);
        EXPECT_FALSE(scan.first_fault->description().empty());
        std::filesystem::remove(c.name);
    }
}

TEST_F(DatabaseScan, EveryDamagedRecordIsCountedAndStillShown) {
    std::string bytes = with_byte(three_star_database(), 111 + 9, 0xEB);
    bytes = with_byte(bytes, 111 + 22 + 10, 0xD0);
    std::vector<stored_star> stars;
    const database_scan scan = scan_file("copy.dat", bytes, &stars);
    EXPECT_EQ(scan.faulty_records, 2);
    ASSERT_EQ(stars.size(), 3u);
    EXPECT_FALSE(stars[0].magnitude_readable());
    EXPECT_EQ(spectral_type_text(stars[2].class_code), "?0");
}

TEST_F(DatabaseScan, TornRecordSaysHowMuchOfItIsThere) {
    const std::string good = three_star_database();
    const database_scan scan = scan_file("copy.dat", good.substr(0, good.size() - 4));
    ASSERT_TRUE(scan.first_fault);
    EXPECT_NE(scan.first_fault->description().find("ends 7 of its 11 bytes"), std::string::npos)
        << scan.first_fault->description();
}

TEST_F(DatabaseScan, MissingFileGivesTheSystemError) {
    database_scan scan;
    int error = 0;
    EXPECT_FALSE(scan_database("no_such.dat", nullptr, scan, error));
    EXPECT_NE(error, 0);
}

TEST_F(DatabaseScan, RecordsAcrossReadBlocksAreAllRead) {
    // More records than one read takes, so that records straddle blocks.
    std::string bytes = build_header(catalogue_kind::ppm, "2000");
    constexpr int count = 200003;
    for (int i = 0; i < count; ++i) bytes += record_bytes(star(0.5, 0.25, i % 200, 0x20, i));
    std::int64_t last_number = -1;
    bool in_order = true;
    write_file("ppm_tavr.dat", bytes);
    database_scan scan;
    int error = 0;
    ASSERT_TRUE(scan_database(
        "ppm_tavr.dat",
        [&](std::int64_t index, const stored_star& s) {
            in_order = in_order && index == last_number + 1 && s.catalogue_number == static_cast<std::uint32_t>(index);
            last_number = index;
        },
        scan, error));
    EXPECT_EQ(scan.records, count);
    EXPECT_TRUE(in_order);
    EXPECT_FALSE(scan.first_fault);
}

TEST(ReadHeader, EpochAsStoredAndTheDescriptor) {
    const struct {
        catalogue_kind kind;
        std::string epoch;
    } cases[] = {
        {catalogue_kind::sao, "2016"},
        {catalogue_kind::sao, "   2016"},
        {catalogue_kind::ppm, "2.016E3"},
        {catalogue_kind::ppm, "2016.125"},  // cuts the PPM descriptor's closing
        {catalogue_kind::sao, "+2016.00000000000000000"},
        {catalogue_kind::sao, std::string(75, '9')},  // fills the header: no descriptor left
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.epoch);
        const header_reading h = read_header(build_header(c.kind, c.epoch));
        ASSERT_TRUE(h.kind);
        EXPECT_EQ(*h.kind, c.kind);
        EXPECT_EQ(h.epoch_text, c.epoch);
        EXPECT_TRUE(h.descriptor_fixed);
    }
}

TEST(ReadHeader, AnyOtherDescriptorIsNotTheFixedText) {
    std::string header = build_header(catalogue_kind::sao, "2016");
    header[50] = 'x';
    const header_reading h = read_header(header);
    ASSERT_TRUE(h.kind);
    EXPECT_EQ(h.epoch_text, "2016");
    EXPECT_FALSE(h.descriptor_fixed);
    // The SAO prefix with the PPM descriptor.
    const std::string mixed =
        build_header(catalogue_kind::sao, "2016").substr(0, 40) + build_header(catalogue_kind::ppm, "2016").substr(40);
    EXPECT_FALSE(read_header(mixed).descriptor_fixed);
}

TEST(DecodeRecord, FieldsAtTheirLimits) {
    const struct {
        const char* what;
        std::array<std::uint8_t, 11> bytes;
        std::uint32_t number, ra_code;
        std::int32_t dec_code;
        int tenths;
    } cases[] = {
        {"the worked record", {0x39, 0x30, 0x00, 0x61, 0xBE, 0x28, 0x9F, 0x41, 0xD7, 0x39, 0x42}, 12345, 2670177,
         -2670177, 57},
        {"north pole, brightest", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xEC, 0}, 16777215, 16777215,
         8388607, -20},
        {"south pole, faintest", {0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x80, 0xEA, 0}, 0, 0, -8388607, 234},
        {"magnitude -0.1", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0}, 0, 0, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const stored_star s = decode_record(c.bytes.data());
        EXPECT_EQ(s.catalogue_number, c.number);
        EXPECT_EQ(s.ra_code, c.ra_code);
        EXPECT_EQ(s.dec_code, c.dec_code);
        EXPECT_TRUE(s.magnitude_readable());
        EXPECT_EQ(s.magnitude_tenths(), c.tenths);
    }
}

TEST(DecodeRecord, BothEndsOfTheRightAscensionAreZero) {
    stored_star s;
    s.ra_code = 16777215;
    EXPECT_EQ(s.ra(), 0.0);
    s.ra_code = 0;
    EXPECT_EQ(s.ra(), 0.0);
    s.ra_code = 16777214;
    EXPECT_LT(s.ra(), 6.283185307179586);
    EXPECT_GT(s.ra(), 6.2831848);
}

TEST(SpectralTypeText, InverseOfTheClassCode) {
    const std::pair<std::uint8_t, const char*> cases[] = {
        {0x20, "A0"}, {0x42, "G2"}, {0x55, "K5"}, {0xFF, "  "}, {0x6F, "M "}, {0x1E, "B+"},
        {0xEF, "+ "}, {0xAD, "CE"}, {0xC9, "P9"}, {0xD3, "?3"}, {0x0C, "OC"}, {0xB1, "W1"},
    };
    for (auto [code, text] : cases) EXPECT_EQ(spectral_type_text(code), text) << int(code);
}

TEST(KindExpectedForName, OnlyTheNamesTavirReads) {
    EXPECT_EQ(kind_expected_for_name("sao_tavr.dat"), catalogue_kind::sao);
    EXPECT_EQ(kind_expected_for_name("some/folder/PPM_TAVR.DAT"), catalogue_kind::ppm);
    EXPECT_EQ(kind_expected_for_name("C:\\TAVIR\\Sao_Tavr.dat"), catalogue_kind::sao);
    EXPECT_FALSE(kind_expected_for_name("sao_tavr.dat.bak"));
    EXPECT_FALSE(kind_expected_for_name("backup.dat"));
}

}  // namespace
}  // namespace tavirconv
