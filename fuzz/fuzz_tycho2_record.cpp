// The Tycho-2 record parser over any line and epoch.
//
// Input: a flags byte (bit 0: the epoch as a raw double), 8 bytes of epoch,
// 4 bytes of record number, then the line. Without the raw bit the epoch is
// a year from 1000 to 7553.
//
// The parser must not read past the line (it gets a block of the line's own
// size), must give the same bits when read again and as the general reading
// (every field through the general conversion), and must keep its contract:
// a rejected record has magnitude 999 and names a field; an accepted one has
// a main or a supplement record's length with its separators, a magnitude a
// Tycho-2 field can give, the class of a colour or none, its number, no
// diagnostic, and a finite position unless an arithmetic error is reported.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "catalogue/tycho2_record.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

using namespace tavirconv;

namespace {

bool is_colour_class(std::uint8_t code) { return code == 0xFF || ((code & 0x0F) == 0x0F && code <= 0x6F); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 13) return 0;
    fuzzing::input_reader in(data, size);
    const fuzzing::record_settings settings = fuzzing::take_record_settings(in);
    const double epoch = settings.epoch;
    const std::int32_t number = settings.number;

    const std::string_view rest = in.rest();
    const std::unique_ptr<char[]> own(new char[rest.size()]);
    std::memcpy(own.get(), rest.data(), rest.size());
    const std::string_view line(own.get(), rest.size());

    const star_line_reading r = read_tycho2_record(line, number, epoch);
    FUZZ_CHECK(same_reading(r, read_tycho2_record(line, number, epoch)));
    FUZZ_CHECK(same_reading(r, read_tycho2_record_general(line, number, epoch)));
    FUZZ_CHECK(!r.spectral.letter_unknown);
    FUZZ_CHECK(r.star.catalogue_number == number);
    if (r.failed_field != nullptr) {
        FUZZ_CHECK(r.star.magnitude_tenths == conversion_failed);
        FUZZ_CHECK(r.fault == fp_fault::none);
        return 0;
    }
    FUZZ_CHECK(tycho2_kind_of(line).has_value());
    // Magnitudes within 100 either way give V within 118.
    FUZZ_CHECK(r.star.magnitude_tenths >= -1180 && r.star.magnitude_tenths <= 1180);
    FUZZ_CHECK(is_colour_class(r.star.class_code));
    if (r.fault == fp_fault::none) FUZZ_CHECK(std::isfinite(r.star.ra) && std::isfinite(r.star.dec));
    return 0;
}
