#include "database/database_reader.h"

#include <array>
#include <vector>

#include "catalogue/arithmetic.h"
#include "system/file.h"

namespace tavirconv {

namespace {

constexpr std::uint32_t full_turn_code = 16777215;

constexpr std::string_view sao_prefix = "SAO catalogue, equinox J2000, epoch=";
constexpr std::string_view ppm_prefix = "PPM catalogue, equinox J2000, epoch=";

std::uint32_t get24(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16;
}

std::size_t common_length(std::string_view a, std::string_view b) {
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return n;
}

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
    return true;
}

const char* kind_name(catalogue_kind kind) { return kind == catalogue_kind::sao ? "SAO" : "PPM"; }

std::string hex_byte(unsigned value) {
    constexpr char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[(value >> 4) & 0xF] + digits[value & 0xF];
}

}  // namespace

double stored_star::ra() const {
    // The last code is a whole turn, the same direction as 0.
    const std::uint32_t code = ra_code == full_turn_code ? 0 : ra_code;
    return static_cast<double>(code * two_pi / full_turn_code);
}

double stored_star::dec() const {
    return static_cast<double>(dec_code * half_pi / largest_declination_code);
}

stored_star decode_record(const std::uint8_t* record) {
    stored_star s;
    s.catalogue_number = get24(record);
    s.ra_code = get24(record + 3);
    const std::uint32_t dec = get24(record + 6);
    s.dec_code = static_cast<std::int32_t>(dec & 0x800000 ? dec | 0xFF000000u : dec);
    s.magnitude_byte = record[9];
    s.class_code = record[10];
    return s;
}

std::string spectral_type_text(std::uint8_t class_code) {
    // The inverse of the lookup tables: the letters O to P at 0x0 to 0xC,
    // '+' at 0xE and the blank at 0xF; 0xD belongs to no character.
    static constexpr char letters[] = "OBAFGKMRNSCWP?+ ";
    static constexpr char seconds[] = "0123456789ABCE+ ";
    return {letters[class_code >> 4], seconds[class_code & 0xF]};
}

header_reading read_header(std::string_view header) {
    header_reading h;
    if (header.starts_with(sao_prefix)) h.kind = catalogue_kind::sao;
    else if (header.starts_with(ppm_prefix)) h.kind = catalogue_kind::ppm;
    else {
        h.departs_at = std::max(common_length(header, sao_prefix), common_length(header, ppm_prefix));
        return h;
    }
    // An epoch text holds digits, blanks, signs, a point and an exponent,
    // never a comma, and the descriptor starts with one. Without a comma the
    // epoch text fills the header; a valid one never ends in a blank.
    const std::string_view rest = header.substr(sao_prefix.size());
    std::size_t end = rest.find(',');
    if (end == std::string_view::npos) {
        end = rest.size();
        while (end > 0 && rest[end - 1] == ' ') --end;
    }
    h.epoch_text = std::string(rest.substr(0, end));
    h.descriptor_fixed = build_header(*h.kind, h.epoch_text) == header;
    return h;
}

std::optional<catalogue_kind> kind_expected_for_name(std::string_view file_name) {
    const std::size_t slash = file_name.find_last_of("/\\");
    const std::string_view base = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
    for (catalogue_kind kind : {catalogue_kind::sao, catalogue_kind::ppm})
        if (same_ignoring_case(base, database_file_name(kind))) return kind;
    return std::nullopt;
}

