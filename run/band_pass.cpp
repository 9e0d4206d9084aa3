#include "run/band_pass.h"

#include <algorithm>
#include <exception>
#include <thread>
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
    // What reading one stretch of lines gives, in line order.
    struct stretch {
        std::vector<every_pass_event> events;
        std::vector<band_star> stars;
        std::int32_t lines = 0;
        bool ended = false;  // a line's reading raised an error: nothing after it counts
    };

    // Every band lies within -1.9 .. 23.4, so only stars in that range are
    // kept, and every one kept fits the file's magnitude byte.
    static constexpr std::int32_t lowest_tenths = -19;
    static constexpr std::int32_t highest_tenths = 234;

    void scan();
    void read_stretch(std::string_view text, stretch& out) const;
    void replay_event(const every_pass_event& e, database_appender& file);
    void append(const star_record& record, database_appender& file);
    void flush(database_appender& file);
    void finish(database_appender& file);

    pass_setting s_;
    std::vector<every_pass_event> events_;  // in line order
    std::vector<band_star> stars_;          // in line order
    // Indices into stars_, by magnitude and within one magnitude by line;
    // the stars of magnitude m start at first_of_[m - lowest_tenths].
    std::vector<std::uint32_t> by_magnitude_;
    std::vector<std::uint32_t> first_of_;
    std::vector<std::uint32_t> in_band_;
    // Diagnostics that follow records not yet written, with the count of
    // pending records before each: they are written once those records are.
    std::vector<std::pair<std::size_t, char>> held_diagnostics_;
};

void scanned_pass::read_stretch(std::string_view text, stretch& out) const {
    for (line_splitter lines(text.data(), text.data() + text.size()); !lines.done(); ++out.lines) {
        const std::string_view line = lines.next();
        if (!s_.layout.is_star_line(line)) continue;
        const star_line_reading r = read_star_line(line, s_.layout, s_.epoch);
        if (r.spectral.letter_unknown || r.fault != fp_fault::none) {
            out.events.push_back({out.lines, r.spectral.letter, r.spectral.letter_unknown, r.fault,
                                  r.fault_after_class});
            if (r.fault != fp_fault::none) {
                out.ended = true;
                return;
            }
        }
        const std::int32_t m = r.star.magnitude_tenths;
        if (m < lowest_tenths || m > highest_tenths) continue;
        band_star star{out.lines, m, fp_fault::none, {}};
        star.record = encode_star(r.star, star.encode_fault);
        out.stars.push_back(star);
    }
}

void scanned_pass::scan() {
    // Large catalogues are read in two halves at once, split at a line start.
    const std::string_view text = s_.store.text_from_line(first_examined_line);
    std::size_t split = text.size();
    if (text.size() >= (std::size_t{1} << 20)) {
        line_splitter from_middle(text.data() + text.size() / 2, text.data() + text.size());
        from_middle.next();
        split = static_cast<std::size_t>(from_middle.position() - text.data());
    }
    stretch first, second;
    if (split < text.size()) {
        std::exception_ptr failure;
        std::thread helper([&] {
            try {
                read_stretch(text.substr(split), second);
            } catch (...) {
                failure = std::current_exception();
            }
        });
        read_stretch(text.substr(0, split), first);
        helper.join();
        if (failure) std::rethrow_exception(failure);
    } else {
        read_stretch(text, first);
    }

    // Line numbers are counted from the start of each half.
    const std::int32_t offset = first_examined_line + first.lines;
    events_ = std::move(first.events);
    stars_ = std::move(first.stars);
    for (auto& e : events_) e.line += first_examined_line;
    for (auto& s : stars_) s.line += first_examined_line;
    if (!first.ended) {
        for (auto e : second.events) {
            e.line += offset;
            events_.push_back(e);
        }
        stars_.reserve(stars_.size() + second.stars.size());
        for (auto s : second.stars) {
            s.line += offset;
            stars_.push_back(s);
        }
    }

    // Stars by magnitude, each magnitude in line order: a counting sort.
    first_of_.assign(highest_tenths - lowest_tenths + 2, 0);
    for (const band_star& s : stars_) ++first_of_[static_cast<std::size_t>(s.magnitude_tenths - lowest_tenths) + 1];
    for (std::size_t m = 1; m < first_of_.size(); ++m) first_of_[m] += first_of_[m - 1];
    by_magnitude_.resize(stars_.size());
    std::vector<std::uint32_t> next(first_of_.begin(), first_of_.end() - 1);
    for (std::uint32_t i = 0; i < stars_.size(); ++i)
        by_magnitude_[next[static_cast<std::size_t>(stars_[i].magnitude_tenths - lowest_tenths)]++] = i;
}

