#include "catalogue/table_record.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "catalogue/cds_readme.h"
#include "catalogue/cds_record.h"
#include "catalogue/colour_class.h"
#include "catalogue/field_conversion.h"
#include "catalogue/gaia_photometry.h"
#include "catalogue/line_splitter.h"
#include "catalogue/proper_motion.h"

namespace tavirconv {

namespace {

// ---------------------------------------------------------------------------
// Text.

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ci(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::size_t find_ci(std::string_view text, std::string_view key) {
    if (key.size() > text.size()) return std::string_view::npos;
    for (std::size_t i = 0; i + key.size() <= text.size(); ++i)
        if (same_ci(text.substr(i, key.size()), key)) return i;
    return std::string_view::npos;
}

std::string_view trim(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    return t;
}

// A field as it stands between its separators, blanks and enclosing quotes
// taken off.
std::string_view field_value(std::string_view t) {
    t = trim(t);
    for (const char q : {'"', '\''})
        if (t.size() >= 2 && t.front() == q && t.back() == q) return trim(t.substr(1, t.size() - 2));
    return t;
}

// Splits a row at the separators outside quotes.
void split_row(std::string_view row, char separator, std::vector<std::string_view>& fields) {
    fields.clear();
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (row[i] == '"') {
            quoted = !quoted;
        } else if (row[i] == separator && !quoted) {
            fields.push_back(row.substr(start, i - start));
            start = i + 1;
        }
    }
    fields.push_back(row.substr(start));
}

// The lines of a text, each without its break.
class text_lines {
public:
    text_lines(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}
    bool done() const { return p_ == end_; }
    // The next line, and whether a break ended it.
    std::string_view next(bool& ended) {
        const char* e = find_line_end<false>(p_, end_);
        const std::string_view line(p_, static_cast<std::size_t>(e - p_));
        ended = e != end_;
        p_ = e;
        if (p_ != end_) {
            const bool cr = *p_ == '\r';
            ++p_;
            if (cr && p_ != end_ && *p_ == '\n') ++p_;
        }
        return line;
    }

private:
    const char* p_;
    const char* end_;
};

// The number of a year that follows `at` in a text, past blanks, '=', ':'
// and a J; negative for none.
double year_after(std::string_view text, std::size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '=' || text[at] == ':' || text[at] == '\'' ||
                                text[at] == '"' || text[at] == 'J'))
        ++at;
    std::size_t end = at;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.')) ++end;
    if (end == at) return -1;
    const real_conversion c = convert_real_field_general(text.substr(at, end - at));
    return c.ok && c.value >= 1000 && c.value <= 3000 ? c.value : -1;
}

// A YAML value after "key:" in an ECSV comment line, up to ',' or '}'.
std::string yaml_value(std::string_view line, std::string_view key) {
    const std::size_t at = find_ci(line, key);
    if (at == std::string_view::npos) return {};
    std::size_t end = at + key.size();
    bool quoted = false;
    const std::size_t start = end;
    for (; end < line.size(); ++end) {
        if (line[end] == '\'' || line[end] == '"') quoted = !quoted;
        if (!quoted && (line[end] == ',' || line[end] == '}')) break;
    }
    return std::string(field_value(line.substr(start, end - start)));
}

// Where the reading of an ECSV header's YAML is: whether in its datatype
// list, the indentation of that list's dashes, and within a column, the
// indentation of the column's own keys (deeper lines are its meta's).
struct ecsv_reading {
    static constexpr std::size_t unknown = std::string_view::npos;
    bool in_datatype = false;
    bool in_column = false;
    std::size_t dash_indent = unknown;
    std::size_t key_indent = unknown;
};

// A key of an ECSV column, "name: ra" or "unit: deg", for the column last
// begun; whether the line is spent (only a description or meta line may
// state an epoch).
bool read_column_key(std::string_view key_line, table_head& head) {
    if (key_line.starts_with("name:")) {
        head.units.back().first = field_value(key_line.substr(5));
        return true;
    }
    if (key_line.starts_with("unit:")) {
        head.units.back().second = field_value(key_line.substr(5));
        return true;
    }
    return key_line.starts_with("datatype:") || key_line.starts_with("format:") || key_line.starts_with("subtype:");
}

