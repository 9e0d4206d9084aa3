#include "run/catalogue_scan.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "catalogue/catalogue_formats.h"
#include "catalogue/catalogue_source.h"
#include "catalogue/line_chunker.h"
#include "catalogue/line_splitter.h"
#include "catalogue/record_chunker.h"
#include "catalogue/star_reader.h"
#include "run/band_schedule.h"
#include "system/extended_precision.h"
#include "system/file.h"

namespace tavirconv {

namespace {

// One chunk of lines (or records) on its way through the scan: read under the
// lock, in turn; converted by whichever thread read it; merged into the
// result in reading order.
struct chunk {
    enum class work {
        convert,  // examine every line
        count,    // an arithmetic error came first: only the lines count
        drop,     // a NUL came first: nothing counts
    };
    struct reject {
        // The line (or record) within the chunk, from 0.
        std::int64_t line;
        const char* field;
        // Its text in `texts`: the line, or a binary record's bytes.
        std::size_t text_at, text_size;
    };

    // The text it is read into, while it is read and converted.
    char* buffer = nullptr;
    std::size_t buffer_index = 0;
    std::size_t size = 0;
    // Its place in the catalogue: its file, and its number within the file.
    std::int64_t order = -1;
    work job = work::convert;
    std::int64_t header_lines = 0;  // lines at its start that are never examined
    bool in_use = false;
    bool converted = false;

    // Which file of the catalogue it comes from, and how that is read.
    std::size_t file = 0;
    const catalogue_format* format = nullptr;
    // For fixed-size records: the records of its file before it.
    std::int64_t first_record = 0;

    std::int64_t lines = 0;
    // Its lines that the reader did not pass over, where numbers count them.
    std::int64_t counted = 0;
    bool ended_by_nul = false;
    bool ended_by_fault = false;
    // Indices in the events and faults count the chunk's own kept stars.
    // In line order, until grouped; the converting thread's own vector,
    // lent for the conversion.
    std::vector<star_record> stars;
    std::vector<std::uint8_t> bands;   // each one's band
    std::vector<star_record> grouped;  // by band, each band's in line order
    // Where each band's records start in `grouped`, and their end.
    std::vector<std::uint32_t> band_starts;
    std::vector<std::uint32_t> next;
    std::vector<every_pass_event> events;
    std::vector<std::pair<std::uint32_t, fp_fault>> encode_faults;
    std::vector<reject> rejects;
    // The rejected lines' texts: kept with the chunk, whose text goes back
    // to be read into again as soon as it is converted.
    std::string texts;
    std::int64_t noted = 0;
    // The kept stars numbered by their place where the reader's numbers are
    // not: indices into `stars`, then into `grouped`.
    std::vector<std::uint32_t> placed;
};

// A text buffer to read a chunk into.
struct text_buffer {
    bool in_use = false;
    bool used = false;  // read into before: its pages are touched
};

// Lines at the start of a text, counting no further than `limit`.
std::int64_t count_lines(const char* text, std::size_t size, std::int64_t limit) {
    std::int64_t n = 0;
    for (line_splitter lines(text, text + size); n < limit && !lines.done(); lines.next()) ++n;
    return n;
}

// Chunks no larger than the catalogue needs, when the size of every file is
// known: its largest file and the end of it in one. At least 64 KiB, since
// a compressed file holds more text than its size.
std::size_t chunk_size(const catalogue_input& input, std::size_t chunk_bytes) {
    if (!input.sizes_known) return chunk_bytes;
    std::uint64_t largest = 0;
    for (const catalogue_file& f : input.files) largest = std::max(largest, f.size);
    const std::uint64_t smallest = std::min<std::uint64_t>(std::size_t{64} << 10, chunk_bytes);
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(largest + 1, smallest, chunk_bytes));
}

// Chunks are merged in the order of these keys: file by file, and within a
// file in reading order.
constexpr int chunk_bits = 40;
std::int64_t order_of(std::size_t file, std::int64_t chunk_in_file) {
    return static_cast<std::int64_t>(file) << chunk_bits | chunk_in_file;
}

// Adds `offset` to a record's 24-bit catalogue number, as encode_star would
// have stored the sum.
void add_to_number(star_record& r, std::uint64_t offset) {
    const std::uint64_t n = (r[0] | std::uint64_t{r[1]} << 8 | std::uint64_t{r[2]} << 16) + offset;
    r[0] = static_cast<std::uint8_t>(n & 0xFF);
    r[1] = static_cast<std::uint8_t>((n >> 8) & 0xFF);
    r[2] = static_cast<std::uint8_t>((n >> 16) & 0xFF);
}

class scan {
public:
    scan(const catalogue_input& input, const reading_options& options, double epoch, const band_groups& bands,
         const scan_setting& setting, reject_sink* rejects, const scan_progress& progress, scanned_catalogue& out)
        : input_(input), options_(options), epoch_(epoch), bands_(bands),
          chunk_bytes_(chunk_size(input, setting.chunk_bytes)), rejects_(rejects), progress_(progress), out_(out) {
        for (const catalogue_file& f : input_.files) total_bytes_ += f.size;
        if (!input_.sizes_known) total_bytes_ = 0;
        // A catalogue of one file read in one chunk never starts a helper.
        const bool one_chunk = input_.sizes_known && input_.files.size() == 1 && total_bytes_ < chunk_bytes_;
        unsigned threads = setting.threads;
        if (threads == 0) threads = one_chunk ? 1 : std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
        threads_ = threads;
        // Enough buffers that a thread seldom waits for one.
        buffers_.resize(threads + 2);
        // One block for all buffers; the pages of a buffer are touched only
        // when it is first used, and a small catalogue touches few.
        const std::size_t memory = buffers_.size() * chunk_bytes_;
        chunk_memory_ = large_buffer(memory, input_.sizes_known ? std::min<std::uint64_t>(total_bytes_, memory) : memory);
        out_.band_count = bands_.count();
        if (input_.sizes_known) {
            // A star line has tens of bytes: the stars that a plain catalogue
            // of this size can hold size the stores' first blocks. The text
            // of a compressed one may outgrow them, once.
            const std::uint64_t stars = total_bytes_ / 16 + 1;
            out_.stars.expect(stars);
            out_.bands.expect(stars);
            // A chunk ends at a line's end, so it may hold less than it can.
            out_.band_starts.expect((2 * total_bytes_ / chunk_bytes_ + input_.files.size()) * (out_.band_count + 1));
        }
        names_in_reports_ = input_.files.size() > 1;
        chunks_in_file_.assign(input_.files.size(), -1);
        started_ = std::chrono::steady_clock::now();
    }

