#include "catalogue/ucac4_record.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "catalogue/catalogue_source.h"
#include "catalogue/colour_class.h"
#include "catalogue/proper_motion.h"

namespace tavirconv {

namespace {

std::int32_t int32_at(const unsigned char* r, std::size_t at) {
    return static_cast<std::int32_t>(std::uint32_t{r[at]} | std::uint32_t{r[at + 1]} << 8 |
                                     std::uint32_t{r[at + 2]} << 16 | std::uint32_t{r[at + 3]} << 24);
}

std::int32_t int16_at(const unsigned char* r, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(r[at] | r[at + 1] << 8));
}

// The fields used (1-based bytes), as a report of a rejected record names them.
const column_field ra_field{1, 4, "ra"};
const column_field spd_field{5, 4, "spd"};
const column_field magnitude_field{9, 2, "magnitude"};
constexpr std::size_t ra_at = 0, spd_at = 4, magm_at = 8, maga_at = 10, pm_ra_at = 24, pm_dec_at = 26,
                      apass_b_at = 46, apass_v_at = 48, star_number_at = 68;

// "None" in every magnitude; the mark of a motion kept in u4hpm.dat.
constexpr std::int32_t no_magnitude = 20000;
constexpr std::int32_t motion_elsewhere = 32767;

constexpr std::int32_t full_circle = 1296000000;  // mas
constexpr std::int32_t half_circle = 648000000;
constexpr std::int32_t quarter_circle = 324000000;
constexpr extended mas_per_degree = 3600000;

}  // namespace

const column_field ucac4_torn_record{1, ucac4_record_size, "record_length"};

bool ucac4_fast_motions::parse(std::string_view text) {
    motions_.clear();
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        std::int64_t numbers[5] = {};
        std::size_t count = 0;
        bool malformed = false;
        const char* p = line.data();
        const char* const stop = line.data() + line.size();
        const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
        while (count < 5) {
            while (p < stop && blank(*p)) ++p;
            if (p == stop) break;
            const auto [next, ec] = std::from_chars(p, stop, numbers[count]);
            // A number must end where its column does.
            if (ec != std::errc() || (next < stop && !blank(*next))) {
                malformed = count > 0 || ec == std::errc();
                break;
            }
            p = next;
            ++count;
        }
        if (count == 0 && !malformed) continue;  // blank, or a heading
        if (malformed || count < 5 || numbers[0] < 0 || numbers[0] > UINT32_MAX || numbers[3] < INT32_MIN ||
            numbers[3] > INT32_MAX || numbers[4] < INT32_MIN || numbers[4] > INT32_MAX)
            return false;
        motions_.push_back({static_cast<std::uint32_t>(numbers[0]), static_cast<std::int32_t>(numbers[3]),
                            static_cast<std::int32_t>(numbers[4])});
    }
    std::stable_sort(motions_.begin(), motions_.end(),
                     [](const motion& a, const motion& b) { return a.star < b.star; });
    return true;
}

const ucac4_fast_motions::motion* ucac4_fast_motions::find(std::uint32_t star) const {
    const auto it = std::lower_bound(motions_.begin(), motions_.end(), star,
                                     [](const motion& m, std::uint32_t s) { return m.star < s; });
    return it != motions_.end() && it->star == star ? &*it : nullptr;
}

int load_ucac4_fast_motions(const std::string& name, ucac4_fast_motions& out) {
    catalogue_source source;
    if (const int error = source.open(name, false); error != 0) return error;
    // The file holds a few dozen lines; a much larger one is not it.
    constexpr std::size_t largest = std::size_t{1} << 20;
    std::string text(largest + 1, '\0');
    const file_transfer t = source.fill(text.data(), text.size());
    if (t.error != 0) return t.error;
    text.resize(t.count);
    if (t.count > largest || !out.parse(text)) return corrupt_data_error();
    return 0;
}

record_reading read_ucac4_record(const unsigned char* record, std::int32_t number, const ucac4_fast_motions* fast,
                                 double epoch) {
    record_reading result;
    star_line_reading& out = result.reading;
    catalogue_star& star = out.star;
    star.catalogue_number = number;
    star.class_code = no_colour_class;
    out.fault_after_class = true;

    const std::int32_t ra = int32_at(record, ra_at);
    const std::int32_t spd = int32_at(record, spd_at);
    const std::int32_t apass_v = int16_at(record, apass_v_at);
    const std::int32_t magm = int16_at(record, magm_at);
    const std::int32_t maga = int16_at(record, maga_at);
    const std::int32_t magnitude = apass_v != no_magnitude ? apass_v : magm != no_magnitude ? magm : maga;
    if (ra < 0 || ra >= full_circle) {
        out.failed_field = &ra_field;
    } else if (spd < 0 || spd > half_circle) {
        out.failed_field = &spd_field;
    } else if (magnitude == no_magnitude) {
        out.failed_field = &magnitude_field;
    }
    if (out.failed_field != nullptr) {
        star.magnitude_tenths = conversion_failed;
        return result;
    }
    star.magnitude_tenths = static_cast<std::int32_t>(divide_rounding_half_even(magnitude, 100));
    const std::int32_t apass_b = int16_at(record, apass_b_at);
    if (apass_b != no_magnitude && apass_v != no_magnitude) star.class_code = colour_class((apass_b - apass_v) * 100);

    std::int32_t pm_ra = int16_at(record, pm_ra_at), pm_dec = int16_at(record, pm_dec_at);
    if (pm_ra == motion_elsewhere || pm_dec == motion_elsewhere) {
        const auto star_number = static_cast<std::uint32_t>(int32_at(record, star_number_at));
        const ucac4_fast_motions::motion* m = fast != nullptr ? fast->find(star_number) : nullptr;
        if (m != nullptr) {
            pm_ra = m->pm_ra;
            pm_dec = m->pm_dec;
        } else {
            result.noted = true;
            pm_ra = pm_dec = 0;
        }
    }
    const double ra_degrees = to_double(ra / mas_per_degree, out.fault);
    const double dec_degrees = to_double(static_cast<extended>(spd - quarter_circle) / mas_per_degree, out.fault);
    const sky_position p = carry_by_proper_motion(ra_degrees, dec_degrees, to_double(pm_ra / 10.0L, out.fault),
                                                  to_double(pm_dec / 10.0L, out.fault),
                                                  static_cast<extended>(epoch) - 2000, out.fault);
    star.ra = p.ra;
    star.dec = p.dec;
    return result;
}

std::string ucac4_record_text(const unsigned char* bytes, std::size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(2 * size, '0');
    for (std::size_t i = 0; i < size; ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 15];
    }
    return text;
}

}  // namespace tavirconv
