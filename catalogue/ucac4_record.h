// The UCAC4 catalogue's records: 900 binary zone files (u4b/z001 to z900),
// each of 78-byte little-endian records, and the motions of its fastest
// stars in u4hpm.dat (u4i/).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_reader.h"

namespace tavirconv {

inline constexpr std::size_t ucac4_record_size = 78;

// Motions too large for a zone file's 16 bits, by the star's unique number.
class ucac4_fast_motions {
public:
    struct motion {
        std::uint32_t star;    // rnm, the unique star number
        std::int32_t pm_ra;    // on the sky (pmRA x cos Dec), 0.1 mas a year
        std::int32_t pm_dec;   // 0.1 mas a year
    };

    // Takes the text of u4hpm.dat: one star a line, "rnm zn rnz pmrc pmd"
    // and more, blank-separated; lines that do not start with a number (a
    // heading) are passed over. False when a star line is malformed.
    bool parse(std::string_view text);
    // The star's motion, or null when it is not listed.
    const motion* find(std::uint32_t star) const;
    std::size_t size() const { return motions_.size(); }

private:
    std::vector<motion> motions_;  // by star number
};

// Reads u4hpm.dat (plain or gzip-compressed). Returns 0 or the system's error
// number; a malformed file is corrupt data.
int load_ucac4_fast_motions(const std::string& name, ucac4_fast_motions& out);

// Decodes one record; `number` is its running number within its zone file,
// its catalogue number. `fast` may be null (no u4hpm.dat). The position is
// carried from J2000.0 to `epoch`. A record without any magnitude, or with a
// position outside the sky, is rejected. The reading is `noted` when the
// record marks its motion as one of the fastest and the table does not give
// it: the star stays at its J2000 position.
record_reading read_ucac4_record(const unsigned char* record, std::int32_t number, const ucac4_fast_motions* fast,
                                 double epoch);

// The rejected-record report's text of a record: its bytes in hexadecimal.
std::string ucac4_record_text(const unsigned char* bytes, std::size_t size);

// How a report names a zone file's last record when the file ends before it
// is whole.
extern const column_field ucac4_torn_record;

}  // namespace tavirconv