// A line of an ECSV header's YAML, after its "#"; whether it is spent. Each
// column of the datatype list is one of:
//   "- {name: ra, unit: deg, datatype: float64}"  (astropy's flow style)
//   "-" then "  name: ra", "  datatype: float64", "  unit: deg",
//   "  description: ...", "  meta:" and deeper lines  (the Gaia archive's)
//   "- name: ra" then "  unit: deg" ...  (block style with the name first)
bool read_ecsv_line(std::string_view body, table_head& head, ecsv_reading& e) {
    const std::string_view yaml = body.starts_with(' ') ? body.substr(1) : body;
    const std::size_t indent = yaml.find_first_not_of(' ');
    const std::string_view t = trim(yaml);
    // Blanks and tabs alone say nothing.
    if (t.empty()) return true;
    const bool dash = t.front() == '-' && (t.size() == 1 || t[1] == ' ');
    if (indent == 0 && !dash) {
        // A key of the header itself.
        e = ecsv_reading{};
        e.in_datatype = t.starts_with("datatype:");
        if (t.starts_with("delimiter:")) {
            const std::string d = std::string(field_value(t.substr(10)));
            if (d == ",") head.separator = ',';
            if (d.empty() || d == " ") head.separator = ' ';
            return true;
        }
        return e.in_datatype;
    }
    if (!e.in_datatype) return false;
    if (dash && (e.dash_indent == ecsv_reading::unknown || indent == e.dash_indent)) {
        e.dash_indent = indent;
        e.in_column = true;
        e.key_indent = ecsv_reading::unknown;
        head.units.emplace_back();
        const std::string_view rest = trim(t.substr(1));
        if (rest.starts_with('{')) {
            head.units.back().first = yaml_value(rest, "name:");
            head.units.back().second = yaml_value(rest.substr(0, rest.find("description:")), "unit:");
            return true;
        }
        if (rest.empty()) return true;
        e.key_indent = static_cast<std::size_t>(rest.data() - yaml.data());
        return read_column_key(rest, head);
    }
    if (!e.in_column || indent <= e.dash_indent) return false;
    if (e.key_indent == ecsv_reading::unknown) e.key_indent = indent;
    return indent == e.key_indent && read_column_key(t, head);
}

void read_comment(std::string_view line, table_head& head, ecsv_reading& ecsv) {
    std::string_view body = line.substr(1);
    if (body.starts_with(" %ECSV") || body.starts_with("%ECSV")) {
        head.ecsv = true;
        head.separator = ' ';  // ECSV's own default
        return;
    }
    if (head.ecsv && read_ecsv_line(body, head, ecsv)) return;
    // The catalogue service: "#Column<TAB>NAME<TAB>(format)<TAB>explanation".
    if (body.starts_with("Column\t")) {
        const std::string_view rest = body.substr(7);
        const std::size_t tab = rest.find('\t');
        const std::string_view name = rest.substr(0, tab);
        if (tab != std::string_view::npos) {
            const double e = stated_epoch(rest.substr(tab));
            if (e >= 0) head.column_epochs.emplace_back(std::string(name), e);
        }
        return;
    }
    // "#Coosys<TAB>J2000_1991.250:<TAB>eq_FK5 J2000": the epoch after '_'.
    if (body.starts_with("Coosys")) {
        const std::size_t underscore = body.find('_');
        if (underscore != std::string_view::npos) {
            const double e = year_after(body, underscore + 1);
            if (e >= 0) head.stated_epochs.push_back(e);
        }
        return;
    }
    if (const std::size_t at = find_ci(body, "coosysepoch"); at != std::string_view::npos) {
        const double e = year_after(body, at + 11);
        if (e >= 0) head.stated_epochs.push_back(e);
        return;
    }
    if (const double e = stated_epoch(body); e >= 0) head.stated_epochs.push_back(e);
}

// Whether the start of a line may be a header row that goes on: text with
// a separator, no other control byte than a tab in it. The records of a
// binary format have such bytes long before a probe's end.
bool may_be_a_header_row(std::string_view start) {
    bool separator = false;
    for (const char c : start) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && c != '\t') || b == 0x7F) return false;
        separator = separator || c == ',' || c == '\t';
    }
    return separator;
}

// The names that each role takes, letter case aside.
struct role_names {
    table_role role;
    std::array<std::string_view, 2> names;
};

