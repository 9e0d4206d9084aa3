// Reading a star database back: the header, the records decoded, and the
// checks that tell a whole file from a damaged one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/catalogue_star.h"
#include "database/star_database.h"

namespace tavirconv {

// The magnitude byte that no magnitude from -2.0 to 23.4 gives: as a signed
// byte it would be -2.1, as an unsigned one 23.5.
inline constexpr std::uint8_t unreadable_magnitude_byte = 0xEB;
// The spectral letter nibble that no character gives.
inline constexpr std::uint8_t unused_letter_nibble = 0xD;
// The largest declination code in either direction; the 24-bit field could
// hold -8388608, which no declination from -90 to +90 degrees gives.
inline constexpr std::int32_t largest_declination_code = 8388607;

// One star record, decoded.
struct stored_star {
    std::uint32_t catalogue_number = 0;  // the low 24 bits that the record keeps
    std::uint32_t ra_code = 0;           // 0 to 16777215; both ends stand for 0
    std::int32_t dec_code = 0;           // -8388608 to 8388607
    std::uint8_t magnitude_byte = 0;
    std::uint8_t class_code = 0;

    bool magnitude_readable() const { return magnitude_byte != unreadable_magnitude_byte; }
    // 0 to 234 for 0.0 to 23.4, -20 to -1 for -2.0 to -0.1 (bytes 236 to
    // 255). Only meaningful when the magnitude is readable.
    int magnitude_tenths() const { return magnitude_byte <= 234 ? magnitude_byte : magnitude_byte - 256; }
    // Right ascension in radians, 0 up to (not including) 2 pi.
    double ra() const;
    // Declination in radians, -pi/2 to +pi/2 (a little beyond for -8388608).
    double dec() const;
};

stored_star decode_record(const std::uint8_t* record);

// The spectral type's two characters as the catalogue gave them, '?' for a
// letter nibble that no character gives (0xD). A letter or a second
// character that was not recognised comes back as the blank it was stored as.
std::string spectral_type_text(std::uint8_t class_code);

// What the header says.
struct header_reading {
    std::optional<catalogue_kind> kind;  // none: neither catalogue's prefix
    std::string epoch_text;              // exactly as stored
    // The rest is the catalogue's fixed descriptor text, as the converter
    // writes it after that epoch text.
    bool descriptor_fixed = false;
    // For a header of neither kind: the first byte at which it leaves both
    // prefixes.
    std::size_t departs_at = 0;
};

// `header` is the file's first 111 bytes.
header_reading read_header(std::string_view header);

// The kind that TAVIR expects in a file of this name (sao_tavr.dat,
// ppm_tavr.dat, in any case and any folder), if any.
std::optional<catalogue_kind> kind_expected_for_name(std::string_view file_name);

enum class database_fault_kind {
    shorter_than_header,   // fewer than 111 bytes
    unknown_header,        // neither the SAO nor the PPM catalogue's prefix
    header_of_other_kind,  // sao_tavr.dat holding a PPM header, or the reverse
    torn_record,           // the size is not 111 + 11 x N
    magnitude_byte,        // 0xEB
    declination_code,      // beyond +-8388607
    spectral_letter,       // letter nibble 0xD
};

struct database_fault {
    database_fault_kind kind = database_fault_kind::torn_record;
    std::int64_t offset = 0;  // the byte where the fault lies
    std::int64_t record = -1; // the record's index, for a fault in a record
    // The file's size for the first and the torn-record faults; the kind of
    // header found for header_of_other_kind.
    std::int64_t detail = 0;

    // What is wrong, without the offset: "magnitude byte 0xEB, which no
    // magnitude gives".
    std::string description() const;
};

// The first fault of one whole record, if any, with its offset in the file.
std::optional<database_fault> record_fault(const std::uint8_t* record, std::int64_t index);

struct database_scan {
    std::int64_t file_size = 0;
    // Set when the file holds at least the header.
    std::optional<header_reading> header;
    // The whole records after the header.
    std::int64_t records = 0;
    // The fault nearest the start of the file, and how many records have one.
    std::optional<database_fault> first_fault;
    std::int64_t faulty_records = 0;
};

// Called for every whole record in file order, damaged ones included, so
// that they can be shown.
using star_visitor = std::function<void(std::int64_t index, const stored_star& star)>;

// Reads the file named through to its end and checks it. Returns false with
// the system's error number when it cannot be opened or read.
bool scan_database(const std::string& file_name, const star_visitor& visit, database_scan& scan, int& error);

}  // namespace tavirconv
