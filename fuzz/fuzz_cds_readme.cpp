// The ReadMe parser over any text, and the records of every file it
// describes over any lines.
//
// Input: a flags byte (bit 0: the epoch as a raw double; bit 1: a position
// epoch given, J2000, for the layouts), 8 bytes of epoch, 4 bytes of record
// number, then the ReadMe's text up to the first NUL byte, then the
// records, one a line (at most 64).
//
// The parser must take any text without harm; every description it gives
// must be found again by each of its plain names. A layout must come only
// from a description with star roles, with its position and magnitude
// fields. Reading a record must not read past its line (each gets a block
// of the line's own size), must give the same bits when read again, and
// must keep its contract: a rejected record has magnitude 999, no
// arithmetic error, and names one of the layout's own fields; an accepted
// one has a magnitude a field within +-100 can give (118 by Tycho-2's rule),
// taken from a later magnitude only where the file has several,
// a class byte of a class letter or none, the running number wherever it
// says so (always where the file has no identifier column), no diagnostic,
// and a finite position unless an arithmetic error is reported.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "catalogue/cds_readme.h"
#include "catalogue/cds_record.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

using namespace tavirconv;

namespace {

bool plain_name(const std::string& name) { return name.find_first_of("*?") == std::string::npos; }

bool field_of(const cds_layout& l, const column_field* f) {
    for (const cds_field* c : {&l.ra, &l.ra_minutes, &l.ra_seconds, &l.dec_sign, &l.dec, &l.dec_minutes,
                               &l.dec_seconds, &l.pm_ra, &l.pm_dec, &l.v_magnitude, &l.vt_magnitude,
                               &l.bt_magnitude, &l.hp_magnitude, &l.colour, &l.spectral_type, &l.number})
        if (f == &c->field && c->present()) return true;
    return false;
}

void check_record(std::string_view rest, const cds_layout& l, std::int32_t number, double epoch) {
    const std::unique_ptr<char[]> own(new char[rest.size()]);
    std::memcpy(own.get(), rest.data(), rest.size());
    const std::string_view line(own.get(), rest.size());

    cds_record_facts facts;
    const star_line_reading r = read_cds_record(line, l, number, epoch, facts);
    FUZZ_CHECK(same_reading(r, read_cds_record(line, l, number, epoch)));
    FUZZ_CHECK(!r.spectral.letter_unknown);
    if (r.failed_field != nullptr) {
        FUZZ_CHECK(field_of(l, r.failed_field));
        FUZZ_CHECK(r.star.magnitude_tenths == conversion_failed);
        FUZZ_CHECK(r.fault == fp_fault::none);
        return;
    }
    // A later magnitude only where the file has more than one.
    const int magnitudes = l.v_magnitude.present() + l.vt_magnitude.present() + l.hp_magnitude.present();
    if (facts.later_magnitude) FUZZ_CHECK(magnitudes > 1);
    if (!l.number.present()) FUZZ_CHECK(facts.numbered_by_place);
    if (facts.numbered_by_place) FUZZ_CHECK(r.star.catalogue_number == number);
    FUZZ_CHECK(r.star.magnitude_tenths >= -1180 && r.star.magnitude_tenths <= 1180);
    FUZZ_CHECK(r.star.class_code == 0xFF || (r.star.class_code >> 4) <= 0x0C);
    if (r.fault == fp_fault::none) FUZZ_CHECK(std::isfinite(r.star.ra) && std::isfinite(r.star.dec));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 13) return 0;
    fuzzing::input_reader in(data, size);
    const fuzzing::record_settings settings = fuzzing::take_record_settings(in);
    const auto [text, described] = fuzzing::take_described_records(in);
    std::string_view records = described;

    cds_readme readme;
    std::string error;
    const bool parsed = parse_cds_readme(text, readme, error);
    if (!parsed) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(!readme.descriptions.empty());
    for (const cds_file_description& d : readme.descriptions)
        for (const std::string& name : d.names)
            if (plain_name(name)) FUZZ_CHECK(describe_file(readme, name) != nullptr);

    const std::optional<double> given = settings.flags & 2 ? std::optional<double>(2000.0) : std::nullopt;
    for (const cds_file_description& d : readme.descriptions) {
        error.clear();
        const std::optional<cds_layout> layout = make_cds_layout(readme, d, given, error);
        if (!layout) {
            FUZZ_CHECK(!error.empty());
            continue;
        }
        FUZZ_CHECK(has_star_roles(d));
        FUZZ_CHECK(layout->ra.present() && layout->dec.present() &&
                   (layout->v_magnitude.present() || layout->vt_magnitude.present() || layout->hp_magnitude.present()));
        FUZZ_CHECK(!layout->magnitude_label.empty());
        FUZZ_CHECK(std::isfinite(layout->position_epoch));
        std::string_view lines = records;
        for (int k = 0; k < 64 && !lines.empty(); ++k) {
            const std::size_t end = lines.find('\n');
            check_record(lines.substr(0, end), *layout, settings.number, settings.epoch);
            lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
        }
    }
    return 0;
}
