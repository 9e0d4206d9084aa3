// How one file that a ReadMe describes is read: the roles its columns play,
// found by their standard labels once, and the reading of each record.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/cds_readme.h"
#include "catalogue/star_reader.h"

namespace tavirconv {

// One column in a role: its bytes and, as the field's name in reports, its
// ReadMe label. `field.width` is 0 where the file has no such column.
struct cds_field {
    column_field field{1, 0, ""};
    bool optional = false;        // a blank field counts as absent
    bool has_null_number = false;  // "?=value" with a number: that value counts as absent
    double null_number = 0;
    std::string null_text;         // "?=value": a field holding that text counts as absent

    bool present() const { return field.width != 0; }
};

// sexagesimal: RAh RAm RAs or DE- DEd DEm DEs, in columns of their own;
// sexagesimal_text: one text column of two or three parts ("10 00 00.00",
// "-00:30:00.0"), as the catalogue service's ReadMes give units "h:m:s" and
// "d:m:s".
enum class cds_angle_unit : std::uint8_t { degrees, radians, hours, sexagesimal, sexagesimal_text };

// How a motion column's values become milliarcseconds a year: on the sky
// (already x cos Dec) or, for seconds of time, in right ascension itself.
struct cds_motion_unit {
    double mas_per_unit = 1;
    bool in_right_ascension = false;
};

enum class cds_epoch_origin : std::uint8_t { readme_words, label, option };

struct cds_layout {
    // The label of the first magnitude of the file ("Vmag", "VTmag",
    // "Hpmag"), by which a record that gives none is rejected.
    std::string magnitude_label;
    double position_epoch = 0;  // Julian year of the positions
    cds_epoch_origin epoch_origin = cds_epoch_origin::readme_words;

    // Right ascension: one column (degrees, radians, hours or sexagesimal
    // text), or RAh with RAm and RAs where the file has them.
    cds_angle_unit ra_unit = cds_angle_unit::degrees;
    cds_field ra, ra_minutes, ra_seconds;
    // Declination: one column (degrees, radians or sexagesimal text), or DEd
    // with DE-, DEm and DEs where the file has them.
    cds_angle_unit dec_unit = cds_angle_unit::degrees;
    cds_field dec_sign, dec, dec_minutes, dec_seconds;

    cds_field pm_ra, pm_dec;  // either may be absent: no motion that way
    cds_motion_unit pm_ra_unit, pm_dec_unit;

    // The magnitudes in the order they are taken, each where the record
    // gives none of those before it: Vmag; VTmag with BTmag by Tycho-2's
    // rule (either alone where the other is blank); Hpmag. A column the
    // file lacks has no field; BTmag is taken only with VTmag.
    cds_field v_magnitude, vt_magnitude, bt_magnitude, hp_magnitude;
    cds_field colour;         // B-V
    cds_field spectral_type;  // SpType
    // The first integer identifier column that the ReadMe does not let be
    // blank, if any.
    cds_field number;

    // Where the fields' names live: the layout's copies share it.
    std::shared_ptr<const std::deque<std::string>> names;
};

// Builds the reading of one described file. `position_epoch` is the user's
// --position-epoch when given: the epoch where the ReadMe states none for
// the positions, or states different ones. Nullopt with a message when the file has no position role or
// no magnitude role (saying which is missing), a motion column's unit is
// not one of a motion, or its epoch is unknown (or its position columns
// state different ones) and none was given.
std::optional<cds_layout> make_cds_layout(const cds_readme& r, const cds_file_description& d,
                                          std::optional<double> position_epoch, std::string& error);

// What reading a record tells besides its star.
struct cds_record_facts {
    // Its number is the running number: the file has no identifier column,
    // or the record leaves it blank.
    bool numbered_by_place = false;
    // Its magnitude is not the file's first one, which it leaves blank.
    bool later_magnitude = false;
};

// Reads one record (a line, without its line break). `running_number` is
// the record's running number, the catalogue number when the file has no
// identifier column or the record leaves it blank. Carries the position to
// `epoch`. A rejected record has magnitude_tenths 999 and failed_field
// pointing at the layout's field. Allocates nothing.
star_line_reading read_cds_record(std::string_view line, const cds_layout& layout, std::int32_t running_number,
                                  double epoch, cds_record_facts& facts);
star_line_reading read_cds_record(std::string_view line, const cds_layout& layout, std::int32_t running_number,
                                  double epoch);

// The class byte of a spectral type as a catalogue writes it ("gG9",
// "kA2hA5mA7V", "sdB", "K0III-IV"): the first class letter (O B A F G K M R
// N S C W P) with the character after it; no_colour_class when it holds
// none. A white dwarf's type ("DA", "DB2", "DC") gives the class of the
// letter after its D where that is O, B or A, else none.
std::uint8_t cds_spectral_class(std::string_view type);

}  // namespace tavirconv
