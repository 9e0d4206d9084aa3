#include "catalogue/tycho2_record.h"

#include <algorithm>
#include <array>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "catalogue/colour_class.h"
#include "catalogue/field_conversion.h"
#include "catalogue/proper_motion.h"

namespace tavirconv {

namespace {

// The separator columns (1-based) of each kind. The TYC number and the
// Hipparcos number with its CCDM component are one field each.
constexpr std::size_t main_separators[] = {13,  15,  28,  41,  49,  57,  61,  65,  70,  75,  83,
                                           91,  94,  98,  102, 106, 110, 117, 123, 130, 136, 140,
                                           142, 152, 165, 178, 183, 188, 194, 200, 202};
constexpr std::size_t supplement_separators[] = {13, 15, 28, 41, 49, 57, 63, 69, 75, 81, 83, 90, 96, 103, 109, 113, 115};

template <std::size_t N>
bool separators_in_place(std::string_view line, const std::size_t (&columns)[N]) {
    return std::all_of(std::begin(columns), std::end(columns),
                       [&](std::size_t c) { return c > line.size() || line[c - 1] == '|'; });
}

bool right_length(std::string_view line, tycho2_kind kind) {
    return kind == tycho2_kind::main ? line.size() == tycho2_main_length
                                     : line.size() >= tycho2_supplement_shortest &&
                                           line.size() <= tycho2_supplement_length;
}

bool separators_in_place(std::string_view line, tycho2_kind kind) {
    return kind == tycho2_kind::main ? separators_in_place(line, main_separators)
                                     : separators_in_place(line, supplement_separators);
}

// The separators of a kind as bits of 16-byte blocks of a record of at least
// `length` bytes: the blocks follow each other, and the last one ends at the
// record's end, so that every separator lies in one of them.
struct separator_blocks {
    std::size_t count = 0;
    std::array<std::size_t, 16> at{};
    std::array<unsigned, 16> bits{};
};

template <std::size_t N>
constexpr separator_blocks blocks_of(const std::size_t (&columns)[N], std::size_t length) {
    separator_blocks b;
    for (std::size_t at = 0; at < length; at += 16) {
        const std::size_t start = std::min(at, length - 16);
        b.at[b.count] = start;
        for (std::size_t c : columns)
            if (c - 1 >= start && c - 1 < start + 16) b.bits[b.count] |= 1u << (c - 1 - start);
        ++b.count;
    }
    return b;
}

constexpr separator_blocks main_blocks = blocks_of(main_separators, tycho2_main_length);
constexpr separator_blocks supplement_blocks = blocks_of(supplement_separators, tycho2_supplement_shortest);

// separators_in_place for a record of the right length, 16 bytes at a time.
template <tycho2_kind kind>
bool separators_in_place_at_once(std::string_view line) {
#if defined(__SSE2__)
    constexpr const separator_blocks& b = kind == tycho2_kind::main ? main_blocks : supplement_blocks;
    const __m128i bar = _mm_set1_epi8('|');
    unsigned missing = 0;
    for (std::size_t k = 0; k < b.count; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + b.at[k]));
        missing |= b.bits[k] & ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, bar)));
    }
    return missing == 0;
#else
    return separators_in_place(line, kind);
#endif
}

// The fields read, with the names a report of a rejected record gives them.
const column_field record_length{1, 0, "record_length"};
const column_field separators{1, 0, "separators"};
const column_field no_magnitude{1, 0, "magnitude"};

namespace main_record {
const column_field pflag{14, 1, "pflag"};
const column_field mean_ra{16, 12, "mean_ra_deg"};
const column_field mean_dec{29, 12, "mean_dec_deg"};
const column_field pm_ra{42, 7, "pm_ra"};
const column_field pm_dec{50, 7, "pm_dec"};
const column_field bt{111, 6, "bt_mag"};
const column_field vt{124, 6, "vt_mag"};
const column_field observed_ra{153, 12, "ra_deg"};
const column_field observed_dec{166, 12, "dec_deg"};
}  // namespace main_record

