#include "catalogue/star_reader.h"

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
        real_conversion c = convert_real_field(field.in(line_));
        if (c.fault != fp_fault::none) out_.fault = c.fault;
        if (!c.ok) fail(field);
        return c.value;
    }

    // A real field whose failure does not count: it then gives `fallback`.
    double real_or(const column_field& field, double fallback) {
        real_conversion c = convert_real_field(field.in(line_));
        if (c.fault != fp_fault::none) out_.fault = c.fault;
        return c.ok ? c.value : fallback;
    }

    std::int32_t integer(const column_field& field) {
        integer_conversion c = convert_integer_field(field.in(line_));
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

star_line_reading read_star_line(std::string_view line, const catalogue_layout& layout, double epoch) {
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
