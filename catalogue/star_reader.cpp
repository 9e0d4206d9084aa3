#include "catalogue/star_reader.h"

#include "catalogue/catalogue_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "catalogue/field_conversion.h"
#include "catalogue/line_store.h"
#include "run/window_operations.h"

namespace tavirconv {

band_tenths band_bounds(double band_start, double band_width) {
    fp_fault ignored = fp_fault::none;  // band bounds stay within -20 .. 1000
    band_tenths band;
    band.lower = round_to_int64(static_cast<extended>(band_start) * 10, ignored);
    band.upper = round_to_int64((static_cast<extended>(band_start) + band_width) * 10, ignored);
    return band;
}

namespace {

// Converts the fields of one star line in their fixed order, noting whether
// any conversion that counts failed and stopping at the first arithmetic
// error.
class field_reader {
public:
    field_reader(std::string_view line, star_line_reading& out) : line_(line), out_(out) {}

    bool faulted() const { return out_.fault != fp_fault::none; }
    bool failed() const { return out_.failed_field != nullptr; }

    // A real field whose failure rejects the star.
    double real(const column_field& field) {
        real_conversion c = convert_real_field_general(field.in(line_));
        if (c.fault != fp_fault::none) out_.fault = c.fault;
        if (!c.ok) fail(field);
        return c.value;
    }

    // A real field whose failure does not count: it then gives `fallback`.
    double real_or(const column_field& field, double fallback) {
        real_conversion c = convert_real_field_general(field.in(line_));
        if (c.fault != fp_fault::none) out_.fault = c.fault;
        return c.ok ? c.value : fallback;
    }

    std::int32_t integer(const column_field& field) {
        integer_conversion c = convert_integer_field_general(field.in(line_));
        if (!c.ok) fail(field);
        return c.value;
    }

    double store(extended x) { return to_double(x, out_.fault); }

    std::string_view text(const column_field& field) const { return field.in(line_); }

private:
    void fail(const column_field& field) {
        if (out_.failed_field == nullptr) out_.failed_field = &field;
    }

    std::string_view line_;
    star_line_reading& out_;
};

}  // namespace

namespace {

// m / 60 in extended precision for every whole number m that a two-digit
// field holds, made by the very division that the general reading does (the
// divisor read through a volatile, so that the compiler's own arithmetic
// never stands in for it).
struct sixtieths {
    extended of[100];
    sixtieths() {
        volatile extended sixty = 60.0L;
        for (int m = 0; m < 100; ++m) of[m] = static_cast<extended>(static_cast<double>(m)) / sixty;
    }
};
const sixtieths sixtieth;

// The value of plain field `n`, as plain_value gives it; without a division
// where there are no decimals, as is usual in whole-number fields.
inline double value_of(const plain_number& n) {
    if (n.decimals != 0) return plain_value(n);
    const auto v = static_cast<double>(static_cast<std::int64_t>(n.digits));
    return n.negative ? -v : v;
}

// The value of plain field `n` over 60, as `value / 60.0L` gives it.
inline extended over_60(const plain_number& n) {
    if (n.decimals != 0 || n.digits >= 100) return value_of(n) / 60.0L;
    // (-m) / 60 is -(m / 60), negative zero included.
    return n.negative ? -sixtieth.of[n.digits] : sixtieth.of[n.digits];
}

// The numeric fields of a layout, in the order the reading converts them.
constexpr std::array<const column_field catalogue_layout::*, 10> numeric_fields = {
    &catalogue_layout::ra_hours,    &catalogue_layout::ra_minutes,       &catalogue_layout::ra_seconds,
    &catalogue_layout::dec_degrees, &catalogue_layout::dec_minutes,      &catalogue_layout::dec_seconds,
    &catalogue_layout::ra_motion,   &catalogue_layout::dec_motion,       &catalogue_layout::magnitude,
    &catalogue_layout::catalogue_number};

// Bits for bytes of a line, one a byte, in two windows of 64 bytes: bytes 0
// to 63 and bytes 32 to 95. Every field lies wholly within one of them, so
// that a field's bits are one shift away.
constexpr std::size_t block = 16;
constexpr std::size_t window_step = 32;
constexpr std::size_t windows = 2;
constexpr std::size_t line_bytes = window_step * (windows - 1) + 64;

// The bytes read at a field's start: its digits are joined in eight bytes.
constexpr std::size_t field_bytes = 8;

// The window that holds a field with the eight bytes read at its start,
// and where in it the field starts.
constexpr std::size_t window_of(const column_field& f) { return f.column - 1 + field_bytes <= 64 ? 0 : 1; }
constexpr std::size_t offset_of(const column_field& f) { return f.column - 1 - window_step * window_of(f); }

// Where the point of a decimal field stands in the known layouts: in
// seconds, motions and magnitudes alike, two bytes into the field, after a
// sign or blank and one digit ("-0.0013", "18.274", " 9.3"). The other
// numeric fields are whole numbers.
constexpr unsigned usual_point = 2;
constexpr bool usually_decimal(const column_field catalogue_layout::*field) {
    return field == &catalogue_layout::ra_seconds || field == &catalogue_layout::dec_seconds ||
           field == &catalogue_layout::ra_motion || field == &catalogue_layout::dec_motion ||
           field == &catalogue_layout::magnitude;
}

// What the plain reading needs of a layout, worked out once: the bits of
// its fields' bytes, of each field's first and last byte, and of the points
// where the layout usually has them, per window.
struct plain_layout {
    std::size_t blocks = 0;  // 16-byte blocks that hold every field
    std::uint64_t fields[windows] = {}, firsts[windows] = {}, lasts[windows] = {}, usual_points[windows] = {};
    bool fits = true;  // every field within 8 bytes and the windows