const role_names other_roles[] = {
    {role_pm_ra, {"pmra"}},
    {role_pm_dec, {"pmdec", "pmde"}},
    {role_epoch, {"ref_epoch"}},
    {role_v, {"vmag"}},
    {role_g, {"phot_g_mean_mag", "gmag"}},
    {role_b_minus_v, {"b-v"}},
    {role_bp_rp, {"bp_rp", "bp-rp"}},
    {role_spectral_type, {"sptype"}},
    {role_bp_mag, {"phot_bp_mean_mag", "bpmag"}},
    {role_rp_mag, {"phot_rp_mean_mag", "rpmag"}},
};

// What the names of a pair of position columns say of the positions' epoch.
enum class names_epoch : std::uint8_t {
    none,
    // The catalogue's own J2000 columns: J2000.0 where the header states no
    // other (the service writes the epoch of a catalogue's positions in its
    // "#Coosys" line, as J2000_1991.250).
    j2000_unless_stated,
    // The service's computed columns: the positions carried to J2000.0 by
    // their motions, whatever epoch the header states of the catalogue's.
    j2000,
};

// Right ascension and declination go in pairs, the first pair the header
// holds whole: the catalogue's own before the service's computed ones.
struct position_names {
    std::string_view ra, dec;
    names_epoch epoch;
};
constexpr position_names position_pairs[] = {
    {"ra", "dec", names_epoch::none},
    {"RA_ICRS", "DE_ICRS", names_epoch::none},
    {"RAJ2000", "DEJ2000", names_epoch::j2000_unless_stated},
    {"RAdeg", "DEdeg", names_epoch::none},
    {"_RAJ2000", "_DEJ2000", names_epoch::j2000},
};

int column_named(const std::vector<std::string_view>& names, std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (same_ci(field_value(names[i]), name)) return static_cast<int>(i);
    return -1;
}

const position_names* position_of(const std::vector<std::string_view>& names, int& ra, int& dec) {
    for (const position_names& p : position_pairs) {
        ra = column_named(names, p.ra);
        dec = column_named(names, p.dec);
        if (ra >= 0 && dec >= 0) return &p;
    }
    return nullptr;
}

// A unit as written, without blanks or quotes, in lower case.
std::string unit_text(std::string_view u) {
    std::string s;
    for (const char c : u)
        if (c != ' ' && c != '"' && c != '\'') s += lower(c);
    return s;
}

// A unit of motion as the services spell it: the data centre "mas/yr",
// astropy "mas / yr" (blanks are taken out), the Gaia archive "mas.yr**-1".
bool motion_factor(const std::string& unit, double& mas) {
    if (unit.empty() || unit == "mas/yr" || unit == "mas/a" || unit == "mas.yr-1" || unit == "mas.a-1" ||
        unit == "mas.yr**-1") {
        mas = 1;
    } else if (unit == "arcsec/yr" || unit == "arcsec/a" || unit == "arcsec.yr-1" || unit == "arcsec.yr**-1") {
        mas = 1000;
    } else if (unit == "deg/yr" || unit == "deg/a") {
        mas = 3600000;
    } else {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Rows.

// Beyond these, a value is not a catalogue's, and carried into the
// arithmetic it could only end the run: the row is rejected instead.
constexpr double largest_motion = 1e7;    // mas a year
constexpr double largest_magnitude = 100;

using row_fields = std::array<std::string_view, role_count>;

bool is_missing(std::string_view v) {
    return v.empty() || v == "null" || v == "NULL" || v == "NaN" || v == "nan" || v == "--";
}

// Whether the row holds anything but separators, dashes and blanks: a row
// of dashes under the header does not.
bool dashes_only(std::string_view row, char separator) {
    bool dash = false;
    for (const char c : row) {
        if (c == '-') {
            dash = true;
        } else if (c != separator && c != ' ') {
            return false;
        }
    }
    return dash;
}

// The fields of the columns in a role, byte by byte.
void find_fields_plainly(std::string_view row, const table_layout& l, row_fields& out) {
    const int last = static_cast<int>(l.role_of_column.size()) - 1;
    int column = 0;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= row.size() && column <= last; ++i) {
        if (i < row.size() && row[i] == '"') {
            quoted = !quoted;
            continue;
        }
        if (i < row.size() && (row[i] != l.separator || quoted)) continue;
        const std::uint8_t role = l.role_of_column[static_cast<std::size_t>(column)];
        if (role != role_count) out[role] = row.substr(start, i - start);
        ++column;
        start = i + 1;
    }
}

// The same, 16 bytes at a time: the separators and quotes of each block as
// bits, and only those bits looked at.
void find_fields(std::string_view row, const table_layout& l, row_fields& out) {
#if defined(__SSE2__)
    const int last = static_cast<int>(l.role_of_column.size()) - 1;
    const __m128i separator = _mm_set1_epi8(l.separator);
    const __m128i quote = _mm_set1_epi8('"');
    const char* const begin = row.data();
    const char* const end = begin + row.size();
    int column = 0;
    bool quoted = false;
    const char* start = begin;
    const auto field_ends = [&](const char* at) {
        const std::uint8_t role = l.role_of_column[static_cast<std::size_t>(column)];
        if (role != role_count) out[role] = std::string_view(start, static_cast<std::size_t>(at - start));
        ++column;
        start = at + 1;
        return column > last;
    };
    const char* p = begin;
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned separators = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, separator)));
        const unsigned quotes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote)));
        for (unsigned bits = separators | quotes; bits != 0; bits &= bits - 1) {
            const unsigned at = static_cast<unsigned>(__builtin_ctz(bits));
            if (quotes >> at & 1) {
                quoted = !quoted;
            } else if (!quoted && field_ends(p + at)) {
                return;
            }
        }
    }
    for (; p < end; ++p) {
        if (*p == '"') {
            quoted = !quoted;
        } else if (*p == l.separator && !quoted && field_ends(p)) {
            return;
        }
    }
    field_ends(end);
