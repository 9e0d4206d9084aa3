#include "database/star_database.h"

#include <cmath>

namespace tavirconv {

std::string database_file_name(catalogue_kind kind) {
    return kind == catalogue_kind::sao ? "sao_tavr.dat" : "ppm_tavr.dat";
}

std::string build_header(catalogue_kind kind, std::string_view epoch_text) {
    std::string header = kind == catalogue_kind::sao ? "SAO catalogue, equinox J2000, epoch="
                                                     : "PPM catalogue, equinox J2000, epoch=";
    header += epoch_text.substr(0, header_size - header.size());
    header += kind == catalogue_kind::sao
                  ? ", 257474 stars, For TAVIR 2015-6-3, (catalogue 1131A)"
                  : ", 468861 stars, For TAVIR 2015-6-3, (catalogues 1146,1193,1206,1208)";
    // The descriptor ends in spaces up to 237 characters; the header takes
    // the first 111 characters of it all.
    header.resize(header_size, ' ');
    return header;
}

double normalise_angle(double x) {
    // Angles within a few dozen turns are brought into range one turn at a
    // time, each step rounded to a double. Larger ones are reduced by the
    // exact remainder first, so that no angle takes long.
    constexpr extended loop_limit = 64 * two_pi;
    if (std::fabs(x) > loop_limit) {
        extended r = std::fmod(static_cast<extended>(x), two_pi);
        if (r < 0) r += two_pi;
        x = static_cast<double>(r);
    }
    while (x < 0) x = static_cast<double>(x + two_pi);
    while (x > two_pi) x = static_cast<double>(x - two_pi);
    return x;
}

namespace {

void put24(star_record& r, std::size_t at, std::uint64_t v) {
    r[at] = static_cast<std::uint8_t>(v & 0xFF);
    r[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    r[at + 2] = static_cast<std::uint8_t>((v >> 16) & 0xFF);
}

// The whole number nearest to q, when the double q is so far from every
// half that an error below 1e-8 in it cannot change that number; false
// otherwise (and for a q beyond 2^52 or not a number).
bool clearly_nearest(double q, std::int64_t& nearest) {
    constexpr double two_52 = 4503599627370496.0;
    const double a = std::fabs(q);
    if (!(a < two_52)) return false;
    // Adding 2^52 leaves no bits for a fraction: the sum rounds to a whole
    // number, to nearest. a - r is exact (the two are within a factor of 2,
    // or r is 0).
    const double r = (a + two_52) - two_52;
    if (!(std::fabs(a - r) < 0.5 - 1e-8)) return false;
    const auto n = static_cast<std::int64_t>(r);
    nearest = q < 0 ? -n : n;
    return true;
}

// The codes' factors as doubles. The extended steps of the general
// encoding give the code of the true product within 3e-12; the double
// product is within 4e-9 of it (the factor's two roundings and the
// product's, each at most 2^-53 relative, on values below 2^24). So where
// the double product lies more than 1e-8 from every half, both round to
// the same whole number.
constexpr double ra_code_per_radian = static_cast<double>(16777215 / two_pi);
constexpr double dec_code_per_radian = static_cast<double>(8388607 / half_pi);

}  // namespace

star_record encode_star(const catalogue_star& star, fp_fault& fault) {
    const double dec = star.dec;
    if (dec >= -half_pi && dec <= half_pi) {
        // Nearly every angle is in range already.
        const double ra = star.ra >= 0 && star.ra <= two_pi ? star.ra : normalise_angle(star.ra);
        std::int64_t ra_code = 0;
        std::int64_t dec_code = 0;
        if (clearly_nearest(ra * ra_code_per_radian, ra_code) && clearly_nearest(dec * dec_code_per_radian, dec_code)) {
            star_record r{};
            put24(r, 0, static_cast<std::uint32_t>(star.catalogue_number));
            put24(r, 3, static_cast<std::uint64_t>(ra_code));
            put24(r, 6, static_cast<std::uint64_t>(dec_code));
            r[9] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(star.magnitude_tenths) & 0xFF);
            r[10] = star.class_code;
            return r;
        }
    }
    return encode_star_general(star, fault);
}

star_record encode_star_general(const catalogue_star& star, fp_fault& fault) {
    star_record r{};
    put24(r, 0, static_cast<std::uint32_t>(star.catalogue_number));
    // A star that its proper motion has carried over a pole stands on the
    // far side of it: its declination turns back and its right ascension
    // moves half a turn. Taken as it is, its code would keep only its low
    // bits and put the star at the other pole.
    double ra = star.ra;
    extended dec = star.dec;
    if (dec > half_pi && dec <= pi) {
        dec = pi - dec;
        ra = static_cast<double>(ra + pi);
    } else if (dec < -half_pi && dec >= -pi) {
        dec = -pi - dec;
        ra = static_cast<double>(ra + pi);
    }
    const std::int64_t ra_code = round_to_int64(static_cast<extended>(normalise_angle(ra)) * 16777215 / two_pi, fault);
    put24(r, 3, static_cast<std::uint64_t>(ra_code));
    const std::int64_t dec_code = round_to_int64(8388607 * dec / half_pi, fault);
    put24(r, 6, static_cast<std::uint64_t>(dec_code));
    r[9] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(star.magnitude_tenths) & 0xFF);
    r[10] = star.class_code;
    return r;
}

star_record encode_star(const catalogue_star& star) {
    fp_fault fault = fp_fault::none;
    star_record r = encode_star(star, fault);
    if (fault != fp_fault::none) raise_fp_fault(fault);
    return r;
}

}  // namespace tavirconv
