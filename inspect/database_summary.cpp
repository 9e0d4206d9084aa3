#include "inspect/database_summary.h"

#include <algorithm>

#include "run/band_schedule.h"

namespace tavirconv {

namespace {

constexpr int lowest_tenths = -20;
constexpr int highest_tenths = 234;
constexpr double faintest_limit = 23.4;

}  // namespace

database_summary::database_summary() {
    // The bands of each step are those of a run to the faintest limit: a run
    // to a brighter limit has the same bands, the last one cut short.
    for (std::size_t s = 0; s < steps; ++s) {
        std::vector<std::int64_t> uppers;
        band_schedule schedule(sorting_steps[s], faintest_limit);
        do {
            const band b = schedule.current();
            uppers.push_back(band_bounds(b.start, b.width).upper);
        } while (schedule.advance());
        for (int tenths = lowest_tenths; tenths <= highest_tenths; ++tenths) {
            // -2.0 lies below every band; it goes with the first.
            const auto band = std::lower_bound(uppers.begin(), uppers.end(), tenths) - uppers.begin();
            band_of_[s][static_cast<std::size_t>(tenths - lowest_tenths)] = static_cast<std::uint16_t>(band);
        }
    }
    fits_.fill(true);
}

void database_summary::add(std::int64_t index, const stored_star& star) {
    ++stars_;
    ++per_letter_[star.class_code >> 4];
    if (!star.magnitude_readable()) {
        ++unreadable_magnitudes_;
        return;
    }
    const int tenths = star.magnitude_tenths();
    const int whole = tenths >= 0 ? tenths / 10 : -((-tenths + 9) / 10);
    ++per_magnitude_[static_cast<std::size_t>(whole - lowest_whole_magnitude)];

    const auto brighter = [](const indexed_star& a, const indexed_star& b) {
        const int ta = a.star.magnitude_tenths(), tb = b.star.magnitude_tenths();
        return ta != tb ? ta < tb : a.index < b.index;
    };
    const indexed_star entry{index, star};
    if (brightest_.size() < kept_brightest || brighter(entry, brightest_.back())) {
        brightest_.insert(std::upper_bound(brightest_.begin(), brightest_.end(), entry, brighter), entry);
        if (brightest_.size() > kept_brightest) brightest_.pop_back();
    }

    std::array<std::uint16_t, steps> band{};
    for (std::size_t s = 0; s < steps; ++s) band[s] = band_of_[s][static_cast<std::size_t>(tenths - lowest_tenths)];
    if (have_previous_) {
        for (std::size_t s = 0; s < steps; ++s)
            if (band[s] < previous_band_[s]) fits_[s] = false;
        for (std::size_t f = 0; f < steps; ++f)
            for (std::size_t c = 0; c < steps; ++c)
                if (band[c] == previous_band_[c] && band[f] > previous_band_[f]) shows_[f][c] = true;
    }
    previous_band_ = band;
    have_previous_ = true;
}

std::vector<double> database_summary::band_order() const {
    std::vector<double> fitting, told;
    for (std::size_t c = 0; c < steps; ++c) {
        if (!fits_[c]) continue;
        fitting.push_back(sorting_steps[c]);
        bool shown_otherwise = false;
        for (std::size_t f = 0; f < steps; ++f)
            if (f != c && fits_[f] && shows_[f][c]) shown_otherwise = true;
        if (!shown_otherwise) told.push_back(sorting_steps[c]);
    }
    // Two steps can each show a boundary the other lacks (3.0 has none at
    // 23.0, 25.0 none at 22.0): then the records fit both and tell neither.
    return told.empty() ? fitting : told;
}

}  // namespace tavirconv