namespace supplement_record {
const column_field ra{16, 12, "ra_deg"};
const column_field dec{29, 12, "dec_deg"};
const column_field pm_ra{42, 7, "pm_ra"};
const column_field pm_dec{50, 7, "pm_dec"};
const column_field mflag{82, 1, "mflag"};
const column_field bt{84, 6, "bt_mag"};
const column_field vt{97, 6, "vt_mag"};
const column_field hp{97, 6, "hp_mag"};
}  // namespace supplement_record

// Beyond these, a value is not a catalogue's value, and carried into the
// arithmetic it could only end the run: the record is rejected instead.
constexpr double largest_motion = 1e7;    // mas a year, more than 7 columns hold
constexpr double largest_magnitude = 100;  // more than 6 columns hold

bool blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// Reads the fields of a record, each through the general conversion, and
// a magnitude rounded from its product: the reading of every record that
// the plain reading below does not take, and what that one must equal.
class record_reader {
public:
    record_reader(std::string_view line, star_line_reading& out) : line_(line), out_(out) {}

    bool failed() const { return out_.failed_field != nullptr; }

    // A field that must hold a number from `low` to `high`.
    double number(const column_field& field, double low, double high) {
        double v = 0;
        if (!optional_number(field, low, high, v)) fail(field);
        return v;
    }
    // A field that may be blank: false when it is, `v` untouched.
    bool optional_number(const column_field& field, double low, double high, double& v) {
        const std::string_view text = field.in(line_);
        const real_conversion c = convert_real_field_general(text);
        // Most fields hold a number: only one that fails is looked at again.
        if (!c.ok && blank(text)) return false;
        if (!c.ok || c.fault != fp_fault::none || !(c.value >= low && c.value <= high)) {
            fail(field);
            return false;
        }
        v = c.value;
        return true;
    }
    // A magnitude field in whole thousandths, if it is given.
    std::optional<std::int64_t> magnitude(const column_field& field) {
        double v = 0;
        if (!optional_number(field, -largest_magnitude, largest_magnitude, v)) return std::nullopt;
        fp_fault ignored = fp_fault::none;  // within +-100 000
        return round_to_int64(static_cast<extended>(v) * 1000, ignored);
    }
    char flag(const column_field& field) const { return line_[field.column - 1]; }
    void fail(const column_field& field) {
        if (out_.failed_field == nullptr) out_.failed_field = &field;
    }

private:
    std::string_view line_;
    star_line_reading& out_;
};

