// The texts of `tavirconv-cli inspect`: the report on a star database, and
// its records one per line, tab-separated.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "database/database_reader.h"
#include "inspect/database_summary.h"

namespace tavirconv {

// Right ascension as "hh mm ss.sss" and declination as "+dd mm ss.ss", each
// rounded from its code to the last digit shown; and both in degrees with six
// decimals. Exact from the codes, with no rounding on the way.
std::string format_ra_hms(std::uint32_t ra_code);
std::string format_ra_degrees(std::uint32_t ra_code);
std::string format_dec_dms(std::int32_t dec_code);
std::string format_dec_degrees(std::int32_t dec_code);
// "-1.4", "7.0"; "?" for the byte that no magnitude gives.
std::string format_magnitude_byte(const stored_star& star);

// How the records are ordered by brightness, from database_summary::band_order.
std::string describe_band_order(const std::vector<double>& steps);

// "fault at byte N: ..." for the first fault.
std::string describe_fault(const database_fault& fault);

// The column names of the records, tab-separated, ending in a line break.
std::string_view records_heading();
// One record as a line of the same columns.
void append_record_line(std::string& out, std::int64_t index, const stored_star& star);

// The whole report, ending in a line break.
std::string inspect_report(std::string_view file_name, const database_scan& scan, const database_summary& summary);

}  // namespace tavirconv