#else
    find_fields_plainly(row, l, out);
#endif
}

struct number_read {
    double value = 0;
    bool plain = false;
    plain_number n;
};

enum class got : std::uint8_t { absent, value, bad };

got read_number(std::string_view field, std::string_view row, number_read& out) {
    const std::string_view t = field_value(field);
    if (is_missing(t)) return got::absent;
    out.plain = false;
    const auto readable = static_cast<std::size_t>(row.data() + row.size() - t.data());
    if (t.size() <= plain_width_limit && readable >= plain_read_bytes)
        out.plain = read_plain_number(t.data(), t.size(), out.n);
    if (out.plain) {
        out.value = plain_value(out.n);
        return got::value;
    }
    const real_conversion c = convert_real_field_general(t);
    if (!c.ok || c.fault != fp_fault::none) return got::bad;
    out.value = c.value;
    return got::value;
}

constexpr std::int64_t powers_of_ten_int[] = {1,         10,         100,         1000,         10000,
                                              100000,    1000000,    10000000,    100000000,    1000000000,
                                              10000000000, 100000000000, 1000000000000, 10000000000000,
                                              100000000000000, 1000000000000000, 10000000000000000};

// The value in units of 10^-places, rounded half to even: exactly from the
// digits of a decimal field, else from the product in extended precision.
std::int64_t in_units(const number_read& v, unsigned places) {
    if (!v.plain) {
        fp_fault ignored = fp_fault::none;  // within +-largest_magnitude
        return round_to_int64(static_cast<extended>(v.value) * powers_of_ten_int[places], ignored);
    }
    const auto digits = static_cast<std::int64_t>(v.n.digits);
    const std::int64_t r = v.n.decimals <= places
                               ? digits * powers_of_ten_int[places - v.n.decimals]
                               : divide_rounding_half_even(digits, powers_of_ten_int[v.n.decimals - places]);
    return v.n.negative ? -r : r;
}

// "12 34 56.7", "12:34:56.7", "-00 30 00": up to three numbers; the first
// one's sign is the angle's.
bool read_sexagesimal(std::string_view field, double largest_first, extended& degrees, bool& negative) {
    std::string_view t = field_value(field);
    negative = !t.empty() && t.front() == '-';
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
    double parts[3] = {0, 0, 0};
    int count = 0;
    while (!t.empty() && count < 3) {
        std::size_t end = 0;
        while (end < t.size() && t[end] != ' ' && t[end] != ':') ++end;
        const real_conversion c = convert_real_field_general(t.substr(0, end));
        if (!c.ok || c.fault != fp_fault::none || c.value < 0) return false;
        parts[count++] = c.value;
        t.remove_prefix(end);
        while (!t.empty() && (t.front() == ' ' || t.front() == ':')) t.remove_prefix(1);
    }
    if (count == 0 || !t.empty() || parts[0] > largest_first || parts[1] >= 60 || parts[2] >= 60) return false;
    degrees = (static_cast<extended>(parts[0]) + parts[1] / 60.0L) + parts[2] / 3600.0L;
    return true;
}

