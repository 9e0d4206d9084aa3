#include "run/catalogue_scan.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "catalogue/catalogue_source.h"
#include "catalogue/line_chunker.h"
#include "catalogue/line_splitter.h"
#include "catalogue/star_reader.h"
#include "run/band_schedule.h"
#include "system/file.h"

namespace tavirconv {

namespace {

// One chunk of lines on its way through the scan: read under the lock, in
// turn; converted by whichever thread read it; merged into the result in
// reading order.
struct chunk {
    enum class work {
        convert,  // examine every line
        count,    // an arithmetic error came first: only the lines count
        drop,     // a NUL came first: nothing counts
    };
    struct reject {
        std::int64_t line;  // within the chunk, from 0
        const char* field;
        std::string_view text;
    };

    char* buffer = nullptr;
    std::size_t size = 0;
    std::int64_t sequence = -1;
    work job = work::convert;
    std::int64_t header_lines = 0;  // lines at its start that are never examined
    bool in_use = false;
    bool used = false;  // its buffer has been read into before
    bool converted = false;

    std::int64_t lines = 0;
    bool ended_by_nul = false;
    bool ended_by_fault = false;
    // Indices in the events and faults count the chunk's own kept stars.
    std::vector<star_record> stars;    // in line order
    std::vector<std::uint8_t> bands;   // each one's band
    std::vector<star_record> grouped;  // by band, each band's in line order
    // Where each band's records start in `grouped`, and their end.
    std::vector<std::uint32_t> band_starts;
    std::vector<std::uint32_t> next;
    std::vector<every_pass_event> events;
    std::vector<std::pair<std::uint32_t, fp_fault>> encode_faults;
    std::vector<reject> rejects;
};

// Lines at the start of a text, counting no further than `limit`.
std::int64_t count_lines(const char* text, std::size_t size, std::int64_t limit) {
    std::int64_t n = 0;
    for (line_splitter lines(text, text + size); n < limit && !lines.done(); lines.next()) ++n;
    return n;
}

class scan {
public:
    scan(catalogue_source& source, const catalogue_layout& layout, double epoch, const band_groups& bands,
         const scan_setting& setting, reject_sink* rejects, scanned_catalogue& out)
        : layout_(layout), epoch_(epoch), bands_(bands), chunker_(source, setting.chunk_bytes, rejected_text_limit),
          rejects_(rejects), out_(out) {
        unsigned threads = setting.threads;
        if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
        threads_ = threads;
        // Enough chunks that a thread seldom waits for an earlier one to
        // finish before it can read on.
        chunks_.resize(threads + 2);
        chunk_bytes_ = setting.chunk_bytes;
        // One block for all buffers; the pages of a chunk are touched only
        // when it is first used.
        chunk_memory_ = large_buffer(chunks_.size() * chunk_bytes_);
        out_.band_count = bands_.count();
    }

    int run() {
        work();
        for (std::thread& t : helpers_) t.join();
        return error_;
    }

private:
    void work();
    chunk* take_next();
    void convert(chunk& c) const;
    void group_by_band(chunk& c) const;
    void merge_in_order();
    void merge(chunk& c);
    void fail(int error) {
        if (error_ == 0) error_ = error;
        input_done_ = true;
    }

    const catalogue_layout& layout_;
    const double epoch_;
    const band_groups& bands_;
    line_chunker chunker_;
    reject_sink* const rejects_;
    scanned_catalogue& out_;
    unsigned threads_ = 1;
    std::size_t chunk_bytes_ = 0;
    large_buffer chunk_memory_;
    // Started once the text proves longer than one chunk.
    std::vector<std::thread> helpers_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<chunk> chunks_;
    std::int64_t next_sequence_ = 0;
    std::int64_t next_merge_ = 0;
    bool input_done_ = false;
    int error_ = 0;
    std::int64_t header_lines_seen_ = 0;
    // The first chunks in which a NUL or an arithmetic error was seen: what
    // follows them need not be converted.
    std::int64_t first_nul_ = std::numeric_limits<std::int64_t>::max();
    std::int64_t first_fault_ = std::numeric_limits<std::int64_t>::max();

