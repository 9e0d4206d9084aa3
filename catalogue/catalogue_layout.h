// The fixed-column layouts of the two catalogues.
//
// Both layouts hold the same fields with the same widths and conversions;
// they differ only in the columns and in what makes a line a star line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "catalogue/catalogue_star.h"

namespace tavirconv {

// The first lines of a catalogue file are its header and never examined.
inline constexpr std::int32_t first_examined_line = 44;

struct column_field {
    std::size_t column;  // 1-based
    std::size_t width;
    // How reports of rejected lines name the field.
    const char* name = "";

    // The field's text, cut at the end of the line; empty when it starts
    // beyond it.
    std::string_view in(std::string_view line) const {
        if (column > line.size()) return {};
        return line.substr(column - 1, width);
    }
};

struct catalogue_layout {
    // A star line is at least this long ...
    std::size_t min_length;
    // ... and, where this is not 0, has a blank in this column.
    std::size_t blank_column;

    column_field catalogue_number;
    column_field ra_motion;   // seconds of time per year
    column_field dec_motion;  // arcseconds per year
    column_field magnitude;
    column_field spectral_type;
    column_field ra_hours, ra_minutes, ra_seconds;
    column_field dec_sign;
    column_field dec_degrees, dec_minutes, dec_seconds;

    bool is_star_line(std::string_view line) const {
        if (line.size() < min_length) return false;
        return blank_column == 0 || line[blank_column - 1] == ' ';
    }
};

// Unit_SAO: the SAO catalogue.
inline constexpr catalogue_layout sao_layout{
    .min_length = 8,
    .blank_column = 8,
    .catalogue_number = {1, 6, "catalogue_number"},
    .ra_motion = {23, 7, "ra_motion"},
    .dec_motion = {44, 6, "dec_motion"},
    .magnitude = {56, 4, "magnitude"},
    .spectral_type = {61, 2, "spectral_type"},
    .ra_hours = {65, 2, "ra_hours"},
    .ra_minutes = {68, 2, "ra_minutes"},
    .ra_seconds = {71, 6, "ra_seconds"},
    .dec_sign = {78, 1, "dec_sign"},
    .dec_degrees = {79, 2, "dec_degrees"},
    .dec_minutes = {82, 2, "dec_arcmin"},
    .dec_seconds = {85, 5, "dec_arcsec"},
};

// Unit_PPM: the PPM catalogue. Every field lies within the first 65 columns.
inline constexpr catalogue_layout ppm_layout{
    .min_length = 65,
    .blank_column = 0,
    .catalogue_number = {1, 6, "catalogue_number"},
    .ra_motion = {52, 7, "ra_motion"},
    .dec_motion = {60, 6, "dec_motion"},
    .magnitude = {18, 4, "magnitude"},
    .spectral_type = {23, 2, "spectral_type"},
    .ra_hours = {26, 2, "ra_hours"},
    .ra_minutes = {29, 2, "ra_minutes"},
    .ra_seconds = {32, 6, "ra_seconds"},
    .dec_sign = {39, 1, "dec_sign"},
    .dec_degrees = {40, 2, "dec_degrees"},
    .dec_minutes = {43, 2, "dec_arcmin"},
    .dec_seconds = {46, 5, "dec_arcsec"},
};

inline const catalogue_layout& layout_of(catalogue_kind kind) {
    return kind == catalogue_kind::sao ? sao_layout : ppm_layout;
}

}  // namespace tavirconv