class row_reader {
public:
    row_reader(std::string_view row, const table_layout& l, const row_fields& f, star_line_reading& out)
        : row_(row), l_(l), f_(f), out_(out) {}

    bool fail(table_role r) {
        out_.failed_field = &l_.fields[r];
        return false;
    }
    // A number in a role's column, which must be from `low` to `high`;
    // `given` false where the row leaves it out.
    bool optional(table_role r, double low, double high, number_read& v, bool& given) {
        given = false;
        if (!l_.has(r)) return true;
        const got g = read_number(f_[r], row_, v);
        if (g == got::absent) return true;
        if (g == got::bad || !(v.value >= low && v.value <= high)) return fail(r);
        given = true;
        return true;
    }
    bool required(table_role r, double low, double high, number_read& v) {
        bool given = false;
        if (!optional(r, low, high, v, given)) return false;
        return given || fail(r);
    }
    bool ra(double& degrees) {
        if (l_.ra_unit == table_angle_unit::sexagesimal) {
            extended d = 0;
            bool negative = false;
            if (!read_sexagesimal(f_[role_ra], 24, d, negative) || negative) return fail(role_ra);
            d = d * 15;
            if (d > 360) return fail(role_ra);
            degrees = to_double(d, out_.fault);
            return true;
        }
        number_read v;
        const bool hours = l_.ra_unit == table_angle_unit::hours;
        if (!required(role_ra, 0, hours ? 24 : 360, v)) return false;
        degrees = hours ? to_double(v.value * 15.0L, out_.fault) : v.value;
        return true;
    }
    bool dec(double& degrees) {
        if (l_.dec_unit == table_angle_unit::sexagesimal) {
            extended d = 0;
            bool negative = false;
            if (!read_sexagesimal(f_[role_dec], 90, d, negative) || d > 90) return fail(role_dec);
            degrees = to_double(negative ? -d : d, out_.fault);
            return true;
        }
        number_read v;
        if (!required(role_dec, -90, 90, v)) return false;
        degrees = v.value;
        return true;
    }
    bool motion(table_role r, double mas_per_unit, double& mas) {
        number_read v;
        bool given = false;
        const double limit = largest_motion / mas_per_unit;
        if (!optional(r, -limit, limit, v, given)) return false;
        mas = !given ? 0 : mas_per_unit == 1 ? v.value : to_double(v.value * static_cast<extended>(mas_per_unit), out_.fault);
        return true;
    }
    // BP - RP: its own column, else the difference of the band magnitudes;
    // `given` false where the row leaves it, or either band, out.
    bool bp_rp(number_read& v, bool& given) {
        if (!l_.has(role_bp_mag)) return optional(role_bp_rp, -largest_magnitude, largest_magnitude, v, given);
        number_read bp, rp;
        bool bp_given = false, rp_given = false;
        if (!optional(role_bp_mag, -largest_magnitude, largest_magnitude, bp, bp_given) ||
            !optional(role_rp_mag, -largest_magnitude, largest_magnitude, rp, rp_given))
            return false;
        given = bp_given && rp_given;
        if (given) v.value = to_double(static_cast<extended>(bp.value) - rp.value, out_.fault);
        return true;
    }
    std::string_view text(table_role r) const { return l_.has(r) ? field_value(f_[r]) : std::string_view(); }

private:
    std::string_view row_;
    const table_layout& l_;
    const row_fields& f_;
    star_line_reading& out_;
};

bool passed_over(std::string_view row, const table_layout& l) {
    // The mark can only stand before a file's first row: its header row or
    // a comment.
    if (row.starts_with(byte_order_mark)) row.remove_prefix(byte_order_mark.size());
    if (row.empty() || row.front() == '#') return true;
    if (row.size() == l.header_row.size() && row == l.header_row) return true;
    if (!l.units_row.empty() && row.size() == l.units_row.size() && row == l.units_row) return true;
    if (trim(row).empty()) return true;
    return (row.front() == '-' || row.front() == ' ') && dashes_only(row, l.separator);
}

