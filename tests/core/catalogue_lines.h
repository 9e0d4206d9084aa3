// Builds catalogue lines in the two fixed-column layouts, for tests.
#pragma once

#include <string>
#include <vector>

#include "catalogue/catalogue_layout.h"

namespace tavirconv::testing {

struct star_fields {
    std::string number = "12345";
    std::string ra_motion = "-0.0012";
    std::string dec_motion = "-0.012";
    std::string magnitude = " 6.3";
    std::string spectral = "K0";
    std::string ra_hours = "12", ra_minutes = "34", ra_seconds = "56.789";
    std::string dec_sign = "-";
    std::string dec_degrees = "45", dec_minutes = "12", dec_seconds = "34.56";
};

inline void put_field(std::string& line, const column_field& field, const std::string& text) {
    const std::size_t width = field.width;
    if (line.size() < field.column - 1 + width) line.resize(field.column - 1 + width, ' ');
    std::string t = text.size() < width ? std::string(width - text.size(), ' ') + text : text.substr(0, width);
    line.replace(field.column - 1, width, t);
}

// A line of `length` bytes in the layout: the fields right-aligned in their
// columns, blanks between them, and letters after the last one.
inline std::string catalogue_line(const catalogue_layout& layout, const star_fields& f, std::size_t length) {
    std::string line;
    put_field(line, layout.catalogue_number, f.number);
    put_field(line, layout.ra_motion, f.ra_motion);
    put_field(line, layout.dec_motion, f.dec_motion);
    put_field(line, layout.magnitude, f.magnitude);
    put_field(line, layout.spectral_type, f.spectral);
    put_field(line, layout.ra_hours, f.ra_hours);
    put_field(line, layout.ra_minutes, f.ra_minutes);
    put_field(line, layout.ra_seconds, f.ra_seconds);
    put_field(line, layout.dec_sign, f.dec_sign);
    put_field(line, layout.dec_degrees, f.dec_degrees);
    put_field(line, layout.dec_minutes, f.dec_minutes);
    put_field(line, layout.dec_seconds, f.dec_seconds);
    while (line.size() < length) line += static_cast<char>('a' + line.size() % 26);
    line.resize(length);
    return line;
}

// An SAO line of `length` bytes; its fields end in column 89.
inline std::string sao_line(const star_fields& f, std::size_t length = 120) {
    return catalogue_line(sao_layout, f, length);
}

// A PPM line of `length` bytes; its fields end in column 65.
inline std::string ppm_line(const star_fields& f, std::size_t length = 65) {
    return catalogue_line(ppm_layout, f, length);
}

// 44 header lines, then the given lines, joined with CR LF.
inline std::string catalogue_text(const std::vector<std::string>& star_lines) {
    std::string text;
    for (int i = 0; i < 44; ++i) text += "header line " + std::to_string(i) + "\r\n";
    for (const auto& l : star_lines) text += l + "\r\n";
    return text;
}

}  // namespace tavirconv::testing
