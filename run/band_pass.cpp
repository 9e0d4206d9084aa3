#include "run/band_pass.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "catalogue/line_store.h"
#include "catalogue/star_reader.h"
#include "database/database_file.h"
#include "run/band_schedule.h"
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
    scanned_pass(const pass_setting& s, const scanned_catalogue& catalogue, const band_groups& bands)
        : s_(s), catalogue_(catalogue), bands_(bands), file_(s.file_name),
          gathered_(new std::uint8_t[capacity * record_size]) {}

    void write_band(double band_start, double band_width, std::int32_t& stars_done) override;
    void end_run() override { file_.close(); }

private:
    // Where a pass ends early: the records before place `at` are written,
    // and the diagnostics of the first `due` events; then `fault` is raised.
    struct stop_point {
        std::uint64_t at = UINT64_MAX;
        std::size_t due = 0;
        fp_fault fault = fp_fault::none;
    };
    // Part of a run in the gathered records: from record `from` on, the
    // band's records of `piece` from its `first`th on.
    struct gathered_part {
        std::size_t from;
        std::uint32_t piece;
        std::uint32_t first;
    };

    stop_point stop_of(std::uint8_t band) const;
    // How many of the band's records of `piece` stand before place `at`.
    std::uint32_t band_records_before(std::uint8_t band, std::size_t piece, std::uint64_t at) const;
    // The place in line order of the band's `nth` record of `piece`.
    std::uint64_t place_of(std::uint8_t band, std::size_t piece, std::uint32_t nth) const;
    // Events that come before the star at `place`.
    std::size_t events_before(std::uint64_t place) const;

    // A piece's share of one band that lies in one block of the store: its
    // records, and the rank of the first among the band's records of the
    // piece.
    struct span {
        const std::uint8_t* records;
        std::uint32_t count;
        std::uint32_t piece;
        std::uint32_t first;
    };
    // Lists every band's spans, band after band, each band's in line order.
    void list_spans();
    // Calls `visit(span)` for the spans of the first `count` records of run
    // `r` of `piece`.
    template <class Visit>
    void for_each_span(const scanned_catalogue::run& r, std::size_t piece, std::uint32_t count, Visit visit) const;
    // Gathers the records of a span.
    void gather(const span& s);
    // Writes the gathered records, then the diagnostics of the events before
    // `due`.
    void flush(std::size_t due);
    // Writes the diagnostics from the first not yet written up to event
    // `until`.
    void write_diagnostics(std::size_t until);

    static constexpr std::size_t capacity = 16384;

    pass_setting s_;
    const scanned_catalogue& catalogue_;
    const band_groups& bands_;
    std::uint8_t band_ = band_groups::none;
    std::int32_t* stars_done_ = nullptr;
    database_appender file_;
    // Band b's spans are spans_[first_span_[b]] up to spans_[first_span_[b + 1]].
    large_buffer spans_;
    std::vector<std::size_t> first_span_;
    std::unique_ptr<std::uint8_t[]> gathered_;
    std::size_t gathered_count_ = 0;
    std::vector<gathered_part> parts_;
    std::size_t written_event_ = 0;
    // Every pass writes the same diagnostics: their text, made once.
    std::string diagnostic_text_;
    std::size_t diagnostics_made_ = 0;
};

// Every diagnostic line has the same length, so the text of the events
// before event e is the first e lines.
constexpr std::size_t diagnostic_length = unknown_letter_diagnostic_size;

scanned_pass::stop_point scanned_pass::stop_of(std::uint8_t band) const {
    stop_point stop;
    const std::vector<every_pass_event>& events = catalogue_.events;
    // An arithmetic error in reading a line is the last event, and ends the
    // first pass.
    if (!events.empty() && events.back().fault != fp_fault::none) {
        const every_pass_event& e = events.back();
        stop = {e.before, events.size() - (e.fault_after_class ? 0 : 1), e.fault};
    }
    // A record that cannot be made ends its band's pass, unless that error
    // comes first.
    if (band == band_groups::none) return stop;
    for (const auto& [place, fault] : catalogue_.encode_faults) {
        if (place >= stop.at) break;
        if (catalogue_.bands[place] == band) return {place, events_before(place), fault};
    }
    return stop;
}