bool read_row(std::string_view row, const table_layout& l, const row_fields& f, double epoch, record_reading& out) {
    star_line_reading& reading = out.reading;
    catalogue_star& star = reading.star;
    row_reader r(row, l, f, reading);

    double ra = 0, dec = 0, pm_ra = 0, pm_dec = 0;
    if (!r.ra(ra) || !r.dec(dec)) return false;
    if (!r.motion(role_pm_ra, l.pm_ra_mas, pm_ra) || !r.motion(role_pm_dec, l.pm_dec_mas, pm_dec)) return false;

    double position_epoch = l.position_epoch.value_or(0);
    if (l.epoch_origin == table_epoch_origin::rows) {
        number_read e;
        bool given = false;
        if (!r.optional(role_epoch, 1000, 3000, e, given)) return false;
        if (given) {
            position_epoch = e.value;
        } else if (!l.position_epoch) {
            return r.fail(role_epoch);
        }
    }

    // V: its own column, else (where the table has none, or the row leaves
    // it blank) from G and BP - RP, else G.
    number_read colour;
    bool colour_given = false;
    if (!r.bp_rp(colour, colour_given)) return false;
    const bool bp_rp_usable = colour_given && gaia_bp_rp_in_range(colour.value);
    number_read m;
    bool given = false;
    if (!r.optional(role_v, -largest_magnitude, largest_magnitude, m, given)) return false;
    if (given) {
        star.magnitude_tenths = static_cast<std::int32_t>(in_units(m, 1));
    } else {
        if (!r.optional(role_g, -largest_magnitude, largest_magnitude, m, given)) return false;
        // A row without any magnitude fails at the first the table has.
        if (!given) return r.fail(l.has(role_v) ? role_v : role_g);
        if (bp_rp_usable) {
            star.magnitude_tenths = gaia_v_tenths(m.value, colour.value, reading.fault);
        } else {
            star.magnitude_tenths = static_cast<std::int32_t>(in_units(m, 1));
            out.noted = true;
        }
    }

    // The class: from the spectral type, else from B - V, else from
    // BP - RP, else that of a blank type.
    number_read b_minus_v;
    bool b_minus_v_given = false;
    if (!r.optional(role_b_minus_v, -largest_magnitude, largest_magnitude, b_minus_v, b_minus_v_given)) return false;
    std::uint8_t class_code = no_colour_class;
    if (l.has(role_spectral_type)) class_code = cds_spectral_class(r.text(role_spectral_type));
    if (class_code == no_colour_class && b_minus_v_given) class_code = colour_class(in_units(b_minus_v, 5));
    if (class_code == no_colour_class && bp_rp_usable) class_code = gaia_colour_class(colour.value);
    star.class_code = class_code;
    reading.spectral.class_code = class_code;

    const extended years = static_cast<extended>(epoch) - position_epoch;
    const sky_position p = carry_by_proper_motion(ra, dec, pm_ra, pm_dec, years, reading.fault);
    star.ra = p.ra;
    star.dec = p.dec;
    return true;
}

template <bool vectorised>
record_reading read_record(std::string_view row, const table_layout& l, std::int32_t number, double epoch) {
    record_reading out;
    if (passed_over(row, l)) {
        out.passed_over = true;
        return out;
    }
    star_line_reading& reading = out.reading;
    reading.star.catalogue_number = number;
    reading.star.class_code = no_colour_class;
    // There is no diagnostic of an unknown letter, so an arithmetic error
    // comes where a layout's would after it.
    reading.fault_after_class = true;
    row_fields f{};
    if constexpr (vectorised) {
        find_fields(row, l, f);
    } else {
        find_fields_plainly(row, l, f);
    }
    if (!read_row(row, l, f, epoch, out)) {
        reject_reading(reading);
        out.noted = false;
    }
    return out;
}

}  // namespace

