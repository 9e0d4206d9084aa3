// The head of a table with named columns over any text, and its rows over
// any lines.
//
// Input: a flags byte (bit 0: the epoch as a raw double; bit 1: a position
// epoch given, J2016, as --position-epoch does), 8 bytes of epoch, 4 bytes
// of row number, then the table's head up to the first NUL byte, then the
// rows, one a line (at most 64).
//
// The head's reader must take any text without harm, and read the whole of
// it, it must find the header row it found in the first part of it. A first
// part cut short inside a header row of text, past its first separator,
// must say that more may make it a table's, so that recognition reads on
// past a probe. A byte-order mark before the text must change nothing of
// the head. A layout must come only from a header naming a position and a
// magnitude, with both, and a known epoch or each row's own. Reading a row must not
// read past it (each gets a block of its own size), must give the same bits
// when read again and the same as the plain scan of the row, and must keep
// its contract: a row passed over gives nothing else; a rejected row has
// magnitude 999, no arithmetic error, and names one of the layout's own
// fields; an accepted one has the row number, a magnitude that a field
// within +-100 can give (V from G within 4 more), a class byte of a class
// letter or none, no diagnostic, and a finite position unless an
// arithmetic error is reported.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "catalogue/table_record.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

using namespace tavirconv;

namespace {

bool field_of(const table_layout& l, const column_field* f) {
    for (std::size_t r = 0; r < role_count; ++r)
        if (f == &l.fields[r] && l.column[r] >= 0) return true;
    return false;
}

void check_row(std::string_view rest, const table_layout& l, std::int32_t number, double epoch) {
    const std::unique_ptr<char[]> own(new char[rest.size()]);
    std::memcpy(own.get(), rest.data(), rest.size());
    const std::string_view row(own.get(), rest.size());

    const record_reading r = read_table_record(row, l, number, epoch);
    const record_reading again = read_table_record(row, l, number, epoch);
    const record_reading plain = read_table_record_plainly(row, l, number, epoch);
    for (const record_reading* other : {&again, &plain}) {
        FUZZ_CHECK(other->passed_over == r.passed_over && other->noted == r.noted);
        FUZZ_CHECK(same_reading(r.reading, other->reading));
    }
    if (r.passed_over) {
        FUZZ_CHECK(!r.noted && r.reading.failed_field == nullptr);
        return;
    }
    FUZZ_CHECK(!r.reading.spectral.letter_unknown);
    FUZZ_CHECK(r.reading.star.catalogue_number == number);
    if (r.reading.failed_field != nullptr) {
        FUZZ_CHECK(field_of(l, r.reading.failed_field));
        FUZZ_CHECK(r.reading.star.magnitude_tenths == conversion_failed);
        FUZZ_CHECK(r.reading.fault == fp_fault::none);
        FUZZ_CHECK(!r.noted);
        return;
    }
    FUZZ_CHECK(r.reading.star.magnitude_tenths >= -1000 && r.reading.star.magnitude_tenths <= 1040);
    FUZZ_CHECK(r.reading.star.class_code == 0xFF || (r.reading.star.class_code >> 4) <= 0x0C);
    if (r.reading.fault == fp_fault::none)
        FUZZ_CHECK(std::isfinite(r.reading.star.ra) && std::isfinite(r.reading.star.dec));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 13) return 0;
    fuzzing::input_reader in(data, size);
    const fuzzing::record_settings settings = fuzzing::take_record_settings(in);
    const auto [text, described] = fuzzing::take_described_records(in);
    std::string_view rows = described;

    const table_head head = read_table_head(text, true);
    FUZZ_CHECK(head.complete && !head.may_go_on);
    // A part of the text that holds the header row and two more lines finds
    // the same header row.
    const std::size_t cut = text.size() / 2;
    const table_head part = read_table_head(text.substr(0, cut), false);
    if (part.complete && part.found) FUZZ_CHECK(head.found && part.header_row == head.header_row);
    FUZZ_CHECK(!part.complete || !part.may_go_on);
    if (head.found && head.separator != ' ') {
        const auto at = static_cast<std::size_t>(head.header_row.data() - text.data());
        const std::size_t separator = head.header_row.find(head.separator);
        const bool text_only = std::none_of(head.header_row.begin(), head.header_row.end(), [](char c) {
            return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == '\x7F';
        });
        if (text_only && separator != std::string_view::npos && cut > at + separator && cut < at + head.header_row.size())
            FUZZ_CHECK(!part.found && part.may_go_on);
    }
    if (!text.starts_with(byte_order_mark)) {
        const std::string marked_text = std::string(byte_order_mark) + std::string(text);
        const table_head marked = read_table_head(marked_text, true);
        FUZZ_CHECK(marked.found == head.found && marked.header_row == head.header_row);
        FUZZ_CHECK(marked.separator == head.separator && marked.units == head.units);
        FUZZ_CHECK(has_a_tables_own_form(marked) == has_a_tables_own_form(head));
    }

    const std::optional<double> given = settings.flags & 2 ? std::optional<double>(2016.0) : std::nullopt;
    std::string error;
    const std::optional<table_layout> layout = make_table_layout(head, given, error);
    if (!layout) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(names_a_position(head));
    FUZZ_CHECK(layout->has(role_ra) && layout->has(role_dec) && (layout->has(role_v) || layout->has(role_g)));
    FUZZ_CHECK(layout->position_epoch.has_value() || layout->epoch_origin == table_epoch_origin::rows);
    for (int k = 0; k < 64 && !rows.empty(); ++k) {
        const std::size_t end = rows.find('\n');
        check_row(rows.substr(0, end), *layout, settings.number, settings.epoch);
        rows = end == std::string_view::npos ? std::string_view() : rows.substr(end + 1);
    }
    return 0;
}
