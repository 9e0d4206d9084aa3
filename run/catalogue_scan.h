// Reading a catalogue once, as a stream, and keeping only what its band
// passes need: the record of every star that some band takes, and the lines
// that act in every pass (a diagnostic, or an arithmetic error).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/arithmetic.h"
#include "catalogue/catalogue_input.h"
#include "catalogue/catalogue_layout.h"
#include "database/star_database.h"
#include "system/memory.h"

namespace tavirconv {

class band_groups;

// A line that acts in every pass, in line order: the diagnostic of an
// unknown spectral letter, or the arithmetic error that ends the run.
struct every_pass_event {
    // How many kept stars stand on earlier lines. A star on the event's own
    // line comes after the event.
    std::uint32_t before;
    char letter;
    bool letter_unknown;
    fp_fault fault;
    // The error comes after the spectral lookup (and its diagnostic).
    bool fault_after_class;
};

// Items that only grow, in blocks that never move, so that the store grows
// without copying and touches fresh memory a large page at a time. A store
// told to expect few items starts with a block of that size, in small
// pages; should it fill, it is copied once into a whole block.
template <class T>
class block_store {
public:
    std::size_t size() const { return size_; }
    const T& operator[](std::size_t i) const { return blocks_[i / block_size].template as<T>()[i % block_size]; }
    // About how many items will come; before the first.
    void expect(std::uint64_t items) {
        if (blocks_.empty()) first_block_ = static_cast<std::size_t>(std::clamp<std::uint64_t>(items, 1, block_size));
    }
    void append(const T* items, std::size_t count) {
        while (count > 0) {
            if (size_ == room_) grow();
            const std::size_t n = std::min(count, room_ - size_);
            std::memcpy(blocks_.back().template as<T>() + size_ % block_size, items, n * sizeof(T));
            items += n;
            count -= n;
            size_ += n;
        }
    }
    // Calls `visit(items, count)` for the pieces of [first, first + count)
    // that lie in one block each, in order.
    template <class Visit>
    void for_each_piece(std::size_t first, std::size_t count, Visit visit) const {
        while (count > 0) {
            const std::size_t offset = first % block_size;
            const std::size_t n = std::min(count, block_size - offset);
            visit(blocks_[first / block_size].template as<T>() + offset, n);
            first += n;
            count -= n;
        }
    }

private:
    static constexpr std::size_t block_size = large_buffer::large_page / sizeof(T);

    void grow() {
        if (!blocks_.empty() && room_ < block_size) {
            large_buffer whole(block_size * sizeof(T));
            std::memcpy(whole.data(), blocks_.front().data(), size_ * sizeof(T));
            blocks_.front() = std::move(whole);
            room_ = block_size;
            return;
        }
        const std::size_t items = blocks_.empty() ? first_block_ : block_size;
        blocks_.emplace_back(items * sizeof(T));
        room_ += items;
    }

    std::vector<large_buffer> blocks_;
    std::size_t size_ = 0;
    std::size_t room_ = 0;  // items the blocks hold
    std::size_t first_block_ = block_size;
};

// What one reading of a catalogue keeps for its band passes.
//
// The catalogue is read in chunks of lines, whose stars are kept in pieces:
// a chunk's own, or those of several chunks in a row that keep few. Each
// kept star has a place in line order, counted over the whole catalogue;
// the stars of one piece hold the places from its `first_star` on. Within a
// piece the records are grouped by band, each band's in line order, so that
// a pass reads every piece's share of its band as one run.
struct scanned_catalogue {
    struct piece {
        std::uint64_t first_star;
        // The events of earlier pieces come before this piece's stars.
        std::size_t first_event;
    };
    struct run {
        std::uint64_t first;  // in `stars`
        std::uint32_t count;
    };

    // The records, grouped by band within each piece.
    block_store<star_record> stars;
    // The band of each kept star, by its place in line order.
    block_store<std::uint8_t> bands;
    // Pieces that hold stars, in line order.
    std::vector<piece> pieces;
    std::size_t band_count = 0;
    // For each piece, where each band's records start, from its first star,
    // and then its number of stars: band_count + 1 numbers.
    block_store<std::uint32_t> band_starts;
    std::vector<every_pass_event> events;
    // Kept stars whose record cannot be made, by place in line order: the
    // error is raised in the pass of their band.
    std::vector<std::pair<std::uint32_t, fp_fault>> encode_faults;
    // Star lines (or records) that failed a conversion.
    std::int64_t rejected_lines = 0;

    // The records of `band` in piece `p`.
    run run_of(std::size_t p, std::size_t band) const {
        const std::size_t at = p * (band_count + 1) + band;
        return {pieces[p].first_star + band_starts[at], band_starts[at + 1] - band_starts[at]};
    }
    // The piece that holds the star at this place.
    std::size_t piece_of(std::uint64_t place) const {
        auto it = std::upper_bound(pieces.begin(), pieces.end(), place,
                                   [](std::uint64_t p, const piece& c) { return p < c.first_star; });
        return static_cast<std::size_t>(it - pieces.begin()) - 1;
    }
};

// Where the scan reports each rejected star line or record, in reading
// order.
class reject_sink {
public:
    virtual ~reject_sink() = default;
    // `file` names the file of the catalogue that holds it; it is empty when
    // the catalogue is one file in a fixed-column layout. `number` is its line
    // (or record, in a file of fixed-size records) within that file, from 1;
    // `field` is the first field that failed; `text` is the line as read, at
    // most its first 256 bytes, or a binary record as its format shows it.
    virtual void reject(std::string_view file, std::int64_t number, std::string_view field,
                        std::string_view text) = 0;
};

inline constexpr std::size_t rejected_text_limit = 256;

struct scan_setting {
    // Threads that read and convert; 0: one per core, at most four.
    unsigned threads = 0;
    // Bytes read at a time, per chunk of lines. Lines longer than this are
    // kept as their first 256 bytes.
    std::size_t chunk_bytes = std::size_t{512} << 10;
};

// How far a long reading has come, told on the thread that reads.
struct scan_progress {
    // Called with the percentage of the catalogue's bytes read, once the
    // reading has lasted `delay`, and then when the figure changes; never
    // when the catalogue's size is not known.
    std::function<void(int percent)> report;
    std::chrono::milliseconds delay{750};
};

struct scan_result {
    // 0, or the error number of a failed read: the catalogue then counts as
    // unreadable, whatever was kept. A file not in the format of the others
    // is such an error too.
    int error = 0;
    // The file that could not be read.
    std::string failed_name;
    // Why the catalogue could not be read, in words, where its format says
    // more than an error number can.
    std::string message;
    // The format the catalogue was read in; null for an empty catalogue
    // whose format was never told.
    const catalogue_format* format = nullptr;
    // What the format's closing summary says of the reading.
    std::vector<std::string> notes;
};

// Reads the catalogue's files, in order, as one catalogue, keeping the stars
// that one of `bands` takes. The format of the first file is the
// catalogue's; what it needs besides its files is loaded once that is known.
// A file whose format is not known yet is told by its first chunk.
scan_result scan_catalogue(const catalogue_input& input, const reading_options& options, double epoch,
                           const band_groups& bands, const scan_setting& setting, reject_sink* rejects,
                           const scan_progress& progress, scanned_catalogue& out);

}  // namespace tavirconv