// V and the class from the magnitudes in thousandths, exactly:
//   V x 10 = (VT - 0.090 (BT - VT)) x 10 = (100 VT - 9 (BT - VT)) / 10000
//   B - V = 0.850 (BT - VT), in hundred-thousandths 85 (BT - VT).
// False when there is no magnitude.
bool take_magnitudes(std::optional<std::int64_t> bt, std::optional<std::int64_t> vt, catalogue_star& star) {
    star.class_code = no_colour_class;
    if (bt && vt) {
        star.magnitude_tenths =
            static_cast<std::int32_t>(divide_rounding_half_even(100 * *vt - 9 * (*bt - *vt), 10000));
        star.class_code = colour_class(85 * (*bt - *vt));
    } else if (vt || bt) {
        star.magnitude_tenths = static_cast<std::int32_t>(divide_rounding_half_even(vt ? *vt : *bt, 100));
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::optional<tycho2_kind> tycho2_kind_of(std::string_view line) {
    for (const tycho2_kind kind : {tycho2_kind::main, tycho2_kind::supplement})
        if (right_length(line, kind) && separators_in_place(line, kind)) return kind;
    return std::nullopt;
}

namespace {

star_line_reading read_record(std::string_view line, std::int32_t number, double epoch) {
    const tycho2_kind kind = line.size() == tycho2_main_length || line.size() > tycho2_supplement_length
                                 ? tycho2_kind::main
                                 : tycho2_kind::supplement;
    star_line_reading out;
    catalogue_star& star = out.star;
    star.catalogue_number = number;
    star.class_code = no_colour_class;
    // There is no spectral lookup, so no diagnostic; an arithmetic error
    // comes where a layout's would after it.
    out.fault_after_class = true;
    record_reader r(line, out);
    if (!right_length(line, kind)) {
        r.fail(record_length);
    } else if (!separators_in_place(line, kind)) {
        r.fail(separators);
    }
    if (r.failed()) {
        star.magnitude_tenths = conversion_failed;
        return out;
    }

    double ra = 0, dec = 0, pm_ra = 0, pm_dec = 0;
    extended years = 0;
    if (kind == tycho2_kind::main) {
        namespace f = main_record;
        if (r.flag(f::pflag) == 'X') {
            // No mean position: the observed one, as it is.
            ra = r.number(f::observed_ra, 0, 360);
            dec = r.number(f::observed_dec, -90, 90);
        } else {
            ra = r.number(f::mean_ra, 0, 360);
            dec = r.number(f::mean_dec, -90, 90);
            r.optional_number(f::pm_ra, -largest_motion, largest_motion, pm_ra);
            r.optional_number(f::pm_dec, -largest_motion, largest_motion, pm_dec);
            years = static_cast<extended>(epoch) - 2000;
        }
        const auto bt = r.magnitude(f::bt);
        const auto vt = r.magnitude(f::vt);
        if (!r.failed() && !take_magnitudes(bt, vt, star)) r.fail(no_magnitude);
    } else {
        namespace f = supplement_record;
        ra = r.number(f::ra, 0, 360);
        dec = r.number(f::dec, -90, 90);
        r.optional_number(f::pm_ra, -largest_motion, largest_motion, pm_ra);
        r.optional_number(f::pm_dec, -largest_motion, largest_motion, pm_dec);
        years = static_cast<extended>(epoch) - 1991.25L;
        if (r.flag(f::mflag) == 'H') {
            // Hp stands in the VT columns, and there is no BT.
            const auto hp = r.magnitude(f::hp);
            if (!r.failed() && !take_magnitudes(std::nullopt, hp, star)) r.fail(no_magnitude);
        } else {
            const auto bt = r.magnitude(f::bt);
            const auto vt = r.magnitude(f::vt);
            if (!r.failed() && !take_magnitudes(bt, vt, star)) r.fail(no_magnitude);
        }
    }
    if (r.failed()) {
        star.magnitude_tenths = conversion_failed;
        star.class_code = no_colour_class;
        return out;
    }
    const sky_position p = carry_by_proper_motion(ra, dec, pm_ra, pm_dec, years, out.fault);
    star.ra = p.ra;
    star.dec = p.dec;
    return out;
}

// The reading of a record whose fields are all plain or blank, within their
// ranges, with at least one magnitude of at most three decimals: nearly
// every record. Each field is read in place, its columns constants. False
// for any other record, which the reading above takes whole, so that what
// it reports (the first field that fails) stays its own.
class plain_record {
public:
    explicit plain_record(const char* p) : p_(p) {}

    template <const column_field& field>
    [[gnu::always_inline]] bool number(double low, double high, double& v) const {
        plain_number n;
        if (read_plain_field(p_ + field.column - 1, field.width, n) != field_form::plain) return false;
        v = plain_value(n);
        return v >= low && v <= high;
    }
    // A field that may be blank, which leaves `v` as it is.
    template <const column_field& field>
    [[gnu::always_inline]] bool optional_number(double low, double high, double& v) const {
        plain_number n;
        const field_form form = read_plain_field(p_ + field.column - 1, field.width, n);
        if (form == field_form::blank) return true;
        if (form != field_form::plain) return false;
        v = plain_value(n);
        return v >= low && v <= high;
    }
    // A magnitude in thousandths, or none for a blank field: the digits
    // themselves, for at most three decimals. The double nearest to N / 10^k
    // is within 2^-53 of it relatively; times 1000 (exact in extended
    // precision: 53 bits by 10) it is M = N 10^(3 - k) within |M| 2^-53, far
    // less than a half for the |M| <= 100 000 that the range admits. So the
    // product that the general reading rounds gives M, the whole number the
    // digits make.
    template <const column_field& field>
    bool magnitude(std::optional<std::int64_t>& thousandths) const {
        constexpr std::int64_t per_unit[] = {1000, 100, 10, 1};
        plain_number n;
        const field_form form = read_plain_field(p_ + field.column - 1, field.width, n);
        if (form == field_form::blank) return true;
        if (form != field_form::plain || n.decimals > 3) return false;
        const double v = plain_value(n);
        if (!(v >= -largest_magnitude && v <= largest_magnitude)) return false;
        const auto t = static_cast<std::int64_t>(n.digits) * per_unit[n.decimals];
        thousandths = n.negative ? -t : t;
        return true;
    }

private:
    const char* p_;
};

bool read_plain_record(std::string_view line, double epoch, star_line_reading& out) {
    double ra = 0, dec = 0, pm_ra = 0, pm_dec = 0;
    extended years = 0;
    std::optional<std::int64_t> bt, vt;
    const plain_record r(line.data());
    if (line.size() == tycho2_main_length) {
        namespace f = main_record;
        if (!separators_in_place_at_once<tycho2_kind::main>(line)) return false;
        if (line[f::pflag.column - 1] == 'X') {
            if (!r.number<f::observed_ra>(0, 360, ra) || !r.number<f::observed_dec>(-90, 90, dec)) return false;
        } else {
            if (!r.number<f::mean_ra>(0, 360, ra) || !r.number<f::mean_dec>(-90, 90, dec) ||
                !r.optional_number<f::pm_ra>(-largest_motion, largest_motion, pm_ra) ||
                !r.optional_number<f::pm_dec>(-largest_motion, largest_motion, pm_dec))
                return false;
            years = static_cast<extended>(epoch) - 2000;
        }
        if (!r.magnitude<f::bt>(bt) || !r.magnitude<f::vt>(vt)) return false;
    } else if (line.size() >= tycho2_supplement_shortest && line.size() <= tycho2_supplement_length) {
        namespace f = supplement_record;
        if (!separators_in_place_at_once<tycho2_kind::supplement>(line)) return false;
        if (!r.number<f::ra>(0, 360, ra) || !r.number<f::dec>(-90, 90, dec) ||
            !r.optional_number<f::pm_ra>(-largest_motion, largest_motion, pm_ra) ||
            !r.optional_number<f::pm_dec>(-largest_motion, largest_motion, pm_dec))
            return false;
        years = static_cast<extended>(epoch) - 1991.25L;
        if (line[f::mflag.column - 1] == 'H') {
            if (!r.magnitude<f::hp>(vt)) return false;
        } else if (!r.magnitude<f::bt>(bt) || !r.magnitude<f::vt>(vt)) {
            return false;
        }
    } else {
        return false;
    }
    catalogue_star& star = out.star;
    if (!take_magnitudes(bt, vt, star)) return false;
    const sky_position p = carry_by_proper_motion(ra, dec, pm_ra, pm_dec, years, out.fault);
    star.ra = p.ra;
    star.dec = p.dec;
    return true;
}

}  // namespace

star_line_reading read_tycho2_record(std::string_view line, std::int32_t number, double epoch) {
    star_line_reading out;
    out.star.catalogue_number = number;
    out.star.class_code = no_colour_class;
    out.fault_after_class = true;
    if (read_plain_record(line, epoch, out)) return out;
    return read_record(line, number, epoch);
}

star_line_reading read_tycho2_record_general(std::string_view line, std::int32_t number, double epoch) {
    return read_record(line, number, epoch);
}

}  // namespace tavirconv
