// The Tycho-2 catalogue's records: the main catalogue (tyc2.dat, in 20 parts
// at the data centre) and its two supplements (suppl_1.dat, suppl_2.dat).
// Text lines of fixed columns, the fields separated by "|".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "catalogue/star_reader.h"

namespace tavirconv {

enum class tycho2_kind { main, supplement };

inline constexpr std::size_t tycho2_main_length = 206;
// The supplements' records are 122 bytes. Supplement 2 holds no Hipparcos
// stars, and some copies of it end its records after the last separator,
// before the empty Hipparcos field: 115 bytes.
inline constexpr std::size_t tycho2_supplement_length = 122;
inline constexpr std::size_t tycho2_supplement_shortest = 115;

// What kind of record the line is by its length and separators, if either.
std::optional<tycho2_kind> tycho2_kind_of(std::string_view line);

// Reads one record, a main or a supplement record by its length. `number`
// is its catalogue number, the record's running number. The position is
// carried from the record's epoch (J2000.0 main, J1991.25 supplements) to
// `epoch`. A record of neither length or without its separators, or with a
// field that does not convert, is rejected (magnitude_tenths 999 and
// failed_field naming why).
star_line_reading read_tycho2_record(std::string_view line, std::int32_t number, double epoch);

// The same reading, every field through the general conversion and every
// magnitude rounded from its extended product: what read_tycho2_record must
// equal, kept apart so that tests can compare them.
star_line_reading read_tycho2_record_general(std::string_view line, std::int32_t number, double epoch);

}  // namespace tavirconv
