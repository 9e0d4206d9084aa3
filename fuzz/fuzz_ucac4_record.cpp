// The UCAC4 record decoder over any record and epoch, with any u4hpm.dat.
//
// Input: a flags byte (bit 0: the epoch as a raw double; bit 1: a table of
// fast motions, from the text after the record), 8 bytes of epoch, 4 bytes of
// record number, the 78-byte record, then the table's text.
//
// The table must parse any text without harm and find only what it holds.
// The decoder must not read past the record, must give the same bits when
// read again, and must keep its contract: a rejected record has magnitude
// 999 and names a field; an accepted one has a magnitude a 16-bit millimag
// field can give, the class of a colour or none, its number, and a finite
// position unless an arithmetic error is reported; only a record marked for
// the fast motions can lack its motion, and never when the table lists it.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "catalogue/ucac4_record.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

using namespace tavirconv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 13 + ucac4_record_size) return 0;
    fuzzing::input_reader in(data, size);
    const auto [flags, epoch, number] = fuzzing::take_record_settings(in);
    const std::string_view rest = in.rest();
    const std::unique_ptr<unsigned char[]> record(new unsigned char[ucac4_record_size]);
    std::memcpy(record.get(), rest.data(), ucac4_record_size);
    const std::string_view table_text = rest.substr(ucac4_record_size);

    ucac4_fast_motions table;
    const bool parsed = table.parse(table_text);
    const ucac4_fast_motions* fast = (flags & 2) && parsed ? &table : nullptr;
    const std::uint32_t star = record[68] | record[69] << 8 | record[70] << 16 | std::uint32_t{record[71]} << 24;

    const record_reading r = read_ucac4_record(record.get(), number, fast, epoch);
    const record_reading again = read_ucac4_record(record.get(), number, fast, epoch);
    FUZZ_CHECK(r.reading.failed_field == again.reading.failed_field && r.noted == again.noted &&
               std::memcmp(&r.reading.star.ra, &again.reading.star.ra, sizeof(double)) == 0 &&
               std::memcmp(&r.reading.star.dec, &again.reading.star.dec, sizeof(double)) == 0);
    FUZZ_CHECK(r.reading.star.catalogue_number == number);
    FUZZ_CHECK(!r.reading.spectral.letter_unknown);
    if (r.reading.failed_field != nullptr) {
        FUZZ_CHECK(r.reading.star.magnitude_tenths == conversion_failed);
        return 0;
    }
    const catalogue_star& s = r.reading.star;
    FUZZ_CHECK(s.magnitude_tenths >= -328 && s.magnitude_tenths <= 328);
    FUZZ_CHECK(s.class_code == 0xFF || ((s.class_code & 0x0F) == 0x0F && s.class_code <= 0x6F));
    if (r.reading.fault == fp_fault::none) FUZZ_CHECK(std::isfinite(s.ra) && std::isfinite(s.dec));
    const bool marked = (record[24] == 0xFF && record[25] == 0x7F) || (record[26] == 0xFF && record[27] == 0x7F);
    FUZZ_CHECK(!r.noted || marked);
    if (marked && fast != nullptr && fast->find(star) != nullptr) FUZZ_CHECK(!r.noted);
    if (marked && fast == nullptr) FUZZ_CHECK(r.noted);
    return 0;
}