std::size_t scanned_pass::events_before(std::uint64_t place) const {
    const std::vector<every_pass_event>& events = catalogue_.events;
    return static_cast<std::size_t>(
        std::upper_bound(events.begin(), events.end(), place,
                         [](std::uint64_t p, const every_pass_event& e) { return p < e.before; }) -
        events.begin());
}

std::uint32_t scanned_pass::band_records_before(std::uint8_t band, std::size_t piece, std::uint64_t at) const {
    std::uint32_t n = 0;
    catalogue_.bands.for_each_piece(catalogue_.pieces[piece].first_star, at - catalogue_.pieces[piece].first_star,
                                    [&](const std::uint8_t* b, std::size_t count) {
                                        n += static_cast<std::uint32_t>(std::count(b, b + count, band));
                                    });
    return n;
}

std::uint64_t scanned_pass::place_of(std::uint8_t band, std::size_t piece, std::uint32_t nth) const {
    std::uint64_t place = catalogue_.pieces[piece].first_star;
    while (catalogue_.bands[place] != band || nth-- != 0) ++place;
    return place;
}

template <class Visit>
void scanned_pass::for_each_span(const scanned_catalogue::run& r, std::size_t piece, std::uint32_t count,
                                 Visit visit) const {
    std::uint32_t first = 0;
    catalogue_.stars.for_each_piece(r.first, count, [&](const star_record* records, std::size_t n) {
        visit(span{records->data(), static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(piece), first});
        first += static_cast<std::uint32_t>(n);
    });
}

// A fine band has a short run in nearly every piece: listed once, in one
// block, its spans are taken one after another with nothing to look up.
void scanned_pass::list_spans() {
    const std::size_t bands = catalogue_.band_count;
    first_span_.assign(bands + 1, 0);
    for (std::size_t p = 0; p < catalogue_.pieces.size(); ++p)
        for (std::size_t b = 0; b < bands; ++b)
            for_each_span(catalogue_.run_of(p, b), p, catalogue_.run_of(p, b).count,
                          [&](const span&) { ++first_span_[b + 1]; });
    for (std::size_t b = 0; b < bands; ++b) first_span_[b + 1] += first_span_[b];
    if (first_span_[bands] == 0) return;
    spans_ = large_buffer(first_span_[bands] * sizeof(span));
    std::vector<std::size_t> next(first_span_.begin(), first_span_.end() - 1);
    for (std::size_t p = 0; p < catalogue_.pieces.size(); ++p)
        for (std::size_t b = 0; b < bands; ++b)
            for_each_span(catalogue_.run_of(p, b), p, catalogue_.run_of(p, b).count,
                          [&](const span& x) { spans_.as<span>()[next[b]++] = x; });
}

void scanned_pass::gather(const span& s) {
    std::uint32_t done = 0;
    while (done < s.count) {
        if (gathered_count_ == capacity) flush(catalogue_.pieces[s.piece].first_event);
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(s.count - done, capacity - gathered_count_));
        parts_.push_back({gathered_count_, s.piece, s.first + done});
        std::memcpy(gathered_.get() + gathered_count_ * record_size, s.records + std::size_t{done} * record_size,
                    std::size_t{n} * record_size);
        gathered_count_ += n;
        done += n;
    }
}