table_head read_table_head(std::string_view text, bool whole) {
    table_head head;
    if (text.starts_with(byte_order_mark)) text.remove_prefix(byte_order_mark.size());
    text_lines lines(text);
    ecsv_reading ecsv;
    bool comments = false;
    head.starts_as_ecsv = text.starts_with("# %ECSV");
    while (!lines.done()) {
        bool ended = false;
        const std::string_view line = lines.next(ended);
        if (!ended && !whole) {
            // Cut short: more may be worth reading.
            head.may_go_on = comments || line.starts_with('#') || may_be_a_header_row(line);
            return head;
        }
        if (line.empty() || trim(line).empty()) continue;
        if (line.front() == '#') {
            comments = true;
            read_comment(line, head, ecsv);
            continue;
        }
        head.found = true;
        head.header_row = line;
        if (!head.ecsv) head.separator = line.find('\t') != std::string_view::npos ? '\t' : ',';
        break;
    }
    if (!head.found) {
        head.complete = whole;
        head.may_go_on = !whole && comments;
        return head;
    }
    // The two rows under it, the units and dashes rows of the catalogue
    // service's form; comment and blank lines among them are no rows, as
    // they are none among the data.
    for (std::string_view* next : {&head.second_row, &head.third_row}) {
        for (;;) {
            if (lines.done()) {
                head.complete = whole;
                return head;
            }
            bool ended = false;
            *next = lines.next(ended);
            if (!ended && !whole) {
                // Under a tab-separated header row of text naming no
                // position, the rows to come may still give it the
                // service's form.
                head.may_go_on = head.separator == '\t' && may_be_a_header_row(head.header_row) &&
                                 !names_a_position(head);
                return head;
            }
            // (A units row of tabs alone, where no column has a unit, is
            // still a row.)
            if (!next->starts_with('#') && next->find_first_not_of(' ') != std::string_view::npos) break;
        }
        (next == &head.second_row ? head.has_second : head.has_third) = true;
    }
    head.complete = true;
    return head;
}

bool names_a_position(const table_head& head) {
    if (!head.found) return false;
    std::vector<std::string_view> names;
    split_row(head.header_row, head.separator, names);
    if (names.size() < 2) return false;
    int ra = -1, dec = -1;
    return position_of(names, ra, dec) != nullptr;
}

bool has_a_tables_own_form(const table_head& head) {
    if (head.starts_as_ecsv) return true;
    if (!head.found || !head.has_third || head.separator != '\t' || dashes_only(head.second_row, '\t')) return false;
    // A group of dashes under each column.
    std::vector<std::string_view> names, dashes;
    split_row(head.header_row, '\t', names);
    split_row(head.third_row, '\t', dashes);
    return names.size() >= 2 && dashes.size() == names.size() &&
           std::all_of(dashes.begin(), dashes.end(), [](std::string_view d) {
               d = trim(d);
               return !d.empty() && d.find_first_not_of('-') == std::string_view::npos;
           });
}

