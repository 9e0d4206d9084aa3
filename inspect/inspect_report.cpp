#include "inspect/inspect_report.h"

#include <algorithm>

namespace tavirconv {

namespace {

constexpr std::uint64_t full_turn_code = 16777215;
constexpr std::uint64_t quarter_turn_code = 8388607;

// a / b rounded to the nearest integer, halves up.
std::uint64_t rounded_quotient(std::uint64_t a, std::uint64_t b) { return (2 * a + b) / (2 * b); }

// Zero-padded to `width` digits at least.
void put_digits(std::string& out, std::uint64_t value, int width) {
    char buffer[24];
    int n = 0;
    do {
        buffer[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = n; i < width; ++i) out += '0';
    while (n > 0) out += buffer[--n];
}

// `units` millionths (or other fractions) as "whole.fraction".
void put_fixed(std::string& out, std::uint64_t units, std::uint64_t per_whole, int decimals) {
    put_digits(out, units / per_whole, 1);
    out += '.';
    put_digits(out, units % per_whole, decimals);
}

std::uint64_t ra_code_of_direction(std::uint32_t ra_code) {
    // The last code is a whole turn, the direction of 0.
    return ra_code == full_turn_code ? 0 : ra_code;
}

std::uint64_t magnitude_of(std::int32_t dec_code) {
    return static_cast<std::uint64_t>(dec_code < 0 ? -static_cast<std::int64_t>(dec_code) : dec_code);
}

void put_ra_hms(std::string& out, std::uint32_t ra_code) {
    constexpr std::uint64_t ms_per_day = 86400000;
    const std::uint64_t ms = rounded_quotient(ra_code_of_direction(ra_code) * ms_per_day, full_turn_code) % ms_per_day;
    put_digits(out, ms / 3600000, 2);
    out += ' ';
    put_digits(out, ms / 60000 % 60, 2);
    out += ' ';
    put_digits(out, ms / 1000 % 60, 2);
    out += '.';
    put_digits(out, ms % 1000, 3);
}

void put_ra_degrees(std::string& out, std::uint32_t ra_code) {
    constexpr std::uint64_t micro_per_turn = 360000000;
    put_fixed(out, rounded_quotient(ra_code_of_direction(ra_code) * micro_per_turn, full_turn_code) % micro_per_turn,
              1000000, 6);
}

void put_dec_dms(std::string& out, std::int32_t dec_code) {
    const std::uint64_t cas = rounded_quotient(magnitude_of(dec_code) * 32400000, quarter_turn_code);
    out += dec_code < 0 ? '-' : '+';
    put_digits(out, cas / 360000, 2);
    out += ' ';
    put_digits(out, cas / 6000 % 60, 2);
    out += ' ';
    put_digits(out, cas % 6000 / 100, 2);
    out += '.';
    put_digits(out, cas % 100, 2);
}

void put_dec_degrees(std::string& out, std::int32_t dec_code) {
    if (dec_code < 0) out += '-';
    put_fixed(out, rounded_quotient(magnitude_of(dec_code) * 90000000, quarter_turn_code), 1000000, 6);
}

void put_tenths(std::string& out, int tenths) {
    if (tenths < 0) out += '-';
    put_fixed(out, static_cast<std::uint64_t>(tenths < 0 ? -tenths : tenths), 10, 1);
}

void put_magnitude(std::string& out, const stored_star& star) {
    if (star.magnitude_readable()) put_tenths(out, star.magnitude_tenths());
    else out += '?';
}

std::string format_step(double step) {
    if (step == 0.1) return "0.1";
    return std::to_string(static_cast<int>(step));
}

std::string with_width(std::string text, std::size_t width, bool right = false) {
    if (text.size() < width) text.insert(right ? 0 : text.size(), width - text.size(), ' ');
    return text;
}

// The epoch text in double quotes (its blanks matter), with any byte that
// is not printable ASCII shown as \xNN.
std::string quoted(std::string_view text) {
    constexpr char digits[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 0xF];
        }
    }
    return out + "\"";
}

// What one of the put_ functions writes, on its own.
template <typename Value>
std::string as_text(void (*put)(std::string&, Value), Value value) {
    std::string text;
    put(text, value);
    return text;
}

constexpr const char* letter_names[16] = {"O", "B", "A", "F", "G", "K", "M", "R",
                                          "N", "S", "C", "W", "P", "?", "+", "none"};

}  // namespace

std::string format_ra_hms(std::uint32_t ra_code) { return as_text(put_ra_hms, ra_code); }
std::string format_ra_degrees(std::uint32_t ra_code) { return as_text(put_ra_degrees, ra_code); }
std::string format_dec_dms(std::int32_t dec_code) { return as_text(put_dec_dms, dec_code); }
std::string format_dec_degrees(std::int32_t dec_code) { return as_text(put_dec_degrees, dec_code); }
std::string format_magnitude_byte(const stored_star& star) { return as_text<const stored_star&>(put_magnitude, star); }