void scanned_pass::replay_event(const every_pass_event& e, database_appender& file) {
    if (e.fault != fp_fault::none && !e.fault_after_class) {
        finish(file);
        raise_fp_fault(e.fault);
    }
    if (e.letter_unknown) {
        if (file.pending_records() == 0) s_.ops.write_diagnostic(unknown_letter_diagnostic(e.letter));
        else held_diagnostics_.emplace_back(file.pending_records(), e.letter);
    }
    if (e.fault != fp_fault::none) {
        finish(file);
        raise_fp_fault(e.fault);
    }
}

void scanned_pass::append(const star_record& record, database_appender& file) {
    // Flush here rather than in the appender, so held diagnostics follow.
    if (file.pending_records() + 1 >= file.block_records()) flush(file);
    file.append(record);
}

// Writes the gathered records, then the diagnostics that came after them.
// When a write fails, the diagnostics before the failed record still appear,
// as they would have with one write per record.
void scanned_pass::flush(database_appender& file) {
    try {
        file.flush();
    } catch (const run_error&) {
        const std::size_t written = file.records_flushed();
        for (const auto& [before, letter] : held_diagnostics_)
            if (before <= written) s_.ops.write_diagnostic(unknown_letter_diagnostic(letter));
        held_diagnostics_.clear();
        throw;
    }
    for (const auto& [before, letter] : held_diagnostics_) s_.ops.write_diagnostic(unknown_letter_diagnostic(letter));
    held_diagnostics_.clear();
}

void scanned_pass::finish(database_appender& file) {
    flush(file);
    file.close();
}

void scanned_pass::write_band(double band_start, double band_width, std::int32_t& stars_done) {
    const band_tenths band = band_bounds(band_start, band_width);

    // The band's stars, in line order: picked out of all stars when the band
    // holds many of them, else gathered by magnitude and sorted.
    const auto slot = [](std::int64_t tenths) {
        return static_cast<std::size_t>(std::clamp<std::int64_t>(tenths - lowest_tenths, 0, highest_tenths - lowest_tenths + 1));
    };
    const std::uint32_t first = first_of_[slot(band.lower + 1)];
    const std::uint32_t last = first_of_[slot(band.upper + 1)];
    in_band_.clear();
    if (last > first) {
        if (std::size_t{last - first} * 8 > stars_.size()) {
            for (std::uint32_t i = 0; i < stars_.size(); ++i)
                if (band.admits(stars_[i].magnitude_tenths)) in_band_.push_back(i);
        } else {
            in_band_.assign(by_magnitude_.begin() + first, by_magnitude_.begin() + last);
            std::sort(in_band_.begin(), in_band_.end());
        }
    }

    held_diagnostics_.clear();
    database_appender file(s_.file_name);
    auto event = events_.begin();
    for (std::uint32_t i : in_band_) {
        const band_star& star = stars_[i];
        for (; event != events_.end() && event->line <= star.line; ++event) replay_event(*event, file);
        if (star.encode_fault != fp_fault::none) {
            finish(file);
            raise_fp_fault(star.encode_fault);
        }
        append(star.record, file);
        ++stars_done;
    }
    for (; event != events_.end(); ++event) replay_event(*event, file);
    finish(file);
}

}  // namespace

std::unique_ptr<band_pass> make_straightforward_pass(const pass_setting& setting) {
    return std::make_unique<straightforward_pass>(setting);
}

std::unique_ptr<band_pass> make_scanned_pass(const pass_setting& setting) {
    return std::make_unique<scanned_pass>(setting);
}

}  // namespace tavirconv
