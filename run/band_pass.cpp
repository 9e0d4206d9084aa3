#include "run/band_pass.h"

#include <algorithm>
#include <vector>

#include "catalogue/line_store.h"
#include "catalogue/star_reader.h"
#include "database/database_file.h"
#include "run/window_operations.h"

namespace tavirconv {

namespace {

// The records the file's one-byte magnitude can hold: -2.0 to 23.4.
bool magnitude_in_range(std::int32_t magnitude_tenths) {
    return magnitude_tenths >= -20 && magnitude_tenths <= 234;
}

class straightforward_pass final : public band_pass {
public:
    explicit straightforward_pass(const pass_setting& s) : s_(s) {}

    void write_band(double band_start, double band_width, std::int32_t& stars_done) override {
        reader_position position{s_.store, first_examined_line, band_start, band_width};
        database_appender file(s_.file_name, 1);
        while (s_.store.count() > position.line_cursor) {
            const catalogue_star star = next_star(s_.layout, position, s_.epoch, s_.ops);
            if (star.magnitude_tenths >= conversion_failed) continue;
            const star_record record = encode_star(star);
            if (!magnitude_in_range(star.magnitude_tenths)) continue;
            file.append(record);
            ++stars_done;
        }
        file.close();
    }

private:
    pass_setting s_;
};

class scanned_pass final : public band_pass {
public:
    explicit scanned_pass(const pass_setting& s) : s_(s) { scan(); }

    void write_band(double band_start, double band_width, std::int32_t& stars_done) override;

private:
    // A line that does something in every pass: a diagnostic, or the
    // arithmetic error that ends the first pass.
    struct every_pass_event {
        std::int32_t line;
        char letter;
        bool letter_unknown;
        fp_fault fault;
        bool fault_after_class;
    };
    // A star that some band delivers.
    struct band_star {
        std::int32_t line;
        std::int32_t magnitude_tenths;
        fp_fault encode_fault;
        star_record record;
    };

    void scan();
    void replay_event(const every_pass_event& e, database_appender& file);

    pass_setting s_;
    std::vector<every_pass_event> events_;  // in line order
    std::vector<band_star> stars_;          // in line order
    std::vector<std::uint32_t> by_magnitude_;  // indices into stars_, by magnitude, then line
    std::vector<std::uint32_t> in_band_;
};

void scanned_pass::scan() {
    bool ended = false;
    s_.store.for_each_line(first_examined_line, [&](std::int32_t index, std::string_view line) {
        if (ended || !s_.layout.is_star_line(line)) return;
        const star_line_reading r = read_star_line(line, s_.layout, s_.epoch);
        if (r.spectral.letter_unknown || r.fault != fp_fault::none) {
            events_.push_back({index, r.spectral.letter, r.spectral.letter_unknown, r.fault,
                               r.fault_after_class});
            // No pass gets past a line whose reading raises an error.
            if (r.fault != fp_fault::none) {
                ended = true;
                return;
            }
        }
        // Every band lies within -1.9 .. 23.4.
        const std::int32_t m = r.star.magnitude_tenths;
        if (m < -19 || m > 234) return;
        band_star star{index, m, fp_fault::none, {}};
        star.record = encode_star(r.star, star.encode_fault);
        stars_.push_back(star);
    });
    by_magnitude_.resize(stars_.size());
    for (std::uint32_t i = 0; i < by_magnitude_.size(); ++i) by_magnitude_[i] = i;
    std::stable_sort(by_magnitude_.begin(), by_magnitude_.end(), [this](std::uint32_t a, std::uint32_t b) {
        return stars_[a].magnitude_tenths < stars_[b].magnitude_tenths;
    });
}

void scanned_pass::replay_event(const every_pass_event& e, database_appender& file) {
    if (e.fault != fp_fault::none && !e.fault_after_class) {
        file.close();
        raise_fp_fault(e.fault);
    }
    if (e.letter_unknown) {
        // Keep the file and the diagnostics in the order the scan makes them.
        file.flush();
        s_.ops.write_diagnostic(unknown_letter_diagnostic(e.letter));
    }
    if (e.fault != fp_fault::none) {
        file.close();
        raise_fp_fault(e.fault);
    }
}

void scanned_pass::write_band(double band_start, double band_width, std::int32_t& stars_done) {
    const band_tenths band = band_bounds(band_start, band_width);

    // The band's stars, in line order.
    const auto by_tenths = [this](std::uint32_t i, std::int64_t v) { return stars_[i].magnitude_tenths < v; };
    auto first = std::lower_bound(by_magnitude_.begin(), by_magnitude_.end(), band.lower + 1, by_tenths);
    auto last = std::lower_bound(first, by_magnitude_.end(), band.upper + 1, by_tenths);
    in_band_.assign(first, last);
    std::sort(in_band_.begin(), in_band_.end());

    database_appender file(s_.file_name);
    auto event = events_.begin();
    for (std::uint32_t i : in_band_) {
        const band_star& star = stars_[i];
        for (; event != events_.end() && event->line <= star.line; ++event) replay_event(*event, file);
        if (star.encode_fault != fp_fault::none) {
            file.close();
            raise_fp_fault(star.encode_fault);
        }
        if (!magnitude_in_range(star.magnitude_tenths)) continue;
        file.append(star.record);
        ++stars_done;
    }
    for (; event != events_.end(); ++event) replay_event(*event, file);
    file.close();
}

}  // namespace

std::unique_ptr<band_pass> make_straightforward_pass(const pass_setting& setting) {
    return std::make_unique<straightforward_pass>(setting);
}

std::unique_ptr<band_pass> make_scanned_pass(const pass_setting& setting) {
    return std::make_unique<scanned_pass>(setting);
}

}  // namespace tavirconv