std::string database_fault::description() const {
    switch (kind) {
    case database_fault_kind::shorter_than_header:
        return "the file is " + std::to_string(detail) + " bytes long, shorter than the " +
               std::to_string(header_size) + "-byte header";
    case database_fault_kind::unknown_header:
        return "the header is neither the SAO nor the PPM catalogue's";
    case database_fault_kind::header_of_other_kind: {
        const auto found = static_cast<catalogue_kind>(detail);
        const auto expected = found == catalogue_kind::sao ? catalogue_kind::ppm : catalogue_kind::sao;
        return std::string("the header is the ") + kind_name(found) + " catalogue's, but TAVIR reads " +
               database_file_name(expected) + " as the " + kind_name(expected) + " catalogue";
    }
    case database_fault_kind::torn_record:
        return "record " + std::to_string(record) + " is torn: the file ends " +
               std::to_string(detail - offset) + " of its " + std::to_string(record_size) +
               " bytes after it starts";
    case database_fault_kind::magnitude_byte:
        return "record " + std::to_string(record) + " has the magnitude byte " +
               hex_byte(unreadable_magnitude_byte) + ", which no magnitude gives";
    case database_fault_kind::declination_code:
        return "record " + std::to_string(record) + " has the declination code -8388608, beyond " +
               "+-" + std::to_string(largest_declination_code);
    case database_fault_kind::spectral_letter:
        return "record " + std::to_string(record) + " has the spectral letter nibble " +
               hex_byte(unused_letter_nibble) + ", which no letter gives";
    }
    return {};
}

std::optional<database_fault> record_fault(const std::uint8_t* record, std::int64_t index) {
    const std::int64_t start = static_cast<std::int64_t>(header_size + record_size * index);
    // In the order of the fields, so that the first fault is the first byte.
    if (record[6] == 0x00 && record[7] == 0x00 && record[8] == 0x80)
        return database_fault{database_fault_kind::declination_code, start + 6, index, 0};
    if (record[9] == unreadable_magnitude_byte)
        return database_fault{database_fault_kind::magnitude_byte, start + 9, index, 0};
    if (record[10] >> 4 == unused_letter_nibble)
        return database_fault{database_fault_kind::spectral_letter, start + 10, index, 0};
    return std::nullopt;
}

bool scan_database(const std::string& file_name, const star_visitor& visit, database_scan& scan, int& error) {
    scan = database_scan{};
    file in = file::open_for_reading(file_name, error);
    if (!in.is_open()) return false;

    const auto note = [&scan](const database_fault& fault) {
        if (!scan.first_fault) scan.first_fault = fault;
    };

    // Read through one reused block (a whole number of records), so that a
    // file of millions of records costs no more memory than a small one.
    constexpr std::size_t block_records = 65536;
    std::vector<std::uint8_t> block(record_size * block_records);
    std::string header;
    std::size_t held = 0;  // record bytes in the block not yet decoded
    for (;;) {
        const file_transfer got = in.read(block.data() + held, block.size() - held);
        if (got.error != 0) {
            error = got.error;
            return false;
        }
        if (got.count == 0) break;
        scan.file_size += static_cast<std::int64_t>(got.count);
        std::size_t start = 0;
        held += got.count;
        if (header.size() < header_size) {
            const std::size_t take = std::min(header_size - header.size(), held);
            header.append(reinterpret_cast<const char*>(block.data()), take);
            start = take;
            if (header.size() == header_size) {
                scan.header = read_header(header);
                if (!scan.header->kind) {
                    note({database_fault_kind::unknown_header,
                          static_cast<std::int64_t>(scan.header->departs_at), -1, 0});
                } else if (const auto expected = kind_expected_for_name(file_name);
                           expected && *expected != *scan.header->kind) {
                    note({database_fault_kind::header_of_other_kind, 0, -1,
                          static_cast<std::int64_t>(*scan.header->kind)});
                }
            }
        }
        std::size_t at = start;
        for (; at + record_size <= held; at += record_size) {
            const std::uint8_t* record = block.data() + at;
            if (auto fault = record_fault(record, scan.records)) {
                ++scan.faulty_records;
                note(*fault);
            }
            if (visit) visit(scan.records, decode_record(record));
            ++scan.records;
        }
        // Keep a partial record at the front for the next read.
        std::copy(block.begin() + static_cast<std::ptrdiff_t>(at), block.begin() + static_cast<std::ptrdiff_t>(held),
                  block.begin());
        held -= at;
    }
    if (!scan.header) {
        note({database_fault_kind::shorter_than_header, scan.file_size, -1, scan.file_size});
    } else if (held > 0) {
        const std::int64_t start = static_cast<std::int64_t>(header_size + record_size * scan.records);
        note({database_fault_kind::torn_record, start, scan.records, scan.file_size});
    }
    error = in.close();
    return error == 0;
}

}  // namespace tavirconv
