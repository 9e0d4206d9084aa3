#include "preview/sky_projection.h"

#include <cmath>
#include <numbers>

namespace tavirconv {

map_point project(map_projection projection, double ra, double dec) {
    // Longitude from the central meridian, -pi to pi, positive to the east
    // (the left of the map).
    double lambda = std::remainder(ra, 2 * std::numbers::pi);
    if (projection == map_projection::equirectangular)
        return {-lambda / std::numbers::pi, dec / (std::numbers::pi / 2)};
    // Hammer's equal-area projection: the whole sky inside an ellipse twice as
    // wide as high, each star's share of the sky kept, so that dense regions
    // look dense.
    const double cos_dec = std::cos(dec);
    const double d = std::sqrt(1 + cos_dec * std::cos(lambda / 2));
    return {-cos_dec * std::sin(lambda / 2) / d, std::sin(dec) / d};
}

}  // namespace tavirconv