std::string describe_band_order(const std::vector<double>& steps) {
    if (steps.empty()) return "in no band order of a run: the records are not sorted by any step";
    if (steps.size() == 1) {
        const double step = steps.front();
        if (step == 25.0)
            return "not sorted (step 25): one band from -2.0 to 23.0, then one from 23.0 to 23.4";
        const std::string width = step == 3.0 ? "3.0 magnitudes" : step == 1.0 ? "1.0 magnitude" : "0.1 magnitude";
        return "bands of " + width + " (step " + format_step(step) + "), the first from -2.0 to 1.0";
    }
    std::string names;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i > 0) names += i + 1 == steps.size() ? " or " : ", ";
        names += format_step(steps[i]);
    }
    return "cannot tell: the records fit the bands of the steps " + names + " alike";
}

std::string describe_fault(const database_fault& fault) {
    return "fault at byte " + std::to_string(fault.offset) + ": " + fault.description();
}

std::string_view records_heading() {
    return "index\tnumber\tra_hms\tra_deg\tdec_dms\tdec_deg\tmagnitude\tspectral\n";
}

void append_record_line(std::string& out, std::int64_t index, const stored_star& star) {
    put_digits(out, static_cast<std::uint64_t>(index), 1);
    out += '\t';
    put_digits(out, star.catalogue_number, 1);
    out += '\t';
    put_ra_hms(out, star.ra_code);
    out += '\t';
    put_ra_degrees(out, star.ra_code);
    out += '\t';
    put_dec_dms(out, star.dec_code);
    out += '\t';
    put_dec_degrees(out, star.dec_code);
    out += '\t';
    put_magnitude(out, star);
    out += '\t';
    out += spectral_type_text(star.class_code);
    out += '\n';
}

std::string inspect_report(std::string_view file_name, const database_scan& scan, const database_summary& summary) {
    std::string r;
    const auto line = [&r](std::string_view label, const std::string& value) {
        r += "  ";
        r += with_width(std::string(label), 12);
        r += value;
        r += '\n';
    };
    r += "Star database ";
    r += file_name;
    r += '\n';
    std::string size = std::to_string(scan.file_size) + " bytes";
    if (scan.header) {
        size += ": the header and " + std::to_string(scan.records) + " records";
        const std::int64_t rest = scan.file_size - static_cast<std::int64_t>(header_size + record_size * scan.records);
        if (rest > 0) size += ", then " + std::to_string(rest) + " bytes of a torn one";
    }
    line("size", size);
    if (scan.header) {
        const header_reading& h = *scan.header;
        if (h.kind) {
            line("catalogue", *h.kind == catalogue_kind::sao ? "SAO" : "PPM");
            line("epoch", quoted(h.epoch_text) + ", as stored");
            line("descriptor", h.descriptor_fixed ? "the catalogue's fixed text"
                                                  : "not the catalogue's fixed text");
        } else {
            line("catalogue", "unknown: the header is neither the SAO nor the PPM catalogue's");
        }
    }
    line("stars", std::to_string(summary.stars()));
    if (summary.stars() > 0) line("order", describe_band_order(summary.band_order()));

    if (summary.stars() > 0) {
        r += "\nStars per whole magnitude\n";
        const auto& rows = summary.per_whole_magnitude();
        const auto first = std::find_if(rows.begin(), rows.end(), [](std::int64_t n) { return n != 0; });
        const auto last = std::find_if(rows.rbegin(), rows.rend(), [](std::int64_t n) { return n != 0; }).base();
        for (auto it = first; it < last; ++it) {
            const int m = lowest_whole_magnitude + static_cast<int>(it - rows.begin());
            std::string from, to;
            put_tenths(from, m * 10);
            put_tenths(to, m * 10 + 9);
            r += "  " + with_width(from, 4, true) + " to " + with_width(to, 4, true) +
                 with_width(std::to_string(*it), 12, true) + '\n';
        }
        if (summary.unreadable_magnitudes() > 0)
            r += "  unreadable" + with_width(std::to_string(summary.unreadable_magnitudes()), 12, true) + '\n';

        r += "\nSpectral letters\n ";
        const auto& letters = summary.per_letter();
        for (std::size_t i = 0; i < letters.size(); ++i)
            if (letters[i] != 0) r += std::string(" ") + letter_names[i] + " " + std::to_string(letters[i]) + ",";
        r.back() = '\n';

        r += "\nBrightest stars\n";
        r += "    index    number  RA h m s        RA deg  Dec d m s        Dec deg    mag  type\n";
        for (const indexed_star& s : summary.brightest()) {
            r += "  " + with_width(std::to_string(s.index), 7, true) +
                 with_width(std::to_string(s.star.catalogue_number), 10, true);
            r += "  " + format_ra_hms(s.star.ra_code) + with_width(format_ra_degrees(s.star.ra_code), 12, true);
            r += "  " + format_dec_dms(s.star.dec_code) + with_width(format_dec_degrees(s.star.dec_code), 12, true);
            r += with_width(format_magnitude_byte(s.star), 7, true) + "  " + spectral_type_text(s.star.class_code);
            r += '\n';
        }
    }

    r += '\n';
    if (scan.first_fault) {
        r += "Damaged: " + describe_fault(*scan.first_fault) + '\n';
        if (scan.faulty_records > 1)
            r += "  " + std::to_string(scan.faulty_records) + " records in all have a fault\n";
    } else {
        r += "Whole: no fault found\n";
    }
    return r;
}

}  // namespace tavirconv
