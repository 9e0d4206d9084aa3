// Builds catalogue lines in the two fixed-column layouts, for tests.
#pragma once

#include <string>
#include <vector>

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

inline void put_field(std::string& line, std::size_t column, std::size_t width, const std::string& text) {
    if (line.size() < column - 1 + width) line.resize(column - 1 + width, ' ');
    std::string t = text.size() < width ? std::string(width - text.size(), ' ') + text : text.substr(0, width);
    line.replace(column - 1, width, t);
}

// An SAO line of `length` bytes (at least 89; padded with text after the fields).
inline std::string sao_line(const star_fields& f, std::size_t length = 120) {
    std::string line(89, ' ');
    put_field(line, 1, 6, f.number);
    put_field(line, 23, 7, f.ra_motion);
    put_field(line, 44, 6, f.dec_motion);
    put_field(line, 56, 4, f.magnitude);
    put_field(line, 61, 2, f.spectral);
    put_field(line, 65, 2, f.ra_hours);
    put_field(line, 68, 2, f.ra_minutes);
    put_field(line, 71, 6, f.ra_seconds);
    put_field(line, 78, 1, f.dec_sign);
    put_field(line, 79, 2, f.dec_degrees);
    put_field(line, 82, 2, f.dec_minutes);
    put_field(line, 85, 5, f.dec_seconds);
    while (line.size() < length) line += static_cast<char>('a' + line.size() % 26);
    line.resize(length);
    return line;
}

// A PPM line of `length` bytes (at least 65).
inline std::string ppm_line(const star_fields& f, std::size_t length = 65) {
    std::string line(65, ' ');
    put_field(line, 1, 6, f.number);
    put_field(line, 18, 4, f.magnitude);
    put_field(line, 23, 2, f.spectral);
    put_field(line, 26, 2, f.ra_hours);
    put_field(line, 29, 2, f.ra_minutes);
    put_field(line, 32, 6, f.ra_seconds);
    put_field(line, 39, 1, f.dec_sign);
    put_field(line, 40, 2, f.dec_degrees);
    put_field(line, 43, 2, f.dec_minutes);
    put_field(line, 46, 5, f.dec_seconds);
    put_field(line, 52, 7, f.ra_motion);
    put_field(line, 60, 6, f.dec_motion);
    while (line.size() < length) line += static_cast<char>('a' + line.size() % 26);
    line.resize(length);
    return line;
}

// 44 header lines, then the given lines, joined with CR LF.
inline std::string catalogue_text(const std::vector<std::string>& star_lines) {
    std::string text;
    for (int i = 0; i < 44; ++i) text += "header line " + std::to_string(i) + "\r\n";
    for (const auto& l : star_lines) text += l + "\r\n";
    return text;
}

}  // namespace tavirconv::testing