    scan_result run() {
        work(true);
        for (std::thread& t : helpers_) t.join();
        // No thread that could start one is left.
        for (std::thread& t : readers_) t.join();
        put_staged();
        scan_result result{error_, failed_name_, failure_message_, format_, {}};
        if (error_ == 0 && reader_) result.notes = reader_->closing_notes(noted_);
        return result;
    }

private:
    // A file of the catalogue while it is read: by one thread at a time,
    // chunk after chunk.
    struct open_file {
        std::size_t index = 0;
        std::unique_ptr<catalogue_source> source;
        std::unique_ptr<line_chunker> lines;
        std::unique_ptr<record_chunker> records;
        const catalogue_format* format = nullptr;
        bool started = false;  // its first chunk is read
        bool busy = false;     // a thread reads from it now
        // A thread of its own reads it ahead, chunk after chunk: a
        // compressed file, whose inflating takes longer than converting.
        bool read_ahead = false;
        std::int64_t chunks = 0;
        std::int64_t records_read = 0;
        std::uint64_t bytes = 0;  // of the file itself, read so far
    };

    void work(bool reporting);
    chunk* take_next(open_file* own = nullptr);
    void read_ahead(open_file& f);
    open_file* readable_file();
    bool open_next_file();
    void close_file(const open_file& f);
    text_buffer* free_buffer(std::size_t keep_free);
    chunk& free_chunk();
    bool take_format(const catalogue_format* format, std::size_t file);
    bool take_first_chunk(open_file& f, const chunk& c);
    void convert(chunk& c) const;
    bool take_reading(chunk& c, std::int64_t index, const star_line_reading& r, std::string_view text,
                      bool binary) const;
    void group_by_band(chunk& c) const;
    void merge_in_order();
    void merge(chunk& c);
    void take_records(const chunk& c);
    void put_staged();
    void report_progress();
    void fail(int error) {
        if (error_ == 0) error_ = error;
        input_done_ = true;
    }
    void fail_on_file(int error, std::size_t file) {
        if (error_ == 0) failed_name_ = input_.files[file].name;
        fail(error);
    }

