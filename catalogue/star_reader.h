// Reading stars from the line store: the scan that both catalogue readers
// share, driven by the layout of their catalogue.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "catalogue/arithmetic.h"
#include "catalogue/catalogue_layout.h"
#include "catalogue/catalogue_star.h"
#include "catalogue/colour_class.h"
#include "catalogue/spectral_code.h"

namespace tavirconv {

class line_store;
class window_operations;

// Everything that reading one star line gives, computed without side
// effects, so that a band pass can replay it.
struct star_line_reading {
    catalogue_star star;  // magnitude_tenths is 999 when a conversion failed
    spectral_lookup spectral;  // spectral.letter_unknown: a diagnostic is due
    // An arithmetic error that reading the line raises. It stops the reading
    // where it occurs: before the spectral class is looked up, unless
    // `fault_after_class` is set.
    fp_fault fault = fp_fault::none;
    bool fault_after_class = false;
    // The first field whose failed conversion rejects the line; none when
    // the line converted.
    const column_field* failed_field = nullptr;
};

// Makes `reading` that of a rejected record, whatever of it was read: the
// code of a failed conversion, no position, no fault, no diagnostic. Its
// failed field stays as it was set.
inline void reject_reading(star_line_reading& reading) {
    reading.star.magnitude_tenths = conversion_failed;
    reading.star.class_code = no_colour_class;
    reading.spectral = spectral_lookup{};
    reading.star.ra = reading.star.dec = 0;
    reading.fault = fp_fault::none;
}

// Whether two readings are the same bit for bit, positions included (a
// zero's sign too): how a shortcut is held to the reading it stands in for.
inline bool same_reading(const star_line_reading& a, const star_line_reading& b) {
    return a.failed_field == b.failed_field && a.fault == b.fault && a.fault_after_class == b.fault_after_class &&
           a.spectral.class_code == b.spectral.class_code && a.spectral.letter_unknown == b.spectral.letter_unknown &&
           a.spectral.letter == b.spectral.letter && a.star.magnitude_tenths == b.star.magnitude_tenths &&
           a.star.class_code == b.star.class_code && a.star.catalogue_number == b.star.catalogue_number &&
           std::memcmp(&a.star.ra, &b.star.ra, sizeof a.star.ra) == 0 &&
           std::memcmp(&a.star.dec, &b.star.dec, sizeof a.star.dec) == 0;
}

// Reads a line that is a star line of `layout`, carrying the position to
// `epoch`.
star_line_reading read_star_line(std::string_view line, const catalogue_layout& layout,
                                 double epoch);

// The same reading, every field through the general conversion and every
// step in extended precision as written: what read_star_line must equal,
// kept apart so that tests can compare them.
star_line_reading read_star_line_general(std::string_view line, const catalogue_layout& layout,
                                         double epoch);

class record_reader;

// The reader of a layout's records for the format interface; the layout is
// the SAO or the PPM one.
std::unique_ptr<record_reader> make_layout_reader(const catalogue_layout& layout);

// The reader state that a pass hands to its reader.
struct reader_position {
    const line_store& store;
    std::int32_t line_cursor;
    double band_start;
    double band_width;
};

// The next star of the current band, from line_cursor on; line_cursor is
// left on the line after the last one examined. magnitude_tenths is 1000
// when the store ended without a star of the band. Writes the diagnostic of
// an unknown spectral letter through `ops` for every star line examined, and
// throws run_error for an arithmetic error. Call only while line_cursor is
// below the store's count.
catalogue_star next_star(const catalogue_layout& layout, reader_position& position, double epoch,
                         window_operations& ops);

inline catalogue_star next_sao_star(reader_position& position, double epoch, window_operations& ops) {
    return next_star(sao_layout, position, epoch, ops);
}

inline catalogue_star next_ppm_star(reader_position& position, double epoch, window_operations& ops) {
    return next_star(ppm_layout, position, epoch, ops);
}

}  // namespace tavirconv
