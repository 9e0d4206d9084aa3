#include "catalogue/cds_record.h"

#include <algorithm>
#include <cctype>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "catalogue/colour_class.h"
#include "catalogue/field_conversion.h"
#include "catalogue/proper_motion.h"
#include "catalogue/spectral_code.h"

namespace tavirconv {

namespace {

// ---------------------------------------------------------------------------
// Roles by the standard labels.

bool numeric(const cds_column& c) {
    const char letter = c.format_letter();
    return c.single_number() && (letter == 'I' || letter == 'F' || letter == 'E' || letter == 'D');
}

const cds_column* numeric_labelled(const cds_file_description& d, std::string_view label) {
    for (const cds_column& c : d.columns)
        if (c.label == label && numeric(c)) return &c;
    return nullptr;
}

const cds_column* labelled(const cds_file_description& d, std::string_view label) {
    for (const cds_column& c : d.columns)
        if (c.label == label) return &c;
    return nullptr;
}

bool is_year(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    if (i != 4 || (i < t.size() && t[i] != '.')) return false;
    for (++i; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9') return false;
    return true;
}

// The equinox before J2000 that a position column's explanation or label
// names ("Equinox=B1950", "equinox B1900", "FK4", "RAh1900", "RAB1950"):
// such positions this program would have to precess, which it does not.
// Empty for none, and where the explanation names J2000, ICRS or FK5 too.
// A year after "Epoch" or "Ep" is an epoch, not an equinox.
std::string older_equinox(const cds_column& c) {
    const std::string_view e = c.explanation;
    std::string_view before;
    std::string older;
    for (std::size_t i = 0; i < e.size();) {
        const auto word_char = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '.'; };
        while (i < e.size() && !word_char(e[i])) ++i;
        std::size_t j = i;
        while (j < e.size() && word_char(e[j])) ++j;
        std::string_view word = e.substr(i, j - i);
        while (!word.empty() && word.back() == '.') word.remove_suffix(1);
        i = j;
        if (word.empty()) continue;
        const std::string_view previous = before;
        before = word;
        if (equal_ci(previous, "epoch") || equal_ci(previous, "ep")) continue;
        if (equal_ci(word, "J2000") || equal_ci(word, "ICRS") || equal_ci(word, "FK5")) return {};
        if (!older.empty()) continue;
        if (equal_ci(word, "FK4")) {
            older = "FK4";
        } else if ((word[0] == 'B' || word[0] == 'b') && is_year(word.substr(1)) && word.substr(1) < "2000") {
            older = "B" + std::string(word.substr(1));
        } else if (equal_ci(previous, "equinox") && is_year(word) && word < "2000") {
            older = std::string(word);
        }
    }
    if (!older.empty()) return older;
    for (const std::string_view year : {"1950", "1900", "1875", "1855"})
        if (c.label.find(year) != std::string::npos) return "B" + std::string(year);
    return {};
}

// A position column by its label, of the equinox J2000 (or one the ReadMe
// does not name); `numbers_only` leaves out columns of text.
const cds_column* position_labelled(const cds_file_description& d, std::string_view label, bool numbers_only = true) {
    for (const cds_column& c : d.columns)
        if (c.label == label && (numeric(c) || !numbers_only) && older_equinox(c).empty()) return &c;
    return nullptr;
}

// The position columns of an older equinox, by their labels, and the
// equinox the first names.
std::string older_positions(const cds_file_description& d, std::string& equinox) {
    std::string labels;
    for (const cds_column& c : d.columns) {
        if (!c.label.starts_with("RA") && !c.label.starts_with("DE")) continue;
        const std::string e = older_equinox(c);
        if (e.empty()) continue;
        if (labels.empty()) equinox = e;
        labels += (labels.empty() ? "" : ", ") + c.label;
    }
    return labels;
}

struct angle_role {
    const cds_column* main = nullptr;  // degrees, radians, hours, or RAh / DEd
    const cds_column* minutes = nullptr;
    const cds_column* seconds = nullptr;
    const cds_column* sign = nullptr;  // DE-
    cds_angle_unit unit = cds_angle_unit::degrees;
};

struct roles {
    angle_role ra, dec;
    const cds_column* pm_ra = nullptr;
    const cds_column* pm_dec = nullptr;
    const cds_column* v_magnitude = nullptr;
    const cds_column* vt_magnitude = nullptr;
    const cds_column* bt_magnitude = nullptr;
    const cds_column* hp_magnitude = nullptr;
    // The first of them that the file has.
    const cds_column* magnitude = nullptr;
    const cds_column* colour = nullptr;
    const cds_column* spectral_type = nullptr;
    const cds_column* number = nullptr;
};

// A single position column whose unit says how to read it: a number, or
// text in sexagesimal parts (the unit in quotes, as the ReadMes write it).
bool angle_by_unit(const cds_column* c, bool right_ascension, angle_role& role) {
    if (c == nullptr) return false;
    std::string_view unit = c->unit;
    if (unit.size() >= 2 && unit.front() == '"' && unit.back() == '"') unit = unit.substr(1, unit.size() - 2);
    if (!numeric(*c)) {
        const bool sexagesimal = c->format_letter() == 'A' && c->single_number() &&
                                 (right_ascension ? unit == "h:m:s" || unit == "h:m" : unit == "d:m:s" || unit == "d:m");
        if (!sexagesimal) return false;
        role.unit = cds_angle_unit::sexagesimal_text;
    } else if (unit == "deg") {
        role.unit = cds_angle_unit::degrees;
    } else if (unit == "rad") {
        role.unit = cds_angle_unit::radians;
    } else if (unit == "h" && right_ascension) {
        role.unit = cds_angle_unit::hours;
    } else {
        return false;
    }
    role.main = c;
    return true;
}

angle_role find_ra(const cds_file_description& d) {
    angle_role role;
    if ((role.main = position_labelled(d, "RAdeg"))) {
        role.unit = cds_angle_unit::degrees;
    } else if ((role.main = position_labelled(d, "RArad"))) {
        role.unit = cds_angle_unit::radians;
    } else if (angle_by_unit(position_labelled(d, "RA_ICRS", false), true, role) ||
               angle_by_unit(position_labelled(d, "RAJ2000", false), true, role)) {
    } else if ((role.main = position_labelled(d, "RAh"))) {
        role.unit = cds_angle_unit::sexagesimal;
        role.minutes = position_labelled(d, "RAm");
        role.seconds = position_labelled(d, "RAs");
    }
    return role;
}

angle_role find_dec(const cds_file_description& d) {
    angle_role role;
    if ((role.main = position_labelled(d, "DEdeg"))) {
        role.unit = cds_angle_unit::degrees;
    } else if ((role.main = position_labelled(d, "DErad"))) {
        role.unit = cds_angle_unit::radians;
    } else if (angle_by_unit(position_labelled(d, "DE_ICRS", false), false, role) ||
               angle_by_unit(position_labelled(d, "DEJ2000", false), false, role)) {
    } else if ((role.main = position_labelled(d, "DEd"))) {
        role.unit = cds_angle_unit::sexagesimal;
        role.minutes = position_labelled(d, "DEm");
        role.seconds = position_labelled(d, "DEs");
        const cds_column* sign = position_labelled(d, "DE-", false);
        if (sign != nullptr && sign->last_byte == sign->first_byte) role.sign = sign;
    }
    return role;
}

roles find_roles(const cds_file_description& d) {
    roles r;
    r.ra = find_ra(d);
    r.dec = find_dec(d);
    r.pm_ra = numeric_labelled(d, "pmRA");
    r.pm_dec = numeric_labelled(d, "pmDE");
    r.v_magnitude = numeric_labelled(d, "Vmag");
    if ((r.vt_magnitude = numeric_labelled(d, "VTmag"))) r.bt_magnitude = numeric_labelled(d, "BTmag");
    r.hp_magnitude = numeric_labelled(d, "Hpmag");
    for (const cds_column* m : {r.v_magnitude, r.vt_magnitude, r.hp_magnitude})
        if (r.magnitude == nullptr) r.magnitude = m;
    r.colour = numeric_labelled(d, "B-V");
    const cds_column* type = labelled(d, "SpType");
    if (type != nullptr && type->format_letter() == 'A') r.spectral_type = type;
    // An identifier that the ReadMe lets be blank is a cross-reference
    // (Tycho-1's "? Hipparcos number"), not the catalogue's own number.
    for (const cds_column& c : d.columns) {
        if ((c.label == "HIP" || c.label == "HR" || c.label == "SAO" || c.label == "HD") && c.single_number() &&
            c.format_letter() == 'I' && !c.optional) {
            r.number = &c;
            break;
        }
    }
    return r;
}

// Motion units: an optional factor ("0.1", "10-3" for 10^-3), then the
// unit of angle a year.
bool motion_unit(std::string_view unit, bool right_ascension, cds_motion_unit& out) {
    double factor = 1;
    if (unit.size() > 3 && unit.substr(0, 2) == "10" && (unit[2] == '+' || unit[2] == '-') && unit[3] >= '0' &&
        unit[3] <= '9') {
        const bool negative = unit[2] == '-';
        std::size_t i = 3;
        int power = 0;
        while (i < unit.size() && unit[i] >= '0' && unit[i] <= '9' && power < 30) power = power * 10 + (unit[i++] - '0');
        factor = std::pow(10.0, negative ? -power : power);
        unit.remove_prefix(i);
    } else {
        std::size_t i = 0;
        while (i < unit.size() && ((unit[i] >= '0' && unit[i] <= '9') || unit[i] == '.')) ++i;
        if (i > 0) {
            const real_conversion c = convert_real_field_general(unit.substr(0, i));
            if (!c.ok || !(c.value > 0)) return false;
            factor = c.value;
            unit.remove_prefix(i);
        }
    }
    struct known {
        std::string_view angle;
        double mas;
        bool time;
    };
    constexpr known units[] = {{"mas", 1, false},       {"arcsec", 1000, false}, {"arcmin", 60000, false},
                               {"deg", 3600000, false}, {"s", 15000, true},      {"ms", 15, true}};
    for (const known& k : units) {
        if (unit != std::string(k.angle) + "/yr" && unit != std::string(k.angle) + "/a") continue;
        if (k.time && !right_ascension) return false;
        out.mas_per_unit = k.mas * factor;
        out.in_right_ascension = k.time;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// The layout.

class layout_builder {
public:
    explicit layout_builder(std::deque<std::string>& names) : names_(names) {}

    cds_field field(const cds_column* c) {
        cds_field f;
        if (c == nullptr) return f;
        names_.push_back(c->label);
        f.field = column_field{c->first_byte, c->last_byte - c->first_byte + 1, names_.back().c_str()};
        f.optional = c->optional;
        if (!c->null_value.empty()) {
            f.null_text = c->null_value;
            const real_conversion n = convert_real_field_general(c->null_value);
            if (n.ok && n.fault == fp_fault::none) {
                f.has_null_number = true;
                f.null_number = n.value;
            }
        }
        return f;
    }

private:
    std::deque<std::string>& names_;
};

std::string file_names(const cds_file_description& d) {
    std::string s;
    for (const std::string& n : d.names) {
        if (!s.empty()) s += ' ';
        s += n;
    }
    return s.empty() ? "the file" : s;
}

// The epoch a position column's own words give: its explanation, else the
// notes it refers to (by its label, or by a "(n)" its explanation names).
double column_epoch(const cds_readme& r, const cds_file_description& d, const cds_column& c) {
    const double own = stated_epoch(c.explanation);
    if (own >= 0) return own;
    for (const std::vector<cds_note>* notes : {&d.notes, &r.global_notes})
        for (const cds_note& note : *notes)
            for (const std::string& key : note.keys) {
                const bool refers = key == c.label || (key.size() > 2 && key.front() == '(' &&
                                                       c.explanation.find(key) != std::string::npos);
                if (!refers) continue;
                const double e = stated_epoch(note.text);
                if (e >= 0) return e;
            }
    if (c.label == "RAJ2000" || c.label == "DEJ2000") return 2000;
    return -1;
}

std::string epoch_text(double year) {
    std::string s = std::to_string(year);
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s += '0';
    return "J" + s;
}

}  // namespace

bool has_star_roles(const cds_file_description& d) {
    const roles r = find_roles(d);
    return r.ra.main != nullptr && r.dec.main != nullptr && r.magnitude != nullptr;
}

std::optional<cds_layout> make_cds_layout(const cds_readme& r, const cds_file_description& d,
                                          std::optional<double> position_epoch, std::string& error) {
    const roles found = find_roles(d);
    if (found.ra.main == nullptr || found.dec.main == nullptr) {
        std::string equinox;
        if (const std::string older = older_positions(d, equinox); !older.empty()) {
            error = "The ReadMe gives the positions of " + file_names(d) + " only " +
                    (equinox == "FK4" ? "in the FK4 system" : "for equinox " + equinox) + " (" + older + ")";
            if (found.magnitude == nullptr) error += ", and no magnitude column (Vmag, VTmag or Hpmag)";
            error += ": this program reads positions for equinox J2000 (ICRS), and does not precess older ones";
            return std::nullopt;
        }
    }
    std::vector<std::string> missing;
    if (found.ra.main == nullptr) missing.emplace_back("a right ascension column (RAdeg, RArad, RA_ICRS, RAJ2000 or RAh)");
    if (found.dec.main == nullptr) missing.emplace_back("a declination column (DEdeg, DErad, DE_ICRS, DEJ2000 or DEd)");
    if (found.magnitude == nullptr) missing.emplace_back("a magnitude column (Vmag, VTmag or Hpmag)");
    if (!missing.empty()) {
        error = "The ReadMe describes " + file_names(d) + " without ";
        for (std::size_t i = 0; i < missing.size(); ++i) {
            if (i > 0) error += i + 1 == missing.size() ? " and without " : ", without ";
            error += missing[i];
        }
        error += ": it is not a star catalogue this program can read";
        return std::nullopt;
    }

    cds_layout layout;
    for (const auto& [column, is_ra] : {std::pair{found.pm_ra, true}, std::pair{found.pm_dec, false}}) {
        if (column == nullptr) continue;
        cds_motion_unit& unit = is_ra ? layout.pm_ra_unit : layout.pm_dec_unit;
        if (!motion_unit(column->unit, is_ra, unit)) {
            error = "The ReadMe gives " + column->label + " of " + file_names(d) + " in \"" + column->unit +
                    "\", which is not a unit of motion this program reads (mas/yr, arcsec/yr" +
                    (is_ra ? ", s/yr)" : ")");
            return std::nullopt;
        }
    }

    // The epoch of the positions: the one the ReadMe states for them; the
    // one given where it states none, or states different ones.
    {
        std::vector<const cds_column*> position_columns;
        for (const angle_role* a : {&found.ra, &found.dec})
            for (const cds_column* c : {a->main, a->minutes, a->seconds, a->sign})
                if (c != nullptr) position_columns.push_back(c);
        std::string stated;
        double epoch = -1;
        bool differ = false, by_words = false;
        for (const cds_column* c : position_columns) {
            const double e = column_epoch(r, d, *c);
            if (e < 0) continue;
            if (!stated.empty()) stated += ", ";
            stated += c->label + " " + epoch_text(e);
            if (epoch >= 0 && e != epoch) differ = true;
            epoch = e;
            by_words = by_words || stated_epoch(c->explanation) >= 0 || (c->label != "RAJ2000" && c->label != "DEJ2000");
        }
        if (epoch >= 0 && !differ) {
            layout.position_epoch = epoch;
            layout.epoch_origin = by_words ? cds_epoch_origin::readme_words : cds_epoch_origin::label;
        } else if (position_epoch) {
            layout.position_epoch = *position_epoch;
            layout.epoch_origin = cds_epoch_origin::option;
        } else if (differ) {
            error = "The ReadMe gives different epochs for the positions of " + file_names(d) + " (" + stated +
                    "): pass --position-epoch YEAR";
            return std::nullopt;
        } else {
            error = "The ReadMe does not say the epoch of the positions of " + file_names(d) + " (" +
                    found.ra.main->label + ", " + found.dec.main->label + "): pass --position-epoch YEAR";
            return std::nullopt;
        }
    }

    auto names = std::make_shared<std::deque<std::string>>();
    layout_builder b(*names);
    layout.ra_unit = found.ra.unit;
    layout.ra = b.field(found.ra.main);
    layout.ra_minutes = b.field(found.ra.minutes);
    layout.ra_seconds = b.field(found.ra.seconds);
    layout.dec_unit = found.dec.unit;
    layout.dec_sign = b.field(found.dec.sign);
    layout.dec = b.field(found.dec.main);
    layout.dec_minutes = b.field(found.dec.minutes);
    layout.dec_seconds = b.field(found.dec.seconds);
    layout.pm_ra = b.field(found.pm_ra);
    layout.pm_dec = b.field(found.pm_dec);
    layout.v_magnitude = b.field(found.v_magnitude);
    layout.vt_magnitude = b.field(found.vt_magnitude);
    layout.bt_magnitude = b.field(found.bt_magnitude);
    layout.hp_magnitude = b.field(found.hp_magnitude);
    layout.colour = b.field(found.colour);
    layout.spectral_type = b.field(found.spectral_type);
    layout.number = b.field(found.number);
    layout.magnitude_label = found.magnitude->label;
    layout.names = std::move(names);
    return layout;
}

// ---------------------------------------------------------------------------
// Reading a record.

std::uint8_t cds_spectral_class(std::string_view type) {
    // A leading D is the white dwarfs' class: the letter after it is the
    // class letter where it is one (DO, DB, DA); DC, DQ, DZ have no class
    // of their own, and their C is no carbon star's.
    const std::size_t start = std::min(type.find_first_not_of(' '), type.size());
    if (start < type.size() && type[start] == 'D') {
        const char after = start + 1 < type.size() ? type[start + 1] : ' ';
        if (after != 'O' && after != 'B' && after != 'A') return no_colour_class;
        return spectral_code(type.substr(start + 1, 2)).class_code;
    }
    for (std::size_t i = 0; i < type.size(); ++i) {
        const char c = type[i];
        // The class letters of the layouts' table; "+" and the blank are
        // entries of that table, but no spectral type's letter.
        if (c < 'A' || c > 'Z' || spectral_tables::letter[static_cast<unsigned char>(c)] == spectral_tables::not_a_letter)
            continue;
        return spectral_code(type.substr(i, 2)).class_code;
    }
    return no_colour_class;
}

namespace {

enum class got : std::uint8_t { absent, value, bad };

struct number_read {
    plain_number n;
    bool plain = false;
    double value = 0;
};

// Beyond these, a value is not a catalogue's value, and carried into the
// arithmetic it could only end the run: the record is rejected instead.
constexpr double largest_motion = 1e7;  // mas a year
constexpr double largest_magnitude = 100;
constexpr double radian_slack = 1e-9;  // radians rounded to their last decimal

constexpr extended degrees_per_radian = 57.29577951308232087679815481410517033L;

constexpr std::int64_t powers_of_ten_int[] = {1,
                                              10,
                                              100,
                                              1000,
                                              10000,
                                              100000,
                                              1000000,
                                              10000000,
                                              100000000,
                                              1000000000,
                                              10000000000,
                                              100000000000,
                                              1000000000000,
                                              10000000000000,
                                              100000000000000,
                                              1000000000000000,
                                              10000000000000000};

// A field's bytes within the line, its trailing blanks left out: bytes
// beyond the line's end are blanks, and a number may stand anywhere in its
// field.
std::string_view field_text(std::string_view line, const column_field& f) {
    std::string_view t = f.in(line);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return t;
}

got read_number(std::string_view line, const cds_field& f, number_read& out) {
    const std::string_view t = field_text(line, f.field);
    std::size_t lead = 0;
    while (lead < t.size() && t[lead] == ' ') ++lead;
    if (lead == t.size()) return f.optional ? got::absent : got::bad;
    if (!f.null_text.empty() && t.substr(lead) == f.null_text) return got::absent;
    out.plain = false;
    if (t.size() <= plain_width_limit) {
        const auto offset = static_cast<std::size_t>(t.data() - line.data());
        if (offset + plain_read_bytes <= line.size()) {
            out.plain = read_plain_number(t.data(), t.size(), out.n);
        } else {
            char copy[plain_read_bytes];
            std::memset(copy, ' ', sizeof copy);
            std::memcpy(copy, t.data(), t.size());
            out.plain = read_plain_number(copy, t.size(), out.n);
        }
    }
    if (out.plain) {
        out.value = plain_value(out.n);
    } else {
        const real_conversion c = convert_real_field_general(t);
        if (!c.ok || c.fault != fp_fault::none) return got::bad;
        out.value = c.value;
    }
    if (f.has_null_number && out.value == f.null_number) return got::absent;
    return got::value;
}

// The value in units of 10^-places, rounded half to even: exactly from the
// digits of a decimal field, else from the product in extended precision.
// The value is within +-largest_magnitude, so the result is far within range.
std::int64_t in_units(const number_read& v, unsigned places) {
    if (!v.plain) {
        fp_fault ignored = fp_fault::none;
        return round_to_int64(static_cast<extended>(v.value) * powers_of_ten_int[places], ignored);
    }
    const auto digits = static_cast<std::int64_t>(v.n.digits);
    const std::int64_t r = v.n.decimals <= places ? digits * powers_of_ten_int[places - v.n.decimals]
                                                  : divide_rounding_half_even(digits, powers_of_ten_int[v.n.decimals - places]);
    return v.n.negative ? -r : r;
}

class record_reader {
public:
    record_reader(std::string_view line, star_line_reading& out) : line_(line), out_(out) {}

    bool fail(const cds_field& f) {
        out_.failed_field = &f.field;
        return false;
    }

    // A field that must hold a number from `low` to `high`.
    bool required(const cds_field& f, double low, double high, number_read& v) {
        if (read_number(line_, f, v) != got::value || !(v.value >= low && v.value <= high)) return fail(f);
        return true;
    }
    // A field that may be absent (or have no column): `given` says whether
    // it holds a number, which must be from `low` to `high`.
    bool optional(const cds_field& f, double low, double high, number_read& v, bool& given) {
        given = false;
        if (!f.present()) return true;
        const got g = read_number(line_, f, v);
        if (g == got::absent) return true;
        if (g == got::bad || !(v.value >= low && v.value <= high)) return fail(f);
        given = true;
        return true;
    }
    // An optional part of a sexagesimal angle: 0 where absent.
    bool part(const cds_field& f, double& value) {
        number_read v;
        bool given = false;
        if (!optional(f, 0, 60, v, given)) return false;
        value = given ? v.value : 0;
        return true;
    }

    fp_fault& fault() { return out_.fault; }
    std::string_view line() const { return line_; }

private:
    std::string_view line_;
    star_line_reading& out_;
};

// The parts of a sexagesimal angle written in one field: an optional sign
// where `sign_allowed`, then two or three numbers parted by blanks or a
// colon, only the last with decimals. False for anything else.
bool sexagesimal_parts(std::string_view t, bool sign_allowed, bool& negative, double& whole, double& minutes,
                       double& seconds) {
    std::size_t i = 0;
    const auto skip_blanks = [&] {
        while (i < t.size() && t[i] == ' ') ++i;
    };
    skip_blanks();
    negative = false;
    if (sign_allowed && i < t.size() && (t[i] == '+' || t[i] == '-')) {
        negative = t[i++] == '-';
        skip_blanks();
    }
    double* const parts[] = {&whole, &minutes, &seconds};
    minutes = seconds = 0;
    int count = 0;
    bool decimals = false;
    while (i < t.size()) {
        if (count == 3 || decimals) return false;
        if (count > 0) {
            // The separator: blanks, or a colon with no blank before it.
            const std::size_t start = i;
            if (t[i] == ':') {
                ++i;
            } else {
                skip_blanks();
                if (i == start) return false;
            }
        }
        const std::size_t start = i;
        while (i < t.size() && ((t[i] >= '0' && t[i] <= '9') || t[i] == '.')) decimals |= t[i++] == '.';
        if (i == start) return false;
        const real_conversion c = convert_real_field_general(t.substr(start, i - start));
        if (!c.ok || c.fault != fp_fault::none) return false;
        *parts[count++] = c.value;
    }
    return count >= 2 && minutes <= 60 && seconds <= 60;
}

bool read_ra(record_reader& r, const cds_layout& l, double& ra) {
    number_read v;
    switch (l.ra_unit) {
    case cds_angle_unit::degrees:
        if (!r.required(l.ra, 0, 360, v)) return false;
        ra = v.value;
        return true;
    case cds_angle_unit::radians:
        if (!r.required(l.ra, 0, static_cast<double>(two_pi) + radian_slack, v)) return false;
        ra = to_double(v.value * degrees_per_radian, r.fault());
        return true;
    case cds_angle_unit::hours:
        if (!r.required(l.ra, 0, 24, v)) return false;
        ra = to_double(v.value * 15.0L, r.fault());
        return true;
    case cds_angle_unit::sexagesimal:
    case cds_angle_unit::sexagesimal_text:
        break;
    }
    double hours = 0, minutes = 0, seconds = 0;
    if (l.ra_unit == cds_angle_unit::sexagesimal_text) {
        bool negative = false;
        if (!sexagesimal_parts(field_text(r.line(), l.ra.field), false, negative, hours, minutes, seconds))
            return r.fail(l.ra);
    } else {
        if (!r.required(l.ra, 0, 24, v) || !r.part(l.ra_minutes, minutes) || !r.part(l.ra_seconds, seconds))
            return false;
        hours = v.value;
    }
    const extended degrees = ((minutes / 60.0L + hours) + seconds / 3600.0L) * 360.0L / 24.0L;
    if (degrees > 360) return r.fail(l.ra);
    ra = to_double(degrees, r.fault());
    return true;
}

bool read_dec(record_reader& r, const cds_layout& l, double& dec) {
    number_read v;
    switch (l.dec_unit) {
    case cds_angle_unit::degrees:
        if (!r.required(l.dec, -90, 90, v)) return false;
        dec = v.value;
        return true;
    case cds_angle_unit::radians: {
        if (!r.required(l.dec, -static_cast<double>(half_pi) - radian_slack, static_cast<double>(half_pi) + radian_slack, v))
            return false;
        dec = std::clamp(to_double(v.value * degrees_per_radian, r.fault()), -90.0, 90.0);
        return true;
    }
    case cds_angle_unit::hours:
    case cds_angle_unit::sexagesimal:
    case cds_angle_unit::sexagesimal_text:
        break;
    }
    bool negative = false;
    double minutes = 0, seconds = 0;
    if (l.dec_unit == cds_angle_unit::sexagesimal_text) {
        double whole = 0;
        if (!sexagesimal_parts(field_text(r.line(), l.dec.field), true, negative, whole, minutes, seconds))
            return r.fail(l.dec);
        v.value = whole;
    } else if (l.dec_sign.present()) {
        const std::string_view sign = l.dec_sign.field.in(r.line());
        const char c = sign.empty() ? ' ' : sign[0];
        if (c == '-') {
            negative = true;
        } else if (c != '+' && c != ' ') {
            return r.fail(l.dec_sign);
        }
        if (!r.required(l.dec, 0, 90, v) || !r.part(l.dec_minutes, minutes) || !r.part(l.dec_seconds, seconds))
            return false;
    } else {
        if (!r.required(l.dec, -90, 90, v) || !r.part(l.dec_minutes, minutes) || !r.part(l.dec_seconds, seconds))
            return false;
        negative = std::signbit(v.value);
    }
    extended degrees = (std::fabs(v.value) + minutes / 60.0L) + seconds / 3600.0L;
    if (degrees > 90) return r.fail(l.dec);
    if (negative) degrees = -degrees;
    dec = to_double(degrees, r.fault());
    return true;
}

// A motion in mas a year (on the sky, or in right ascension itself for a
// unit of time); 0 where the record gives none.
bool read_motion(record_reader& r, const cds_field& f, const cds_motion_unit& unit, double& mas) {
    number_read v;
    bool given = false;
    const double limit = largest_motion / unit.mas_per_unit;
    if (!r.optional(f, -limit, limit, v, given)) return false;
    mas = !given ? 0 : unit.mas_per_unit == 1 ? v.value : to_double(v.value * static_cast<extended>(unit.mas_per_unit), r.fault());
    return true;
}

// The magnitude, from the first of the layout's magnitudes that the
// record gives, and the class Tycho-2's rule gives where it is taken; a
// record that gives none is rejected by the first one's label.
bool read_magnitude(record_reader& r, const cds_layout& l, std::int32_t& tenths, std::uint8_t& magnitude_class,
                    bool& later) {
    const cds_field* first = nullptr;
    number_read v;
    bool given = false;
    if (l.v_magnitude.present()) {
        if (!r.optional(l.v_magnitude, -largest_magnitude, largest_magnitude, v, given)) return false;
        if (given) {
            tenths = static_cast<std::int32_t>(in_units(v, 1));
            return true;
        }
        first = &l.v_magnitude;
    }
    if (l.vt_magnitude.present()) {
        number_read b;
        bool bt_given = false;
        if (!r.optional(l.vt_magnitude, -largest_magnitude, largest_magnitude, v, given) ||
            !r.optional(l.bt_magnitude, -largest_magnitude, largest_magnitude, b, bt_given))
            return false;
        if (given || bt_given) {
            // In thousandths, exactly:
            //   V x 10 = (VT - 0.090 (BT - VT)) x 10 = (100 VT - 9 (BT - VT)) / 10000
            //   B - V = 0.850 (BT - VT), in hundred-thousandths 85 (BT - VT).
            const std::int64_t vt = given ? in_units(v, 3) : 0, bt = bt_given ? in_units(b, 3) : 0;
            if (given && bt_given) {
                tenths = static_cast<std::int32_t>(divide_rounding_half_even(100 * vt - 9 * (bt - vt), 10000));
                magnitude_class = colour_class(85 * (bt - vt));
            } else {
                tenths = static_cast<std::int32_t>(divide_rounding_half_even(given ? vt : bt, 100));
            }
            later = first != nullptr;
            return true;
        }
        if (first == nullptr) first = &l.vt_magnitude;
    }
    if (l.hp_magnitude.present()) {
        if (!r.optional(l.hp_magnitude, -largest_magnitude, largest_magnitude, v, given)) return false;
        if (given) {
            tenths = static_cast<std::int32_t>(in_units(v, 1));
            later = first != nullptr;
            return true;
        }
        if (first == nullptr) first = &l.hp_magnitude;
    }
    return r.fail(*first);
}

bool read_record(std::string_view line, const cds_layout& l, std::int32_t running_number, double epoch,
                 star_line_reading& out, cds_record_facts& facts) {
    record_reader r(line, out);
    catalogue_star& star = out.star;

    double ra = 0, dec = 0;
    if (!read_ra(r, l, ra) || !read_dec(r, l, dec)) return false;

    star.catalogue_number = running_number;
    facts.numbered_by_place = true;
    if (l.number.present() && field_text(line, l.number.field).find_first_not_of(' ') != std::string_view::npos) {
        // A blank identifier leaves the running number.
        number_read v;
        const got g = read_number(line, l.number, v);
        if (g == got::bad || (g == got::value && (!v.plain || v.n.point || v.n.digits > 2147483647u)))
            return r.fail(l.number);
        if (g == got::value) {
            const auto n = static_cast<std::int32_t>(v.n.digits);
            star.catalogue_number = v.n.negative ? -n : n;
            facts.numbered_by_place = false;
        }
    }

    double pm_ra = 0, pm_dec = 0;
    if (!read_motion(r, l.pm_ra, l.pm_ra_unit, pm_ra) || !read_motion(r, l.pm_dec, l.pm_dec_unit, pm_dec)) return false;

    std::uint8_t magnitude_class = no_colour_class;
    if (!read_magnitude(r, l, star.magnitude_tenths, magnitude_class, facts.later_magnitude)) return false;

    // The class: from the spectral type, else from B - V, else as Tycho-2's
    // magnitudes give it, else that of a blank type.
    number_read colour;
    bool colour_given = false;
    if (!r.optional(l.colour, -largest_magnitude, largest_magnitude, colour, colour_given)) return false;
    std::uint8_t class_code = no_colour_class;
    if (l.spectral_type.present()) class_code = cds_spectral_class(l.spectral_type.field.in(line));
    if (class_code == no_colour_class && colour_given) class_code = colour_class(in_units(colour, 5));
    if (class_code == no_colour_class) class_code = magnitude_class;
    star.class_code = class_code;
    out.spectral.class_code = class_code;

    const extended years = static_cast<extended>(epoch) - l.position_epoch;
    if (l.pm_ra_unit.in_right_ascension) {
        // A motion in right ascension itself: no cosine to divide by.
        star.dec = to_double((dec + (years * pm_dec) / 3600000) * radians_per_degree, out.fault);
        star.ra = to_double((ra + (years * pm_ra) / 3600000) * radians_per_degree, out.fault);
    } else {
        const sky_position p = carry_by_proper_motion(ra, dec, pm_ra, pm_dec, years, out.fault);
        star.ra = p.ra;
        star.dec = p.dec;
    }
    return true;
}

}  // namespace

star_line_reading read_cds_record(std::string_view line, const cds_layout& layout, std::int32_t running_number,
                                  double epoch, cds_record_facts& facts) {
    star_line_reading out;
    out.star.catalogue_number = running_number;
    out.star.class_code = no_colour_class;
    // There is no diagnostic of an unknown letter, so an arithmetic error
    // comes where a layout's would after it.
    out.fault_after_class = true;
    facts = {};
    if (!read_record(line, layout, running_number, epoch, out, facts)) reject_reading(out);
    return out;
}

star_line_reading read_cds_record(std::string_view line, const cds_layout& layout, std::int32_t running_number,
                                  double epoch) {
    cds_record_facts facts;
    return read_cds_record(line, layout, running_number, epoch, facts);
}

}  // namespace tavirconv