// When a write fails, the diagnostics before the failed record still appear,
// as they would have with one write per record.
void scanned_pass::flush(std::size_t due) {
    const std::size_t count = gathered_count_;
    gathered_count_ = 0;
    try {
        file_.write_records(gathered_.get(), count);
    } catch (const run_error&) {
        const std::size_t written = file_.records_flushed();
        *stars_done_ += static_cast<std::int32_t>(written);
        if (written < count) {
            auto part = std::prev(std::upper_bound(parts_.begin(), parts_.end(), written,
                                                   [](std::size_t w, const gathered_part& p) { return w < p.from; }));
            const auto nth = static_cast<std::uint32_t>(part->first + (written - part->from));
            due = events_before(place_of(band_, part->piece, nth));
        }
        parts_.clear();
        write_diagnostics(due);
        throw;
    }
    *stars_done_ += static_cast<std::int32_t>(count);
    parts_.clear();
    write_diagnostics(due);
}

void scanned_pass::write_diagnostics(std::size_t until) {
    const std::vector<every_pass_event>& events = catalogue_.events;
    // The last event may be an error without a diagnostic.
    if (until > 0 && !events[until - 1].letter_unknown) --until;
    if (until <= written_event_) return;
    // The text is made once, if it is not too large to keep; else in pieces
    // each time.
    constexpr std::size_t piece = 64 * 1024;
    const bool keep = events.size() * diagnostic_length <= s_.kept_diagnostic_text;
    if (keep) {
        if (diagnostic_text_.empty()) diagnostic_text_.reserve(events.size() * diagnostic_length);
        for (; diagnostics_made_ < until; ++diagnostics_made_)
            diagnostic_text_ += unknown_letter_diagnostic(events[diagnostics_made_].letter);
        s_.ops.write_diagnostic(std::string_view(diagnostic_text_)
                                    .substr(written_event_ * diagnostic_length,
                                            (until - written_event_) * diagnostic_length));
        written_event_ = until;
        return;
    }
    std::string text;
    for (; written_event_ < until; ++written_event_) {
        text += unknown_letter_diagnostic(events[written_event_].letter);
        if (text.size() >= piece) {
            s_.ops.write_diagnostic(text);
            text.clear();
        }
    }
    if (!text.empty()) s_.ops.write_diagnostic(text);
}

void scanned_pass::write_band(double band_start, double band_width, std::int32_t& stars_done) {
    band_ = bands_.of_band(band_start, band_width);
    stars_done_ = &stars_done;
    written_event_ = 0;
    gathered_count_ = 0;
    parts_.clear();
    const stop_point stop = stop_of(band_);
    if (band_ != band_groups::none) {
        if (first_span_.empty()) list_spans();
        // The pieces before the stop are taken whole, the one it falls in up
        // to it.
        std::size_t whole = catalogue_.pieces.size();
        if (stop.at < catalogue_.stars.size()) whole = catalogue_.piece_of(stop.at);
        const span* const spans = spans_.as<span>();
        const std::size_t last = first_span_[band_ + 1];
        // The spans lie far apart: each is asked for well before it is
        // needed, so that the reads overlap.
        constexpr std::size_t ahead = 4;
        for (std::size_t k = first_span_[band_]; k < last && spans[k].piece < whole; ++k) {
            if (k + ahead < last) __builtin_prefetch(spans[k + ahead].records);
            gather(spans[k]);
        }
        if (whole < catalogue_.pieces.size())
            for_each_span(catalogue_.run_of(whole, band_), whole, band_records_before(band_, whole, stop.at),
                          [&](const span& x) { gather(x); });
    }
    flush(stop.fault != fp_fault::none ? stop.due : catalogue_.events.size());
    if (stop.fault != fp_fault::none) {
        file_.close();
        raise_fp_fault(stop.fault);
    }
}

}  // namespace

std::unique_ptr<band_pass> make_straightforward_pass(const pass_setting& setting, const line_store& store) {
    return std::make_unique<straightforward_pass>(setting, store);
}

std::unique_ptr<band_pass> make_scanned_pass(const pass_setting& setting, const scanned_catalogue& catalogue,
                                             const band_groups& bands) {
    return std::make_unique<scanned_pass>(setting, catalogue, bands);
}

}  // namespace tavirconv
