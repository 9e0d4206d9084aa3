// Tables with named columns: CSV or TSV text whose header row names its
// columns, as the Gaia archive writes its bulk files (ECSV: '#' comment lines
// with the columns' units, then the header row; missing values "null") and
// its query results (the header row alone; missing values empty), and as the
// data centre's catalogue service exports them (TSV: '#' comment lines, the
// header row, a row of units and a row of dashes; or CSV with a header row).
//
// Each column's role comes from its name, letter case aside; only the
// columns in a role are converted, and a row is scanned no further than the
// last of them.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_reader.h"

namespace tavirconv {

enum table_role : std::uint8_t {
    role_ra,
    role_dec,
    role_pm_ra,     // on the sky: x cos Dec, as Gaia and the data centre give it
    role_pm_dec,
    role_epoch,     // ref_epoch: each row's own epoch of its position
    role_v,         // Vmag
    role_g,         // phot_g_mean_mag, Gmag
    role_b_minus_v, // B-V
    role_bp_rp,     // bp_rp, BP-RP
    role_spectral_type,  // SpType
    // The band magnitudes whose difference is BP - RP, for a table without
    // bp_rp (as Gaia DR3 gives bp_rp: phot_bp_mean_mag - phot_rp_mean_mag):
    // both or neither.
    role_bp_mag,    // phot_bp_mean_mag, BPmag
    role_rp_mag,    // phot_rp_mean_mag, RPmag
    role_count
};

enum class table_angle_unit : std::uint8_t { degrees, hours, sexagesimal };

enum class table_epoch_origin : std::uint8_t { rows, header, names, option };

// What a table's head says, as far as it was read.
struct table_head {
    bool found = false;     // a header row
    bool complete = false;  // and the two lines after it (or the text's end)
    std::string_view header_row, second_row, third_row;
    bool has_second = false, has_third = false;
    char separator = ',';
    bool ecsv = false;
    // Its first line is ECSV's own ("# %ECSV 1.0").
    bool starts_as_ecsv = false;
    // Cut short where more of the text could still make it a table's head:
    // in its comment lines, in a row that may be a header row, or under a
    // tab-separated header row naming no position, where a units row and a
    // row of dashes would still give it the catalogue service's form.
    bool may_go_on = false;
    // Units that ECSV comment lines give: (name, unit).
    std::vector<std::pair<std::string, std::string>> units;
    // Epochs that the comments state for columns ("#Column NAME ... Ep=2016.0").
    std::vector<std::pair<std::string, double>> column_epochs;
    // Epochs of the comments' coordinate systems ("#Coosys J2000_1991.250:")
    // and other statements of one (CoosysEpoch, Epoch).
    std::vector<double> stated_epochs;
};

// Reads the head of a table's text: a byte-order mark, comment lines (#) and
// blank lines, then the header row. `whole` says the text is the file's
// whole text.
table_head read_table_head(std::string_view text, bool whole);

// Whether a head's header row names a right ascension and a declination.
bool names_a_position(const table_head& head);

// Whether a head is in a form that no fixed-column layout has, so that its
// file is a table even where its header row names no position (and is then
// refused in words): an ECSV file, or a tab-separated header row over a
// units row and a row of dashes, a group under each column, as the
// catalogue service writes them.
bool has_a_tables_own_form(const table_head& head);

// UTF-8's byte-order mark, which spreadsheet programs write at the start of
// a file's text: passed over before a table's head and its first row.
inline constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// How a table's rows are read.
struct table_layout {
    char separator = ',';
    std::string header_row;  // to pass over it in every file
    std::string units_row;   // empty when there is none
    // Each role's column index, -1 for none; and for each column up to the
    // last in a role, its role (role_count for none).
    std::array<int, role_count> column{};
    std::vector<std::uint8_t> role_of_column;
    table_angle_unit ra_unit = table_angle_unit::degrees;
    table_angle_unit dec_unit = table_angle_unit::degrees;
    double pm_ra_mas = 1, pm_dec_mas = 1;  // mas a year per unit
    // The epoch of the positions where no row gives its own.
    std::optional<double> position_epoch;
    table_epoch_origin epoch_origin = table_epoch_origin::header;
    // Each role's field as reports of rejected rows name it: its column's
    // name (the field's columns are not used).
    std::array<column_field, role_count> fields{};
    std::shared_ptr<const std::deque<std::string>> names;

    bool has(table_role r) const { return column[r] >= 0; }
    // Whether the table gives BP - RP, in its own column or as the
    // difference of the band magnitudes.
    bool has_bp_rp() const { return has(role_bp_rp) || has(role_bp_mag); }
};

// The layout of a table from its head. The epoch of its positions is each
// row's ref_epoch, else the one its header states, else J2000.0 for the
// J2000 columns' names, else `position_epoch` (--position-epoch). Nullopt with a message
// when the header names no position or no magnitude, a unit is not one this
// program reads, or the epoch of the positions is not known and not given.
std::optional<table_layout> make_table_layout(const table_head& head, std::optional<double> position_epoch,
                                              std::string& error);

// Reads one row (a line without its break): a star, a rejected row
// (magnitude_tenths 999, failed_field at the role's field), or a row passed
// over (a comment, blank, header, units or dashes row). `noted`: a star
// whose V is its G, for want of a BP - RP inside the relation's range.
// Allocates nothing.
record_reading read_table_record(std::string_view line, const table_layout& layout, std::int32_t number,
                                 double epoch);

// The same, every field found by a plain scan of the row, byte by byte:
// what the vectorised scan must equal, kept apart so that tests can compare
// them.
record_reading read_table_record_plainly(std::string_view line, const table_layout& layout, std::int32_t number,
                                         double epoch);

}  // namespace tavirconv