    // The merged part of the catalogue.
    std::int64_t lines_ = 0;
    bool text_ended_ = false;
    bool after_fault_ = false;
};

chunk* scan::take_next() {
    std::unique_lock lock(mutex_);
    chunk* free = nullptr;
    changed_.wait(lock, [&] {
        if (input_done_) return true;
        // A chunk that has its buffer already, if there is one.
        for (chunk& c : chunks_)
            if (!c.in_use && (free == nullptr || !free->used)) free = &c;
        return free != nullptr;
    });
    if (input_done_) return nullptr;

    chunk& c = *free;
    c.used = true;
    c.buffer = chunk_memory_.data() + static_cast<std::size_t>(&c - chunks_.data()) * chunk_bytes_;
    int error = 0;
    c.size = chunker_.next(c.buffer, error);
    if (error != 0 || c.size == 0) {
        if (error != 0) fail(error);
        input_done_ = true;
        changed_.notify_all();
        return nullptr;
    }
    c.in_use = true;
    c.converted = false;
    c.sequence = next_sequence_++;
    c.job = c.sequence > first_nul_     ? chunk::work::drop
            : c.sequence > first_fault_ ? chunk::work::count
                                        : chunk::work::convert;
    c.header_lines = 0;
    if (header_lines_seen_ < first_examined_line && c.job != chunk::work::drop) {
        c.header_lines = count_lines(c.buffer, c.size, first_examined_line - header_lines_seen_);
        header_lines_seen_ += c.header_lines;
    }
    if (c.sequence == 0 && !chunker_.at_end()) {
        try {
            for (unsigned i = 1; i < threads_; ++i) helpers_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // Fewer threads only make it slower.
        }
    }
    return &c;
}

void scan::convert(chunk& c) const {
    c.lines = 0;
    c.ended_by_nul = c.ended_by_fault = false;
    c.stars.clear();
    c.bands.clear();
    c.events.clear();
    c.encode_faults.clear();
    c.rejects.clear();
    if (c.job == chunk::work::drop) return;

    bool examine = c.job == chunk::work::convert;
    line_splitter lines(c.buffer, c.buffer + c.size);
    while (!lines.done()) {
        const std::string_view line = lines.next();
        const std::int64_t index = c.lines++;
        if (!examine || index < c.header_lines || !layout_.is_star_line(line)) continue;

        const star_line_reading r = read_star_line(line, layout_, epoch_);
        const auto kept = static_cast<std::uint32_t>(c.stars.size());
        if (r.spectral.letter_unknown || r.fault != fp_fault::none) {
            c.events.push_back({kept, r.spectral.letter, r.spectral.letter_unknown, r.fault, r.fault_after_class});
            if (r.fault != fp_fault::none) {
                // Nothing after the error counts but the number of lines.
                c.ended_by_fault = true;
                examine = false;
                continue;
            }
        }
        if (r.failed_field != nullptr) {
            c.rejects.push_back({index, r.failed_field->name, line.substr(0, rejected_text_limit)});
            continue;
        }
        const std::uint8_t band = bands_.of_magnitude(r.star.magnitude_tenths);
        if (band == band_groups::none) continue;
        fp_fault fault = fp_fault::none;
        c.stars.push_back(encode_star(r.star, fault));
        c.bands.push_back(band);
        if (fault != fp_fault::none) c.encode_faults.emplace_back(kept, fault);
    }
    c.ended_by_nul = lines.ended_by_nul();
    group_by_band(c);
}

// A counting sort: each band's records together, in line order.
void scan::group_by_band(chunk& c) const {
    std::vector<std::uint32_t>& starts = c.band_starts;
    starts.assign(bands_.count() + 1, 0);
    for (const std::uint8_t band : c.bands) ++starts[band + 1];
    for (std::size_t b = 1; b < starts.size(); ++b) starts[b] += starts[b - 1];
    c.next.assign(starts.begin(), starts.end() - 1);
    c.grouped.resize(c.stars.size());
    for (std::size_t i = 0; i < c.stars.size(); ++i) c.grouped[c.next[c.bands[i]]++] = c.stars[i];
}

void scan::merge(chunk& c) {
    if (text_ended_) return;
    const std::int64_t first_line = lines_;
    lines_ += c.lines;
    if (lines_ > std::numeric_limits<std::int32_t>::max()) fail(too_large_error());
    if (!after_fault_) {
        const auto base = static_cast<std::uint32_t>(out_.stars.size());
        if (!c.stars.empty()) {
            out_.pieces.push_back({base, out_.events.size()});
            out_.band_starts.append(c.band_starts.data(), c.band_starts.size());
        }
        for (every_pass_event e : c.events) {
            e.before += base;
            out_.events.push_back(e);
        }
        for (auto [index, fault] : c.encode_faults) out_.encode_faults.emplace_back(index + base, fault);
        out_.stars.append(c.grouped.data(), c.grouped.size());
        out_.bands.append(c.bands.data(), c.bands.size());
        out_.rejected_lines += static_cast<std::int64_t>(c.rejects.size());
        if (rejects_ != nullptr)
            for (const chunk::reject& r : c.rejects) rejects_->reject(first_line + r.line + 1, r.field, r.text);
        after_fault_ = c.ended_by_fault;
    }
    text_ended_ = c.ended_by_nul;
}

void scan::merge_in_order() {
    for (bool merged = true; merged;) {
        merged = false;
        for (chunk& c : chunks_) {
            if (c.in_use && c.converted && c.sequence == next_merge_) {
                merge(c);
                c.in_use = false;
                ++next_merge_;
                merged = true;
            }
        }
    }
}

void scan::work() {
    for (;;) {
        chunk* c = nullptr;
        try {
            c = take_next();
            if (c == nullptr) return;
            convert(*c);
        } catch (const std::bad_alloc&) {
            std::lock_guard lock(mutex_);
            fail(out_of_memory_error());
        }
        std::lock_guard lock(mutex_);
        if (c == nullptr) {
            changed_.notify_all();
            return;
        }
        c->converted = true;
        if (c->ended_by_nul) first_nul_ = std::min(first_nul_, c->sequence);
        if (c->ended_by_fault) first_fault_ = std::min(first_fault_, c->sequence);
        try {
            merge_in_order();
        } catch (const std::bad_alloc&) {
            fail(out_of_memory_error());
        }
        changed_.notify_all();
    }
}

}  // namespace

int scan_catalogue(catalogue_source& source, const catalogue_layout& layout, double epoch,
                   const band_groups& bands, const scan_setting& setting, reject_sink* rejects,
                   scanned_catalogue& out) {
    try {
        return scan(source, layout, epoch, bands, setting, rejects, out).run();
    } catch (const std::bad_alloc&) {
        return out_of_memory_error();
    }
}

}  // namespace tavirconv
