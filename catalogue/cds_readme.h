// The data centre's standard ReadMe ("Standards for Astronomical
// Catalogues"): the description of a catalogue's data files, column by
// column, that drives the reading of any catalogue it describes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavirconv {

struct cds_column {
    std::size_t first_byte = 0, last_byte = 0;  // 1-based, inclusive ("  1-  4", or a single byte "     84")
    std::string format;       // Fortran format as written: "I4", "F5.2", "A1", "E9.3", "66I3"
    std::string unit;         // "h", "deg", "mas/yr", "---" ...
    std::string label;        // "RAh", "DE-", "Vmag", "B-V"
    std::string explanation;  // joined over its continuation lines, as written
    bool optional = false;    // the explanation starts with "?" (after any "*" and "[limits]")
    std::string null_value;   // "?=value": the text that stands for no value; empty for a plain "?"

    // The format's letter ('A', 'I', 'F', 'E', 'D') and whether it is one
    // number (no repeat count).
    char format_letter() const;
    bool single_number() const;
};

// "Note on RAdeg, DEdeg: ..." (keys "RAdeg", "DEdeg") or "Note (1): ..."
// (key "(1)"), with its text joined over its lines.
struct cds_note {
    std::vector<std::string> keys;
    std::string text;
};

struct cds_file_description {
    std::vector<std::string> names;   // the file names the "Byte-by-byte Description of file:" heading gives
    std::vector<cds_column> columns;
    std::vector<cds_note> notes;      // the notes that follow the table
};

struct cds_readme {
    std::string designation;   // the catalogue's designation from the first line, e.g. "I/239", "V/50"
    std::vector<cds_file_description> descriptions;
    std::vector<cds_note> global_notes;  // the "Global Notes" section
};

// Parses a ReadMe; false with a user-readable message when it is not one
// (it has no "Byte-by-byte Description of file:" table with a column).
bool parse_cds_readme(std::string_view text, cds_readme& out, std::string& error);

// Whether the ReadMe is of a catalogue that the fixed-column SAO/PPM layouts
// read: SAO I/131A, PPM I/146, I/193, I/206, I/208 (by the designation on
// its first line). Such files are never read by this module.
bool is_layout_catalogue(const cds_readme& r);

// The description of a data file, by its base name, with or without ".gz"
// (the data centre ships both). A description may name several files, use
// the wildcards "*" and "?", or name a file that comes split into numbered
// parts ("tyc2.dat" for "tyc2.dat.00"). Letter case does not count.
const cds_file_description* describe_file(const cds_readme& r, std::string_view base_name);

// Whether two texts hold the same letters, their case aside.
bool equal_ci(std::string_view a, std::string_view b);

// A data file's name without its ".gz" (in any letter case).
std::string_view without_gz(std::string_view name);

// Whether a description holds a position and a magnitude role (to tell, in
// a folder holding several files, which ones are star files).
bool has_star_roles(const cds_file_description& d);

// The epoch (Julian year) that a text states: "Epoch=J1991.25",
// "Ep=1991.25", "epoch 2000.0", "Epoch: B1950" (a Besselian epoch, turned
// into the Julian year of the same instant); the first statement of a year
// from 1000 to 3000. Negative when the text states none.
double stated_epoch(std::string_view text);

}  // namespace tavirconv