    const catalogue_input& input_;
    const reading_options& options_;
    const double epoch_;
    const band_groups& bands_;
    const std::size_t chunk_bytes_;
    reject_sink* const rejects_;
    const scan_progress& progress_;
    scanned_catalogue& out_;
    unsigned threads_ = 1;
    large_buffer chunk_memory_;
    // Started once the catalogue proves longer than one chunk.
    std::vector<std::thread> helpers_;
    // One for each compressed file that is read ahead.
    std::vector<std::thread> readers_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<text_buffer> buffers_;
    // Chunks read, being converted, or converted and waiting to be merged.
    std::vector<std::unique_ptr<chunk>> chunks_;
    // Chunks read ahead and waiting to be converted, in the order read.
    std::deque<chunk*> ready_;
    std::size_t chunks_in_use_ = 0;
    bool input_done_ = false;
    int error_ = 0;
    std::string failed_name_;
    std::string failure_message_;
    std::int64_t header_lines_seen_ = 0;
    // The first chunks in which a NUL or an arithmetic error was seen: what
    // follows them need not be converted.
    std::int64_t first_nul_ = std::numeric_limits<std::int64_t>::max();
    std::int64_t first_fault_ = std::numeric_limits<std::int64_t>::max();

    // The files being read, in catalogue order. The files of most formats
    // are read side by side, up to one for each thread, so that inflating
    // compressed parts shares the cores; a layout's header lines and a NUL
    // that ends its text need the one order, and its files are read one
    // after another.
    std::vector<std::unique_ptr<open_file>> open_files_;
    std::size_t next_file_ = 0;
    // How many chunks each file had, once it is read to its end.
    std::vector<std::int64_t> chunks_in_file_;
    // The catalogue's format: the first file's; and its reader, made when
    // the format is known.
    const catalogue_format* format_ = nullptr;
    std::unique_ptr<record_reader> reader_;
    std::int64_t noted_ = 0;
    bool names_in_reports_ = false;
    bool helpers_started_ = false;

    // Progress: bytes of the files read, of the catalogue's total.
    std::uint64_t total_bytes_ = 0;
    std::uint64_t bytes_of_files_done_ = 0;
    std::atomic<std::uint64_t> bytes_read_{0};
    std::chrono::steady_clock::time_point started_, last_report_;
    int last_percent_ = -1;

