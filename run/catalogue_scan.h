// Reading a catalogue once, as a stream, and keeping only what its band
// passes need: the record of every star that some band can take, and the
// lines that act in every pass (a diagnostic, or an arithmetic error).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/arithmetic.h"
#include "catalogue/catalogue_layout.h"
#include "database/star_database.h"
#include "system/memory.h"

namespace tavirconv {

class catalogue_source;

// Every band lies within these magnitudes, so only such stars are kept, and
// each of them fits the file's magnitude byte.
inline constexpr std::int32_t lowest_kept_tenths = -19;
inline constexpr std::int32_t highest_kept_tenths = 234;

// The magnitude of a kept star, from its record's magnitude byte.
inline std::int32_t kept_magnitude(const star_record& record) {
    const std::int32_t b = record[9];
    return b > highest_kept_tenths ? b - 256 : b;
}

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

// The kept stars' records, in line order, in blocks that never move, so that
// the store grows without copying.
class star_store {
public:
    std::size_t size() const { return size_; }
    const star_record& operator[](std::size_t i) const {
        return blocks_[i / block_size].as<star_record>()[i % block_size];
    }
    void append(const star_record* records, std::size_t count);

    // Calls `visit(index, record)` for every record, in order: a sweep over
    // the blocks, with no index arithmetic per record.
    template <class Visit>
    void for_each(Visit visit) const {
        std::size_t index = 0;
        for (const large_buffer& block : blocks_) {
            const star_record* const records = block.as<star_record>();
            const std::size_t n = std::min(block_size, size_ - index);
            for (std::size_t k = 0; k < n; ++k) visit(index + k, records[k]);
            index += n;
        }
    }

private:
    static constexpr std::size_t block_size = large_buffer::large_page / sizeof(star_record);
    std::vector<large_buffer> blocks_;
    std::size_t size_ = 0;
};

struct scanned_catalogue {
    star_store stars;
    std::vector<every_pass_event> events;
    // Kept stars whose record cannot be made, by index: the error is raised
    // in the pass of their band.
    std::vector<std::pair<std::uint32_t, fp_fault>> encode_faults;
    // Star lines that failed a conversion.
    std::int64_t rejected_lines = 0;
};

// Where the scan reports each rejected star line, in line order.
class reject_sink {
public:
    virtual ~reject_sink() = default;
    // `line_number` counts from 1; `field` is the first field that failed;
    // `text` is the line as read, at most its first 256 bytes.
    virtual void reject(std::int64_t line_number, std::string_view field, std::string_view text) = 0;
};

inline constexpr std::size_t rejected_text_limit = 256;

struct scan_setting {
    // Threads that read and convert; 0: one per core, at most four.
    unsigned threads = 0;
    // Bytes read at a time, per chunk of lines. Lines longer than this are
    // kept as their first 256 bytes.
    std::size_t chunk_bytes = std::size_t{512} << 10;
};

// Reads the whole catalogue from `source`, the first 44 lines unexamined.
// Returns 0, or the error number of a failed read (the catalogue then counts
// as unreadable, whatever was kept).
int scan_catalogue(catalogue_source& source, const catalogue_layout& layout, double epoch,
                   const scan_setting& setting, reject_sink* rejects, scanned_catalogue& out);

}  // namespace tavirconv
