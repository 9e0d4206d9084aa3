// V and B - V from Gaia's G and BP - RP, for catalogues that give no V.
//
// The relations are the Johnson-Cousins ones of the Gaia DR3 documentation
// (section 5.5.1, "Relationships with other photometric systems": the
// polynomial coefficients in its Table 5.9, their ranges in Table 5.10; the
// same as Riello et al. 2021, A&A 649, A3, Tables C.1 and C.2):
//
//   G - V = -0.02704 + 0.01424 x - 0.2156 x^2 + 0.01426 x^3,  x = BP - RP,
//           for -0.5 < BP - RP < 5.0 (sigma 0.03017)
//   G - V = -0.02907 - 0.02385 y - 0.2297 y^2 - 0.001768 y^3,  y = B - V,
//           for -0.4 < B - V < 3.3 (sigma 0.06285)
//
// V is G - (G - V). B - V is the colour at which the second relation gives
// the G - V of the first. Neither relation is monotonic: the first has its
// greatest G - V at BP - RP = 0.0333, the second at B - V = -0.0519. A colour
// bluer than the first turning point is taken on the blue side of the
// second, from -0.4 to -0.0519, and a redder one on its red side, from
// -0.0519 to 3.3; a G - V beyond what that side reaches is taken at the end
// it passes (the bluest stars at -0.4, the reddest at 3.3, the white ones
// whose G - V is above the second relation's greatest at -0.0519).
#pragma once

#include <cstdint>
#include <optional>

#include "catalogue/arithmetic.h"

namespace tavirconv {

// The range of BP - RP within which the relations hold (ends excluded).
inline constexpr double gaia_bp_rp_low = -0.5;
inline constexpr double gaia_bp_rp_high = 5.0;

inline bool gaia_bp_rp_in_range(double bp_rp) { return bp_rp > gaia_bp_rp_low && bp_rp < gaia_bp_rp_high; }

// G - V from BP - RP, in extended precision.
extended gaia_g_minus_v(extended bp_rp);

// G - V from B - V.
extended gaia_g_minus_v_of_b_minus_v(extended b_minus_v);

// V tenths from G and BP - RP (inside the range), rounded half to even.
std::int32_t gaia_v_tenths(double g, double bp_rp, fp_fault& fault);

// B - V from BP - RP (inside the range), as above; none outside it.
std::optional<double> gaia_b_minus_v(double bp_rp);

// The class byte of the colour that gaia_b_minus_v gives (colour_class's
// letters, from the exact colour), without solving for it: none outside the
// range.
std::uint8_t gaia_colour_class(double bp_rp);

}  // namespace tavirconv