    // The next chunk to merge: its file, and its number within the file.
    std::size_t merge_file_ = 0;
    std::int64_t merge_chunk_ = 0;
    // The merged part of the catalogue.
    std::int64_t lines_ = 0;
    bool text_ended_ = false;
    bool after_fault_ = false;
    std::size_t merged_file_ = SIZE_MAX;
    std::int64_t lines_of_file_ = 0;  // merged lines of that file
    std::int64_t counted_of_file_ = 0;  // of them, the ones the reader counted
    // Merged records not yet in a piece, in line order, with their bands;
    // the count of events before the first of them.
    std::vector<star_record> staged_;
    std::vector<std::uint8_t> staged_bands_;
    std::size_t staged_first_event_ = 0;
    // Room for grouping them: their band starts, each band's next place, and
    // the records grouped.
    std::vector<std::uint32_t> staged_starts_, next_;
    std::vector<star_record> grouped_;
};

bool scan::open_next_file() {
    const std::size_t index = next_file_++;
    const catalogue_file& f = input_.files[index];
    auto o = std::make_unique<open_file>();
    o->index = index;
    o->source = std::make_unique<catalogue_source>();
    const auto compression =
        f.format != nullptr ? compression_of(*f.format, f.name) : catalogue_source::compression::by_header;
    if (const int error = o->source->open(f.name, f.standard_input, compression); error != 0) {
        fail_on_file(error, index);
        return false;
    }
    o->format = f.format;
    // A file whose format is known before it is read is held to the others
    // even when it proves empty.
    if (f.format != nullptr && !take_format(f.format, index)) return false;
    if (f.format != nullptr && f.format->record_size() != 0) {
        o->records = std::make_unique<record_chunker>(*o->source, chunk_bytes_, f.format->record_size());
    } else {
        // A line longer than a chunk keeps its first 256 bytes, which hold
        // every column any format reads and the text its report shows. Until
        // the first chunk tells the format, a NUL ends the text as in the
        // layouts, which have the shortest lines.
        o->lines = std::make_unique<line_chunker>(*o->source, chunk_bytes_, rejected_text_limit,
                                                  f.format == nullptr || f.format->nul_ends_text());
    }
    open_files_.push_back(std::move(o));
    return true;
}

void scan::close_file(const open_file& f) {
    chunks_in_file_[f.index] = f.chunks;
    bytes_of_files_done_ += input_.files[f.index].size;
    std::erase_if(open_files_, [&](const std::unique_ptr<open_file>& o) { return o.get() == &f; });
}

// The first file open that no thread reads, opening the next when there is
// room for it.
scan::open_file* scan::readable_file() {
    for (const auto& f : open_files_)
        if (!f->busy && !f->read_ahead) return f.get();
    const bool side_by_side = format_ != nullptr && format_->files_side_by_side();
    const std::size_t room = side_by_side ? threads_ : 1;
    if (open_files_.size() >= room || next_file_ >= input_.files.size()) return nullptr;
    if (!open_next_file()) return nullptr;
    return open_files_.back().get();
}

// A buffer to read into, if more than `keep_free` would stay free: the
// first file being read may take the last one, any later file must leave it,
// so that the chunks merged next can always be read.
text_buffer* scan::free_buffer(std::size_t keep_free) {
    text_buffer* free = nullptr;
    std::size_t count = 0;
    for (text_buffer& b : buffers_) {
        if (b.in_use) continue;
        ++count;
        // One whose pages are touched already, if there is one.
        if (free == nullptr || !free->used) free = &b;
    }
    return count > keep_free ? free : nullptr;
}

chunk& scan::free_chunk() {
    ++chunks_in_use_;
    for (const auto& c : chunks_)
        if (!c->in_use) return *c;
    return *chunks_.emplace_back(std::make_unique<chunk>());
}

// Every file must be in the catalogue's format, the first file's.
bool scan::take_format(const catalogue_format* format, std::size_t file) {
    if (format_ == nullptr) {
        format_ = format;
        reading_failure failure;
        if (!format_->prepare(input_, options_, reader_, failure)) {
            failure_message_ = failure.message;
            if (error_ == 0) failed_name_ = failure.name;
            fail(failure.error != 0 ? failure.error : corrupt_data_error());
            return false;
        }
    }
    if (format != format_) {
        fail_on_file(corrupt_data_error(), file);
        return false;
    }
    if (format_->names_files()) names_in_reports_ = true;
    return true;
}

// The first chunk of a text file whose format is not known yet tells it.
bool scan::take_first_chunk(open_file& f, const chunk& c) {
    f.format = detect_text_format(input_.files[f.index], options_.kind, std::string_view(c.buffer, c.size));
    if (f.format == nullptr || f.format->record_size() != 0) {
        fail_on_file(corrupt_data_error(), f.index);
        return false;
    }
    f.lines->set_nul_ends_text(f.format->nul_ends_text());
    return take_format(f.format, f.index);
}

// Later files read ahead of the first one by this many chunks at most: their
// converted chunks wait for it to be merged.
constexpr std::size_t chunks_ahead = 64;

// The next chunk to convert: one read ahead, or else one read now from a
// file that no thread reads. With `own`, the next chunk of that file, for the
// thread that reads it ahead; nullptr once it is read to its end (and
// closed) or the reading stops.
chunk* scan::take_next(open_file* own) {
    std::unique_lock lock(mutex_);
    for (;;) {
        open_file* f = nullptr;
        text_buffer* b = nullptr;
        changed_.wait(lock, [&] {
            if (input_done_) return true;
            if (own == nullptr && !ready_.empty()) return true;
            f = own != nullptr ? (own->busy ? nullptr : own) : readable_file();
            if (input_done_) return true;
            if (f == nullptr) {
                // Every file is read, and every chunk read ahead is taken.
                if (open_files_.empty() && next_file_ >= input_.files.size() && ready_.empty()) input_done_ = true;
                return input_done_;
            }
            const bool first = f == open_files_.front().get();
            if (!first && chunks_in_use_ >= chunks_ahead) return false;
            b = free_buffer(first ? 0 : 1);
            return b != nullptr;
        });
        if (input_done_) {
            changed_.notify_all();
            return nullptr;
        }
        if (own == nullptr && !ready_.empty()) {
            chunk* c = ready_.front();
            ready_.pop_front();
            return c;
        }

        // Read outside the lock: other files are read, other chunks
        // converted and merged meanwhile.
        f->busy = true;
        b->in_use = true;
        b->used = true;
        chunk& c = free_chunk();
        c.in_use = true;
        c.converted = false;
        c.buffer_index = static_cast<std::size_t>(b - buffers_.data());
        c.buffer = chunk_memory_.data() + c.buffer_index * chunk_bytes_;
        const std::int64_t number = f->chunks++;
        lock.unlock();
        int error = 0;
        std::size_t size = 0;
        try {
            size = f->records ? f->records->next(c.buffer, error) : f->lines->next(c.buffer, error);
        } catch (const std::bad_alloc&) {
            error = out_of_memory_error();
        }
        const std::uint64_t bytes = std::min(f->source->bytes_read(), input_.files[f->index].size);
        lock.lock();
        f->busy = false;
        f->bytes = bytes;
        changed_.notify_all();
        c.size = size;
        bool taken = error == 0 && size > 0;
        if (taken && !f->started) {
            f->started = true;
            if (f->format == nullptr) taken = take_first_chunk(*f, c);
        }
        if (!taken) {
            b->in_use = false;
            c.in_use = false;
            --chunks_in_use_;
            if (error != 0) {
                fail_on_file(error, f->index);
            } else if (size == 0) {
                --f->chunks;
                close_file(*f);
                // The file's end may let the next file's chunks merge.
                try {
                    merge_in_order();
                } catch (const std::bad_alloc&) {
                    fail(out_of_memory_error());
                }
            }
            // Its file is closed, or the reading stops.
            if (f == own) return nullptr;
            continue;
        }
        std::uint64_t read = bytes_of_files_done_;
        for (const auto& o : open_files_) read += o->bytes;
        bytes_read_.store(read, std::memory_order_relaxed);

        c.order = order_of(f->index, number);
        c.file = f->index;
        c.format = f->format;
        c.first_record = f->records_read;
        if (f->records) f->records_read += static_cast<std::int64_t>(size / c.format->record_size());
        c.job = c.order > first_nul_     ? chunk::work::drop
                : c.order > first_fault_ ? chunk::work::count
                                         : chunk::work::convert;
        c.header_lines = 0;
        if (header_lines_seen_ < c.format->header_lines() && c.job != chunk::work::drop) {
            c.header_lines = count_lines(c.buffer, c.size, c.format->header_lines() - header_lines_seen_);
            header_lines_seen_ += c.header_lines;
        }
        const bool file_goes_on = (f->lines && !f->lines->at_end()) || (f->records && !f->records->at_end());
        if (own == nullptr && threads_ > 1 && file_goes_on && !f->read_ahead && f->source->compressed()) {
            // From its second chunk on, a compressed file is inflated by a
            // thread of its own while the others convert.
            f->read_ahead = true;
            try {
                readers_.emplace_back([this, f] { read_ahead(*f); });
            } catch (const std::system_error&) {
                f->read_ahead = false;
            }
        }
        if (!helpers_started_ && (next_file_ < input_.files.size() || file_goes_on)) {
            helpers_started_ = true;
            try {
                for (unsigned i = 1; i < threads_; ++i) helpers_.emplace_back([this] { work(false); });
            } catch (const std::system_error&) {
                // Fewer threads only make it slower.
            }
        }
        return &c;
    }
}

// What one line or record gave: an event, a rejection, or a kept star.
// Returns false when nothing after it counts (an arithmetic error).
bool scan::take_reading(chunk& c, std::int64_t index, const star_line_reading& r, std::string_view text,
                        bool binary) const {
    const auto kept = static_cast<std::uint32_t>(c.stars.size());
    if (r.spectral.letter_unknown || r.fault != fp_fault::none) {
        c.events.push_back({kept, r.spectral.letter, r.spectral.letter_unknown, r.fault, r.fault_after_class});
        if (r.fault != fp_fault::none) {
            // Nothing after the error counts but the number of lines.
            c.ended_by_fault = true;
            return false;
        }
    }
    if (r.failed_field != nullptr) {
        if (!binary) text = text.substr(0, rejected_text_limit);
        c.rejects.push_back({index, r.failed_field->name, c.texts.size(), text.size()});
        c.texts.append(text);
        return true;
    }
    const std::uint8_t band = bands_.of_magnitude(r.star.magnitude_tenths);
    if (band == band_groups::none) return true;
    fp_fault fault = fp_fault::none;
    c.stars.push_back(encode_star(r.star, fault));
    c.bands.push_back(band);
    if (fault != fp_fault::none) c.encode_faults.emplace_back(kept, fault);
    return true;
}

void scan::convert(chunk& c) const {
    c.lines = 0;
    c.counted = 0;
    c.ended_by_nul = c.ended_by_fault = false;
    c.stars.clear();
    c.grouped.clear();
    c.bands.clear();
    c.events.clear();
    c.encode_faults.clear();
    c.rejects.clear();
    c.texts.clear();
    c.noted = 0;
    c.placed.clear();

    const record_reader& reader = *reader_;
    if (const std::size_t record_size = c.format->record_size(); record_size != 0) {
        // Whole records, and what is left of a torn last one.
        const std::size_t whole = c.size / record_size;
        c.lines = static_cast<std::int64_t>(whole + (c.size % record_size != 0));
        if (c.job != chunk::work::convert) return;
        for (std::size_t i = 0; i < whole; ++i) {
            const std::string_view record(c.buffer + i * record_size, record_size);
            const auto index = static_cast<std::int64_t>(i);
            const record_reading r = reader.read(record, static_cast<std::int32_t>(c.first_record + index + 1), epoch_);
            if (r.passed_over) continue;
            const std::size_t kept = c.stars.size();
            if (!take_reading(c, index, r.reading, record, true)) break;
            if (r.noted && c.stars.size() > kept) ++c.noted;
            if (r.numbered_by_place && c.stars.size() > kept) c.placed.push_back(static_cast<std::uint32_t>(kept));
        }
        if (const std::size_t torn = c.size % record_size; torn != 0 && !c.ended_by_fault) {
            c.rejects.push_back({static_cast<std::int64_t>(whole), c.format->torn_record()->name, c.texts.size(), torn});
            c.texts.append(c.buffer + whole * record_size, torn);
        }
        group_by_band(c);
        return;
    }

    if (c.job == chunk::work::drop) return;
    bool examine = c.job == chunk::work::convert;
    const bool counting = reader.numbers_within_file();
    line_splitter lines(c.buffer, c.buffer + c.size, c.format->nul_ends_text());
    while (!lines.done()) {
        const std::string_view line = lines.next();
        const std::int64_t index = c.lines++;
        if (!examine || index < c.header_lines) continue;
        // A number by place, or within the file, is made whole at the merge.
        const std::int64_t number = counting ? c.counted + 1 : index + 1;
        const record_reading r = reader.read(line, static_cast<std::int32_t>(number), epoch_);
        if (r.passed_over) continue;
        ++c.counted;
        const std::size_t kept = c.stars.size();
        examine = take_reading(c, index, r.reading, line, false);
        if (r.noted && c.stars.size() > kept) ++c.noted;
        if (r.numbered_by_place && c.stars.size() > kept) c.placed.push_back(static_cast<std::uint32_t>(kept));
    }
    c.ended_by_nul = lines.ended_by_nul();
    group_by_band(c);
}

// Where each band's records start when records of these bands are grouped
// by band, and then their count: band_count + 1 numbers.
void count_band_starts(const std::vector<std::uint8_t>& bands, std::size_t band_count,
                       std::vector<std::uint32_t>& starts) {
    starts.assign(band_count + 1, 0);
    for (const std::uint8_t band : bands) ++starts[band + 1];
    for (std::size_t b = 1; b < starts.size(); ++b) starts[b] += starts[b - 1];
}

// A counting sort: each band's records together, in line order.
void scan::group_by_band(chunk& c) const {
    std::vector<std::uint32_t>& starts = c.band_starts;
    count_band_starts(c.bands, bands_.count(), starts);
    // All in one band, as at a large step nearly every chunk is: line
    // order is band order, and the records are taken as they are.
    const std::size_t kept = c.stars.size();
    const auto first_band = std::find_if(starts.begin(), starts.end(), [](std::uint32_t s) { return s != 0; });
    if (first_band == starts.end() || *first_band == kept) {
        c.grouped.swap(c.stars);
        c.stars.clear();
        return;
    }
    c.next.assign(starts.begin(), starts.end() - 1);
    c.grouped.resize(kept);
    if (c.placed.empty()) {
        for (std::size_t i = 0; i < kept; ++i) c.grouped[c.next[c.bands[i]]++] = c.stars[i];
        return;
    }
    // The stars numbered by place are followed to their new places.
    std::size_t p = 0;
    for (std::size_t i = 0; i < kept; ++i) {
        const std::uint32_t to = c.next[c.bands[i]]++;
        c.grouped[to] = c.stars[i];
        if (p < c.placed.size() && c.placed[p] == i) c.placed[p++] = to;
    }
}

void scan::merge(chunk& c) {
    if (text_ended_) return;
    const std::int64_t first_line = lines_;
    lines_ += c.lines;
    if (lines_ > std::numeric_limits<std::int32_t>::max()) fail(too_large_error());
    if (c.file != merged_file_) {
        merged_file_ = c.file;
        lines_of_file_ = 0;
        counted_of_file_ = 0;
    }
    const std::int64_t first_line_of_file = lines_of_file_;
    lines_of_file_ += c.lines;
    const std::int64_t counted_before = counted_of_file_;
    counted_of_file_ += c.counted;
    if (!after_fault_) {
        // A number by place counts the records before the chunk.
        if (reader_->numbers_by_place() && first_line > 0)
            for (star_record& r : c.grouped) add_to_number(r, static_cast<std::uint64_t>(first_line));
        else if (first_line > 0)
            for (const std::uint32_t i : c.placed) add_to_number(c.grouped[i], static_cast<std::uint64_t>(first_line));
        // A number within the file counts the file's records before it.
        if (reader_->numbers_within_file() && counted_before > 0)
            for (star_record& r : c.grouped) add_to_number(r, static_cast<std::uint64_t>(counted_before));
        const auto base = static_cast<std::uint32_t>(out_.stars.size() + staged_.size());
        if (!c.grouped.empty()) take_records(c);
        for (every_pass_event e : c.events) {
            e.before += base;
            out_.events.push_back(e);
        }
        for (auto [index, fault] : c.encode_faults) out_.encode_faults.emplace_back(index + base, fault);
        out_.bands.append(c.bands.data(), c.bands.size());
        out_.rejected_lines += static_cast<std::int64_t>(c.rejects.size());
        noted_ += c.noted;
        if (rejects_ != nullptr) {
            const std::string_view file = names_in_reports_ ? std::string_view(input_.files[c.file].name) : "";
            for (const chunk::reject& r : c.rejects) {
                const std::string_view text = std::string_view(c.texts).substr(r.text_at, r.text_size);
                const std::int64_t number = first_line_of_file + r.line + 1;
                if (c.format->record_size() != 0) {
                    rejects_->reject(file, number, r.field, c.format->rejected_text(text));
                } else {
                    rejects_->reject(file, number, r.field, text);
                }
            }
        }
        after_fault_ = c.ended_by_fault;
    }
    text_ended_ = c.ended_by_nul;
}

// A chunk's records become a piece of their own when they are many; a few
// wait, in line order, with those of the next chunks until together they
// are, and are then grouped by band as one piece. Each piece costs a start
// for every band, and a pass a span for each of its bands that holds stars:
// a piece for every chunk of a catalogue whose rows are nearly all dropped
// (a magnitude limit over Gaia's files) would make memory grow with the
// rows read, not with the stars kept.
void scan::take_records(const chunk& c) {
    const std::size_t bands = out_.band_count;
    const std::size_t enough = 4 * (bands + 1);
    if (staged_.empty() && c.grouped.size() >= enough) {
        out_.pieces.push_back({out_.stars.size(), out_.events.size()});
        out_.band_starts.append(c.band_starts.data(), c.band_starts.size());
        out_.stars.append(c.grouped.data(), c.grouped.size());
        return;
    }
    if (staged_.empty()) staged_first_event_ = out_.events.size();
    // Back to line order: each band's records lie in line order from its
    // start.
    next_.assign(c.band_starts.begin(), c.band_starts.end() - 1);
    const std::size_t at = staged_.size();
    staged_.resize(at + c.grouped.size());
    staged_bands_.insert(staged_bands_.end(), c.bands.begin(), c.bands.end());
    for (std::size_t i = 0; i < c.bands.size(); ++i) staged_[at + i] = c.grouped[next_[c.bands[i]]++];
    if (staged_.size() >= enough) put_staged();
}

// The records waiting, grouped by band as one piece.
void scan::put_staged() {
    if (staged_.empty()) return;
    count_band_starts(staged_bands_, out_.band_count, staged_starts_);
    grouped_.resize(staged_.size());
    next_.assign(staged_starts_.begin(), staged_starts_.end() - 1);
    for (std::size_t i = 0; i < staged_.size(); ++i) grouped_[next_[staged_bands_[i]]++] = staged_[i];
    out_.pieces.push_back({out_.stars.size(), staged_first_event_});
    out_.band_starts.append(staged_starts_.data(), staged_starts_.size());
    out_.stars.append(grouped_.data(), grouped_.size());
    staged_.clear();
    staged_bands_.clear();
}

void scan::merge_in_order() {
    for (;;) {
        // Past the files read to their end.
        while (merge_file_ < chunks_in_file_.size() && chunks_in_file_[merge_file_] >= 0 &&
               merge_chunk_ >= chunks_in_file_[merge_file_]) {
            ++merge_file_;
            merge_chunk_ = 0;
        }
        const std::int64_t next = order_of(merge_file_, merge_chunk_);
        const auto c = std::find_if(chunks_.begin(), chunks_.end(), [&](const std::unique_ptr<chunk>& k) {
            return k->in_use && k->converted && k->order == next;
        });
        if (c == chunks_.end()) return;
        merge(**c);
        (*c)->in_use = false;
        --chunks_in_use_;
        ++merge_chunk_;
    }
}

// On the thread that called the scan: window operations are made there.
void scan::report_progress() {
    if (!progress_.report || total_bytes_ == 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - started_ < progress_.delay) return;
    const std::uint64_t read = std::min(bytes_read_.load(std::memory_order_relaxed), total_bytes_);
    const int percent = static_cast<int>(read * 100 / total_bytes_);
    // Once a figure is shown, a new one at most ten times a second.
    if (percent == last_percent_ || (last_percent_ >= 0 && now - last_report_ < std::chrono::milliseconds(100))) return;
    last_percent_ = percent;
    last_report_ = now;
    progress_.report(percent);
}

void scan::read_ahead(open_file& f) {
    for (;;) {
        chunk* c = nullptr;
        try {
            c = take_next(&f);
        } catch (const std::bad_alloc&) {
            std::lock_guard lock(mutex_);
            fail(out_of_memory_error());
        }
        std::lock_guard lock(mutex_);
        if (c != nullptr) ready_.push_back(c);
        changed_.notify_all();
        if (c == nullptr) return;
    }
}

// On every thread that converts, the caller's and the helpers'.
void scan::work(bool reporting) {
    use_extended_precision();
    std::vector<star_record> converted;
    for (;;) {
        chunk* c = nullptr;
        try {
            c = take_next();
            if (c == nullptr) return;
            // The records are made in this thread's own vector and left in
            // the chunk only as grouped: a chunk keeps one vector of
            // records, not two, and fewer fresh pages are touched.
            c->stars.swap(converted);
            convert(*c);
            converted.swap(c->stars);
        } catch (const std::bad_alloc&) {
            std::lock_guard lock(mutex_);
            fail(out_of_memory_error());
        }
        {
            std::lock_guard lock(mutex_);
            if (c == nullptr) {
                changed_.notify_all();
                return;
            }
            // Its text is no longer needed: the buffer is read into again.
            buffers_[c->buffer_index].in_use = false;
            c->buffer = nullptr;
            c->converted = true;
            if (c->ended_by_nul) first_nul_ = std::min(first_nul_, c->order);
            if (c->ended_by_fault) first_fault_ = std::min(first_fault_, c->order);
            try {
                merge_in_order();
            } catch (const std::bad_alloc&) {
                fail(out_of_memory_error());
            }
            changed_.notify_all();
        }
        if (reporting) report_progress();
    }
}

}  // namespace

scan_result scan_catalogue(const catalogue_input& input, const reading_options& options, double epoch,
                           const band_groups& bands, const scan_setting& setting, reject_sink* rejects,
                           const scan_progress& progress, scanned_catalogue& out) {
    try {
        return scan(input, options, epoch, bands, setting, rejects, progress, out).run();
    } catch (const std::bad_alloc&) {
        scan_result result;
        result.error = out_of_memory_error();
        return result;
    }
}

}  // namespace tavirconv
