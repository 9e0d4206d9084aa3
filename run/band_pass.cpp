#include "run/band_pass.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/line_store.h"
#include "catalogue/star_reader.h"
#include "database/database_file.h"
#include "run/catalogue_scan.h"
#include "run/window_operations.h"
#include "system/memory.h"

namespace tavirconv {

namespace {

// The records the file's one-byte magnitude can hold: -2.0 to 23.4.
bool magnitude_in_range(std::int32_t magnitude_tenths) {
    return magnitude_tenths >= -20 && magnitude_tenths <= 234;
}

class straightforward_pass final : public band_pass {
public:
    straightforward_pass(const pass_setting& s, const line_store& store) : s_(s), store_(store) {}

    void write_band(double band_start, double band_width, std::int32_t& stars_done) override {
        reader_position position{store_, first_examined_line, band_start, band_width};
        database_appender file(s_.file_name, 1);
        while (store_.count() > position.line_cursor) {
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
    const line_store& store_;
};

class scanned_pass final : public band_pass {
public:
    scanned_pass(const pass_setting& s, const scanned_catalogue& catalogue);

    void write_band(double band_start, double band_width, std::int32_t& stars_done) override;

private:
    // Calls `visit` with the index of every kept star of the band, in line
    // order.
    template <class Visit>
    void for_each_in_band(const band_tenths& band, Visit visit);
    // Replays the every-pass events of the lines before kept star `star`:
    // their diagnostics become due, and an arithmetic error ends the pass.
    void replay_events_before(std::uint64_t star, database_appender& file);
    void append(const star_record& record, database_appender& file);
    // Writes the gathered records, then the diagnostics due after them.
    void flush(database_appender& file);
    // Writes the due diagnostics from the first not yet written up to event
    // `until`, in one piece.
    void write_diagnostics(std::size_t until);
    // Flushes and closes the file, as a pass ends.
    void finish(database_appender& file);

    pass_setting s_;
    const scanned_catalogue& catalogue_;
    // The kept stars of magnitude m start at first_of_[m - lowest] in
    // by_magnitude_, which lists their indices by magnitude and within one
    // magnitude in line order. Built when a narrow band first needs it.
    std::vector<std::uint32_t> first_of_;
    large_buffer by_magnitude_;
    std::vector<std::uint32_t> in_band_;
    // Diagnostic lines on their way out, in pieces of a bounded size.
    std::string diagnostic_text_;
    // The pass's progress through the events: those before next_event_ are
    // due, those before written_event_ written. A diagnostic is written once
    // the records before it are in the file, so each gathered record notes
    // how many events were due when it came.
    std::size_t next_event_ = 0;
    std::size_t written_event_ = 0;
    std::vector<std::uint32_t> due_at_record_;
};

scanned_pass::scanned_pass(const pass_setting& s, const scanned_catalogue& catalogue) : s_(s), catalogue_(catalogue) {
    const star_store& stars = catalogue_.stars;
    first_of_.assign(highest_kept_tenths - lowest_kept_tenths + 2, 0);
    stars.for_each([this](std::size_t, const star_record& record) {
        ++first_of_[static_cast<std::size_t>(kept_magnitude(record) - lowest_kept_tenths) + 1];
    });
    for (std::size_t m = 1; m < first_of_.size(); ++m) first_of_[m] += first_of_[m - 1];
}

template <class Visit>
void scanned_pass::for_each_in_band(const band_tenths& band, Visit visit) {
    const star_store& stars = catalogue_.stars;
    const auto slot = [](std::int64_t tenths) {
        return static_cast<std::size_t>(
            std::clamp<std::int64_t>(tenths - lowest_kept_tenths, 0, highest_kept_tenths - lowest_kept_tenths + 1));
    };
    const std::uint32_t first = first_of_[slot(band.lower + 1)];
    const std::uint32_t last = first_of_[slot(band.upper + 1)];
    if (last == first) return;
    // A band that holds many of the stars picks them out of all of them.
    if (std::size_t{last - first} * 8 > stars.size()) {
        stars.for_each([&](std::size_t i, const star_record& record) {
            if (band.admits(kept_magnitude(record))) visit(static_cast<std::uint32_t>(i));
        });
        return;
    }
    // A narrow one takes them by magnitude, from an index made once by a
    // counting sort.
    if (by_magnitude_.data() == nullptr) {
        by_magnitude_ = large_buffer(stars.size() * sizeof(std::uint32_t));
        std::uint32_t* const index = by_magnitude_.as<std::uint32_t>();
        std::vector<std::uint32_t> next(first_of_.begin(), first_of_.end() - 1);
        stars.for_each([&](std::size_t i, const star_record& record) {
            index[next[static_cast<std::size_t>(kept_magnitude(record) - lowest_kept_tenths)]++] =
                static_cast<std::uint32_t>(i);
        });
    }
    const std::uint32_t* in_band = by_magnitude_.as<std::uint32_t>() + first;
    const std::size_t count = last - first;
    // One magnitude is in line order already; several are merged.
    if (slot(band.upper + 1) - slot(band.lower + 1) > 1) {
        in_band_.assign(in_band, in_band + count);
        std::sort(in_band_.begin(), in_band_.end());
        in_band = in_band_.data();
    }
    // The band's stars lie scattered over the store: their records are asked
    // for well before they are needed, so that the reads overlap.
    constexpr std::size_t ahead = 16;
    for (std::size_t k = 0; k < count; ++k) {
        if (k + ahead < count) __builtin_prefetch(&stars[in_band[k + ahead]]);
        visit(in_band[k]);
    }
}

void scanned_pass::replay_events_before(std::uint64_t star, database_appender& file) {
    const std::vector<every_pass_event>& events = catalogue_.events;
    for (; next_event_ < events.size() && events[next_event_].before <= star; ++next_event_) {
        const every_pass_event& e = events[next_event_];
        if (e.fault == fp_fault::none) continue;
        // The error comes before the line's diagnostic, or after it.
        if (e.fault_after_class) ++next_event_;
        finish(file);
        raise_fp_fault(e.fault);
    }
}

void scanned_pass::append(const star_record& record, database_appender& file) {
    // Flush here rather than in the appender, so that the diagnostics follow.
    if (file.pending_records() + 1 >= file.block_records()) flush(file);
    due_at_record_[file.pending_records()] = static_cast<std::uint32_t>(next_event_);
    file.append(record);
}

// When a write fails, the diagnostics before the failed record still appear,
// as they would have with one write per record.
void scanned_pass::flush(database_appender& file) {
    const std::size_t gathered = file.pending_records();
    try {
        file.flush();
    } catch (const run_error&) {
        const std::size_t written = file.records_flushed();
        write_diagnostics(written < gathered ? due_at_record_[written] : next_event_);
        throw;
    }
    write_diagnostics(next_event_);
}

void scanned_pass::write_diagnostics(std::size_t until) {
    constexpr std::size_t piece = 64 * 1024;
    diagnostic_text_.clear();
    for (; written_event_ < until; ++written_event_) {
        const every_pass_event& e = catalogue_.events[written_event_];
        if (!e.letter_unknown) continue;
        diagnostic_text_ += unknown_letter_diagnostic(e.letter);
        if (diagnostic_text_.size() >= piece) {
            s_.ops.write_diagnostic(diagnostic_text_);
            diagnostic_text_.clear();
        }
    }
    if (!diagnostic_text_.empty()) s_.ops.write_diagnostic(diagnostic_text_);
}

void scanned_pass::finish(database_appender& file) {
    flush(file);
    file.close();
}

void scanned_pass::write_band(double band_start, double band_width, std::int32_t& stars_done) {
    next_event_ = written_event_ = 0;
    database_appender file(s_.file_name);
    due_at_record_.resize(file.block_records());
    auto fault = catalogue_.encode_faults.begin();
    for_each_in_band(band_bounds(band_start, band_width), [&](std::uint32_t i) {
        replay_events_before(i, file);
        while (fault != catalogue_.encode_faults.end() && fault->first < i) ++fault;
        if (fault != catalogue_.encode_faults.end() && fault->first == i) {
            finish(file);
            raise_fp_fault(fault->second);
        }
        append(catalogue_.stars[i], file);
        ++stars_done;
    });
    replay_events_before(UINT64_MAX, file);
    finish(file);
}

}  // namespace

std::unique_ptr<band_pass> make_straightforward_pass(const pass_setting& setting, const line_store& store) {
    return std::make_unique<straightforward_pass>(setting, store);
}

std::unique_ptr<band_pass> make_scanned_pass(const pass_setting& setting, const scanned_catalogue& catalogue) {
    return std::make_unique<scanned_pass>(setting, catalogue);
}

}  // namespace tavirconv
