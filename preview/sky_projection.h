// Where a direction on the sky lands on the map.
#pragma once

namespace tavirconv {

enum class map_projection { hammer_aitoff, equirectangular };

// A point of the map in units of its half-width and half-height: x from -1
// (left) to 1 (right), y from -1 (south) to 1 (north); RA 0, Dec 0 is the
// centre. Right ascension grows to the left, as on a chart of the sky seen
// from inside.
struct map_point {
    double x = 0;
    double y = 0;
};

// `ra` and `dec` in radians.
map_point project(map_projection projection, double ra, double dec);

}  // namespace tavirconv