    constexpr explicit plain_layout(const catalogue_layout& l) {
        std::size_t end = 0;
        for (auto field : numeric_fields) {
            const column_field& f = l.*field;
            fits = fits && f.width >= 1 && f.width <= field_bytes &&
                   f.column - 1 + field_bytes <= line_bytes && (!usually_decimal(field) || f.width > usual_point);
            if (!fits) return;
            end = std::max(end, f.column - 1 + field_bytes);
            const std::size_t w = window_of(f), at = offset_of(f);
            fields[w] |= ((std::uint64_t{1} << f.width) - 1) << at;
            firsts[w] |= std::uint64_t{1} << at;
            lasts[w] |= std::uint64_t{1} << (at + f.width - 1);
            if (usually_decimal(field)) usual_points[w] |= std::uint64_t{1} << (at + usual_point);
        }
        for (const column_field* f : {&l.spectral_type, &l.dec_sign}) end = std::max(end, f->column - 1 + f->width);
        blocks = (end + block - 1) / block;
        fits = blocks * block <= line_bytes;
    }
};

// Which of a line's first bytes are blanks, digits, points, signs and minus
// signs, in the two windows.
struct byte_classes {
    std::uint64_t blank[windows] = {}, digit[windows] = {}, point[windows] = {}, sign[windows] = {},
                  minus[windows] = {};
};

// Adds block `k` of the line (16 bytes) to the windows that hold it: window
// w holds blocks 2w to 2w + 3.
template <std::size_t k>
inline void classify_block(const char* p, byte_classes& c) {
    const byte_class_bits b = classify_16_bytes(p + k * block);
    constexpr std::size_t per_step = window_step / block;
    for (std::size_t w = 0; w < windows; ++w) {
        if (k < w * per_step || k >= w * per_step + 64 / block) continue;
        const unsigned shift = static_cast<unsigned>(block * (k - w * per_step));
        c.blank[w] |= std::uint64_t{b.blank} << shift;
        c.digit[w] |= std::uint64_t{b.digit} << shift;
        c.point[w] |= std::uint64_t{b.point} << shift;
        c.sign[w] |= std::uint64_t{b.sign} << shift;
        c.minus[w] |= std::uint64_t{b.minus} << shift;
    }
}

template <std::size_t blocks>
byte_classes classify(const char* p) {
    static_assert(blocks * block <= line_bytes);
    byte_classes c;
    [&]<std::size_t... k>(std::index_sequence<k...>) {
        (classify_block<k>(p, c), ...);
    }(std::make_index_sequence<blocks>{});
    return c;
}

// Whether every numeric field of the layout is a plain field (the catalogue
// number without a point), all tested at once: each byte of a field is a
// blank, a digit, a point or a sign; a blank or a sign that does not start
// its field follows a blank; the last byte is a digit or a point.
template <const plain_layout& shape, const catalogue_layout& layout>
bool all_plain(const byte_classes& c) {
    constexpr column_field number = layout.catalogue_number;
    std::uint64_t bad = c.point[window_of(number)] & (((std::uint64_t{1} << number.width) - 1) << offset_of(number));
    for (std::size_t w = 0; w < windows; ++w) {
        const std::uint64_t after_blank = c.blank[w] << 1;
        bad |= (shape.fields[w] & ~(c.blank[w] | c.digit[w] | c.point[w] | c.sign[w])) |
               ((c.blank[w] | c.sign[w]) & shape.fields[w] & ~shape.firsts[w] & ~after_blank) |
               (shape.lasts[w] & ~(c.digit[w] | c.point[w]));
    }
    return bad == 0;
}

// The whole number that the first `width` bytes of `x` make, each a digit's
// value (0 for a blank), the first in the lowest byte; the bytes after them
// are shifted out.
template <unsigned width>
std::uint64_t whole_number(std::uint64_t x) {
    if constexpr (width == 1) {
        return x & 0xFF;
    } else if constexpr (width == 2) {
        return (x & 0xFF) * 10 + ((x >> 8) & 0xFF);
    } else {
        return eight_digits(x << (8 * (8 - width)));
    }
}

// A field that all_plain passed: its digits and the place of its point.
// Returns the points after the first, of which there must be none.
template <const catalogue_layout& layout, const column_field catalogue_layout::*field>
unsigned plain_field_of(const char* p, const byte_classes& c, plain_number& out) {
    constexpr column_field f = layout.*field;
    constexpr std::size_t w = window_of(f), offset = offset_of(f);
    constexpr unsigned width = static_cast<unsigned>(f.width);
    constexpr unsigned all = (1u << width) - 1;
    const auto point = static_cast<unsigned>(c.point[w] >> offset) & all;
    const auto digits_or_point = static_cast<unsigned>((c.digit[w] | c.point[w]) >> offset) & all;
    std::uint64_t x;
    std::memcpy(&x, p + f.column - 1, sizeof x);
    // Digits keep their value and blanks become 0; what comes before the
    // first digit or point (blanks and the sign) is cleared.
    const auto start = static_cast<unsigned>(__builtin_ctz(digits_or_point));
    x &= 0x0F0F0F0F0F0F0F0Fu & (~std::uint64_t{0} << (8 * start));
    out.negative = (static_cast<unsigned>(c.minus[w] >> offset) & all) != 0;
    out.point = point != 0;
    if (point == 0) {
        // A whole number, as the catalogue number, hours, minutes and
        // degrees nearly always are: its digits end the field, and the bytes
        // after it are shifted out.
        out.digits = whole_number<width>(x);
        out.decimals = 0;
        return 0;
    }
    const auto at = static_cast<unsigned>(__builtin_ctz(point));
    const unsigned end = width - 1;
    out.digits = plain_digits(x, at, end);
    out.decimals = end - at;
    return point & (point - 1);
}

// Whether the points of a line that all_plain passed stand where the
// layout usually has them, and nowhere else among its fields.
template <const plain_layout& shape>
bool points_as_usual(const byte_classes& c) {
    bool usual = true;
    for (std::size_t w = 0; w < windows; ++w) usual = usual && (c.point[w] & shape.fields[w]) == shape.usual_points[w];
    return usual;
}

// The first bytes of a line as digit values, 0 where not digits.
template <std::size_t blocks>
struct line_digits {
    unsigned char of[blocks * block];
    explicit line_digits(const char* p) {
        for (std::size_t k = 0; k < blocks; ++k) digit_values_16(p + k * block, of + k * block);
    }
};

// A field of a line that all_plain and points_as_usual passed, as
// plain_field_of reads it, with every place known beforehand. Blanks and
// signs stand before the digits and are 0 among the digit values, so the
// digits' number needs no search for its start. Returns the points after the
// first: none.
template <const catalogue_layout& layout, const column_field catalogue_layout::*field, std::size_t blocks>
unsigned usual_field_of(const line_digits<blocks>& digits, const byte_classes& c, plain_number& out) {
    constexpr column_field f = layout.*field;
    constexpr std::size_t w = window_of(f), offset = offset_of(f);
    constexpr unsigned width = static_cast<unsigned>(f.width);
    constexpr unsigned all = (1u << width) - 1;
    std::uint64_t x;
    std::memcpy(&x, digits.of + f.column - 1, sizeof x);
    out.negative = (static_cast<unsigned>(c.minus[w] >> offset) & all) != 0;
    if constexpr (usually_decimal(field)) {
        // The bytes after the point move down over it.
        constexpr std::uint64_t below = (std::uint64_t{1} << (8 * usual_point)) - 1;
        x = (x & below) | ((x >> 8) & ~below);
        out.digits = eight_digits(x << (8 * (9 - width)));
        out.decimals = width - 1 - usual_point;
        out.point = true;
    } else {
        out.digits = whole_number<width>(x);
        out.decimals = 0;
        out.point = false;
    }
    return 0;
}

// Where a plain line's fields come from: read as they stand, or, where the
// points stand as usual, from the line's digit values.
template <const catalogue_layout& layout>
struct fields_as_they_stand {
    const char* p;
    const byte_classes& c;
    template <const column_field catalogue_layout::*field>
    unsigned read(plain_number& out) const {
        return plain_field_of<layout, field>(p, c, out);
    }
};

template <const catalogue_layout& layout, std::size_t blocks>
struct fields_as_usual {
    line_digits<blocks> digits;
    const byte_classes& c;
    template <const column_field catalogue_layout::*field>
    unsigned read(plain_number& out) const {
        return usual_field_of<layout, field, blocks>(digits, c, out);
    }
};

// The reading of a plain line, its numbers taken from `fields`; false when
// a field holds more than one point.
template <const catalogue_layout& layout, class fields_source>
bool read_plain_fields(const fields_source& fields, const char* p, double epoch, star_line_reading& out) {
    const auto at = [p](const column_field& f) { return p + f.column - 1; };
    // The fields that the position needs first, so that its long chain of
    // extended steps overlaps with reading the others.
    plain_number h, m, s, d, dm, ds, number, ra_motion_n, dec_motion_n, magnitude_n;
    unsigned extra_points = fields.template read<&catalogue_layout::ra_hours>(h) |
                            fields.template read<&catalogue_layout::ra_minutes>(m) |
                            fields.template read<&catalogue_layout::ra_seconds>(s);
    const double ra = static_cast<double>(((over_60(m) + value_of(h)) + value_of(s) / 3600.0L) * 360.0L / 24.0L);

    extra_points |= fields.template read<&catalogue_layout::dec_degrees>(d) |
                    fields.template read<&catalogue_layout::dec_minutes>(dm) |
                    fields.template read<&catalogue_layout::dec_seconds>(ds);
    extended dec_x = (value_of(d) + over_60(dm)) + value_of(ds) / 3600.0L;
    if (*at(layout.dec_sign) == '-') dec_x = -dec_x;
    const double dec = static_cast<double>(dec_x);

    extra_points |= fields.template read<&catalogue_layout::ra_motion>(ra_motion_n) |
                    fields.template read<&catalogue_layout::dec_motion>(dec_motion_n);
    const double ra_motion = value_of(ra_motion_n) * 15000.0;
    const double dec_motion = value_of(dec_motion_n) * 1000.0;
    // As the general reading does: the declination first, and nothing more
    // after it overflows.
    const extended years = static_cast<extended>(epoch) - 2000;
    fp_fault position_fault = fp_fault::none;
    const double dec_at_epoch = to_double((dec + (years * dec_motion) / 3600000) * radians_per_degree, position_fault);
    double ra_at_epoch = 0;
    if (position_fault == fp_fault::none)
        ra_at_epoch = to_double((ra + (years * ra_motion) / 3600000) * radians_per_degree, position_fault);

    extra_points |= fields.template read<&catalogue_layout::catalogue_number>(number) |
                    fields.template read<&catalogue_layout::magnitude>(magnitude_n);
    if (extra_points != 0) return false;

    catalogue_star& star = out.star;
    const auto number_value = static_cast<std::int32_t>(number.digits);
    star.catalogue_number = number.negative ? -number_value : number_value;
    if (magnitude_n.decimals <= 1) {
        const auto tenths =
            static_cast<std::int32_t>(magnitude_n.decimals == 0 ? magnitude_n.digits * 10 : magnitude_n.digits);
        star.magnitude_tenths = magnitude_n.negative ? -tenths : tenths;
    } else {
        star.magnitude_tenths = static_cast<std::int32_t>(
            round_to_int64(static_cast<extended>(value_of(magnitude_n)) * 10, out.fault));
    }
    out.spectral = spectral_code(std::string_view(at(layout.spectral_type), layout.spectral_type.width));
    star.class_code = out.spectral.class_code;
    out.fault_after_class = true;
    out.fault = position_fault;
    star.dec = dec_at_epoch;
    star.ra = ra_at_epoch;
    return true;
}

// The reading of a line whose every number is a plain field, which nearly
// every catalogue line is. It gives what the general reading gives, by the
// same steps in extended precision, except where the result provably cannot
// depend on them:
// - m / 60 of a whole number below 100 comes from a table made by the same
//   division;
// - a motion field times 15 and 1000, or times 1000, is exact in extended
//   precision (53 bits and at most 11 more), so the one rounding to a double
//   is that of the double product;
// - the magnitude with at most one decimal: its double times ten is within
//   far less than half of the whole number that its digits make, so that
//   number is the rounded product.
// Tests and a fuzz target compare the two readings. It is made for each
// known layout, so that the columns and widths are constants, and takes
// lines that hold whole 16-byte blocks up to the last field. Where every
// point stands where catalogues put it, as in nearly every line, the fields
// are read with every place known beforehand.
template <const catalogue_layout& layout>
bool read_plain_star_line(std::string_view line, double epoch, star_line_reading& out) {
    static constexpr plain_layout shape{layout};
    static_assert(shape.fits);
    if (line.size() < shape.blocks * block) return false;
    const char* p = line.data();
    const byte_classes c = classify<shape.blocks>(p);
    if (!all_plain<shape, layout>(c)) return false;
    if (points_as_usual<shape>(c))
        return read_plain_fields<layout>(fields_as_usual<layout, shape.blocks>{line_digits<shape.blocks>(p), c}, p,
                                         epoch, out);
    return read_plain_fields<layout>(fields_as_they_stand<layout>{p, c}, p, epoch, out);
}

}  // namespace

namespace {

// A layout's records as the format interface reads them: the layout is a
// constant, and its plain reading is called straight from the reader.
template <const catalogue_layout& layout>
class layout_reader final : public record_reader {
public:
    record_reading read(std::string_view record, std::int32_t, double epoch) const override {
        record_reading r;
        if (!layout.is_star_line(record)) {
            r.passed_over = true;
        } else if (!read_plain_star_line<layout>(record, epoch, r.reading)) {
            r.reading = read_star_line_general(record, layout, epoch);
        }
        return r;
    }
};

}  // namespace

std::unique_ptr<record_reader> make_layout_reader(const catalogue_layout& layout) {
    if (&layout == &sao_layout) return std::make_unique<layout_reader<sao_layout>>();
    return std::make_unique<layout_reader<ppm_layout>>();
}

star_line_reading read_star_line(std::string_view line, const catalogue_layout& layout, double epoch) {
    star_line_reading out;
    if (&layout == &sao_layout) {
        if (read_plain_star_line<sao_layout>(line, epoch, out)) return out;
    } else if (&layout == &ppm_layout) {
        if (read_plain_star_line<ppm_layout>(line, epoch, out)) return out;
    }
    return read_star_line_general(line, layout, epoch);
}

star_line_reading read_star_line_general(std::string_view line, const catalogue_layout& layout, double epoch) {
    star_line_reading out;
    catalogue_star& star = out.star;
    field_reader f(line, out);

    // Right ascension in degrees.
    const double hours = f.real(layout.ra_hours);
    if (f.faulted()) return out;
    const double minutes = f.real(layout.ra_minutes);
    if (f.faulted()) return out;
    const double seconds = f.real(layout.ra_seconds);
    if (f.faulted()) return out;
    double ra = f.store(((minutes / 60.0L + hours) + seconds / 3600.0L) * 360.0L / 24.0L);
    if (f.faulted()) return out;

    // Declination in degrees.
    const double degrees = f.real(layout.dec_degrees);
    if (f.faulted()) return out;
    const double arcminutes = f.real(layout.dec_minutes);
    if (f.faulted()) return out;
    const double arcseconds = f.real(layout.dec_seconds);
    if (f.faulted()) return out;
    extended dec_x = (degrees + arcminutes / 60.0L) + arcseconds / 3600.0L;
    if (f.text(layout.dec_sign) == "-") dec_x = -dec_x;
    double dec = f.store(dec_x);
    if (f.faulted()) return out;

    star.catalogue_number = f.integer(layout.catalogue_number);

    // Proper motions in milliarcseconds per year. A malformed RA motion
    // counts as none.
    const double ra_motion_field = f.real_or(layout.ra_motion, 0.0);
    if (f.faulted()) return out;
    const double ra_motion = f.store(static_cast<extended>(ra_motion_field) * 15 * 1000);
    if (f.faulted()) return out;
    const double dec_motion_field = f.real(layout.dec_motion);
    if (f.faulted()) return out;
    const double dec_motion = f.store(static_cast<extended>(dec_motion_field) * 1000);
    if (f.faulted()) return out;

    const double magnitude = f.real(layout.magnitude);
    if (f.faulted()) return out;
    star.magnitude_tenths =
        static_cast<std::int32_t>(round_to_int64(static_cast<extended>(magnitude) * 10, out.fault));
    if (f.faulted()) return out;

    out.spectral = spectral_code(f.text(layout.spectral_type));
    star.class_code = out.spectral.class_code;
    out.fault_after_class = true;

    if (f.failed()) {
        star.magnitude_tenths = conversion_failed;
        star.ra = ra;
        star.dec = dec;
        return out;
    }
    const extended years = static_cast<extended>(epoch) - 2000;
    star.dec = f.store((dec + (years * dec_motion) / 3600000) * radians_per_degree);
    if (f.faulted()) return out;
    star.ra = f.store((ra + (years * ra_motion) / 3600000) * radians_per_degree);
    return out;
}

catalogue_star next_star(const catalogue_layout& layout, reader_position& position, double epoch,
                         window_operations& ops) {
    const band_tenths band = band_bounds(position.band_start, position.band_width);
    const std::int32_t count = position.store.count();
    while (position.line_cursor < count) {
        std::string_view line = position.store.line(position.line_cursor);
        ++position.line_cursor;
        if (!layout.is_star_line(line)) continue;
        star_line_reading r = read_star_line(line, layout, epoch);
        if (r.fault != fp_fault::none && !r.fault_after_class) raise_fp_fault(r.fault);
        if (r.spectral.letter_unknown) ops.write_diagnostic(unknown_letter_diagnostic(r.spectral.letter));
        if (r.fault != fp_fault::none) raise_fp_fault(r.fault);
        if (band.admits(r.star.magnitude_tenths)) return r.star;
    }
    catalogue_star none;
    none.magnitude_tenths = end_of_store;
    return none;
}

}  // namespace tavirconv