std::optional<table_layout> make_table_layout(const table_head& head, std::optional<double> position_epoch,
                                              std::string& error) {
    if (!head.found) {
        error = "The table has no header row naming its columns";
        return std::nullopt;
    }
    std::vector<std::string_view> names;
    split_row(head.header_row, head.separator, names);
    table_layout l;
    l.separator = head.separator;
    l.header_row = std::string(head.header_row);
    l.column.fill(-1);
    int ra = -1, dec = -1;
    const position_names* pair = position_of(names, ra, dec);
    if (pair == nullptr) {
        error = "The table's header row names no right ascension and declination (";
        for (const position_names& p : position_pairs)
            error += std::string(&p == position_pairs ? "" : ", ") + std::string(p.ra) + " and " + std::string(p.dec);
        error += ")";
        return std::nullopt;
    }
    l.column[role_ra] = ra;
    l.column[role_dec] = dec;
    for (const role_names& r : other_roles)
        for (const std::string_view n : r.names)
            if (l.column[r.role] < 0 && !n.empty()) l.column[r.role] = column_named(names, n);
    // The band magnitudes give BP - RP only together, and only where the
    // table has no column of it.
    if (l.has(role_bp_rp) || !l.has(role_bp_mag) || !l.has(role_rp_mag)) {
        l.column[role_bp_mag] = -1;
        l.column[role_rp_mag] = -1;
    }
    if (!l.has(role_v) && !l.has(role_g)) {
        error = "The table's header row names no magnitude (Vmag, phot_g_mean_mag or Gmag)";
        return std::nullopt;
    }

    // The units: the row under the header where a row of dashes follows it,
    // else the ECSV columns' own.
    std::vector<std::string_view> units;
    if (head.has_third && dashes_only(head.third_row, l.separator) && !dashes_only(head.second_row, l.separator)) {
        l.units_row = std::string(head.second_row);
        split_row(head.second_row, l.separator, units);
    }
    const auto unit_of = [&](table_role r) -> std::string {
        const auto i = static_cast<std::size_t>(l.column[r]);
        if (i < units.size()) return unit_text(units[i]);
        const std::string_view name = field_value(names[i]);
        for (const auto& [n, u] : head.units)
            if (n == name) return unit_text(u);
        return {};
    };
    const std::string ra_unit = unit_of(role_ra), dec_unit = unit_of(role_dec);
    if (ra_unit.empty() || ra_unit == "deg") {
        l.ra_unit = table_angle_unit::degrees;
    } else if (ra_unit == "h" || ra_unit == "hour") {
        l.ra_unit = table_angle_unit::hours;
    } else if (ra_unit == "h:m:s") {
        l.ra_unit = table_angle_unit::sexagesimal;
    } else {
        error = "The table gives " + std::string(field_value(names[static_cast<std::size_t>(ra)])) + " in \"" +
                ra_unit + "\", which is not a unit of right ascension this program reads (deg, h, h:m:s)";
        return std::nullopt;
    }
    if (dec_unit.empty() || dec_unit == "deg") {
        l.dec_unit = table_angle_unit::degrees;
    } else if (dec_unit == "d:m:s") {
        l.dec_unit = table_angle_unit::sexagesimal;
    } else {
        error = "The table gives " + std::string(field_value(names[static_cast<std::size_t>(dec)])) + " in \"" +
                dec_unit + "\", which is not a unit of declination this program reads (deg, d:m:s)";
        return std::nullopt;
    }
    for (const auto& [role, factor] : {std::pair{role_pm_ra, &l.pm_ra_mas}, std::pair{role_pm_dec, &l.pm_dec_mas}}) {
        if (!l.has(role)) continue;
        const std::string unit = unit_of(role);
        if (!motion_factor(unit, *factor)) {
            error = "The table gives " + std::string(field_value(names[static_cast<std::size_t>(l.column[role])])) +
                    " in \"" + unit +
                    "\", which is not a unit of motion this program reads (mas/yr, mas.yr**-1, arcsec/yr)";
            return std::nullopt;
        }
    }

    // The epoch of the positions.
    const std::string_view ra_name = field_value(names[static_cast<std::size_t>(ra)]);
    std::optional<double> stated;
    for (const auto& [n, e] : head.column_epochs)
        if (n == ra_name && !stated) stated = e;
    if (!stated && !head.stated_epochs.empty() &&
        std::all_of(head.stated_epochs.begin(), head.stated_epochs.end(),
                    [&](double e) { return e == head.stated_epochs.front(); }))
        stated = head.stated_epochs.front();
    // Each row's own, else the header's, else the names', else the one
    // given, which only a table that does not say takes. The service's
    // computed positions are at J2000.0 whatever a row or the header says,
    // which is said of the catalogue's own.
    const bool named_j2000 = pair->epoch != names_epoch::none;
    if (pair->epoch == names_epoch::j2000) {
        l.column[role_epoch] = -1;
        stated.reset();
    }
    if (l.has(role_epoch)) {
        l.position_epoch = stated                                  ? stated
                           : named_j2000                           ? std::optional<double>(2000)
                                                                   : position_epoch;
        l.epoch_origin = table_epoch_origin::rows;
    } else if (stated) {
        l.position_epoch = stated;
        l.epoch_origin = table_epoch_origin::header;
    } else if (named_j2000) {
        l.position_epoch = 2000;
        l.epoch_origin = table_epoch_origin::names;
    } else if (position_epoch) {
        l.position_epoch = position_epoch;
        l.epoch_origin = table_epoch_origin::option;
    } else {
        error = "The table does not say the epoch of its positions (no ref_epoch column, no Epoch in its header): "
                "give it with --position-epoch YEAR";
        return std::nullopt;
    }

    // The roles' columns, and each one's name for reports.
    int last = -1;
    for (const int c : l.column) last = std::max(last, c);
    l.role_of_column.assign(static_cast<std::size_t>(last + 1), role_count);
    auto owned = std::make_shared<std::deque<std::string>>();
    for (std::size_t r = 0; r < role_count; ++r) {
        if (l.column[r] < 0) continue;
        l.role_of_column[static_cast<std::size_t>(l.column[r])] = static_cast<std::uint8_t>(r);
        owned->emplace_back(field_value(names[static_cast<std::size_t>(l.column[r])]));
        l.fields[r] = column_field{1, 0, owned->back().c_str()};
    }
    l.names = std::move(owned);
    return l;
}

record_reading read_table_record(std::string_view line, const table_layout& layout, std::int32_t number,
                                 double epoch) {
    return read_record<true>(line, layout, number, epoch);
}

record_reading read_table_record_plainly(std::string_view line, const table_layout& layout, std::int32_t number,
                                         double epoch) {
    return read_record<false>(line, layout, number, epoch);
}

}  // namespace tavirconv
