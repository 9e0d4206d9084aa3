// A picture of the whole sky from the records of a star database, as PNG.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "database/database_reader.h"
#include "preview/sky_projection.h"

namespace tavirconv {

inline constexpr int default_map_width = 1600;
inline constexpr int smallest_map_width = 400;
inline constexpr int largest_map_width = 8000;

struct sky_map_settings {
    map_projection projection = map_projection::hammer_aitoff;
    int width = default_map_width;  // smallest_map_width to largest_map_width
    // Draw only stars at least this bright, in tenths; none: every star.
    std::optional<int> limit_tenths;
};

// Where the map lies in the picture, in pixels: the centre of RA 0, Dec 0
// and the half-extents of the ellipse (or rectangle) that holds the sky.
struct map_geometry {
    int width = 0;
    int height = 0;
    double centre_x = 0;
    double centre_y = 0;
    double half_width = 0;
    double half_height = 0;
};

map_geometry geometry_for_width(int width);

// The corner text: catalogue, epoch and star count, and how many were drawn
// when a limit left some out.
std::string map_caption(const std::optional<header_reading>& header, std::int64_t stars, std::int64_t drawn,
                        const std::optional<int>& limit_tenths);

class sky_map {
public:
    // Starts the picture: background and the labelled grid.
    explicit sky_map(const sky_map_settings& settings);
    ~sky_map();
    sky_map(const sky_map&) = delete;
    sky_map& operator=(const sky_map&) = delete;

    const map_geometry& geometry() const;

    // Draws the star, unless it is fainter than the limit or its magnitude
    // cannot be read.
    void add(const stored_star& star);
    std::int64_t drawn() const;

    // Draws what is left (the bright stars, the labels, the corner text) and
    // returns the picture as PNG bytes; empty if the drawing library failed,
    // with its reason in `failure`.
    std::string finish_png(const std::string& caption, std::string& failure);

private:
    struct drawing;
    std::unique_ptr<drawing> d_;
};

}  // namespace tavirconv
