// Taking settings off the front of a fuzz input.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace tavirconv::fuzzing {

class input_reader {
public:
    input_reader(const std::uint8_t* data, std::size_t size)
        : rest_(reinterpret_cast<const char*>(data), size) {}

    std::uint8_t byte() {
        if (rest_.empty()) return 0;
        const std::uint8_t b = static_cast<std::uint8_t>(rest_[0]);
        rest_.remove_prefix(1);
        return b;
    }
    std::uint16_t u16() { return static_cast<std::uint16_t>(byte() | byte() << 8); }
    std::uint64_t u64() {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= std::uint64_t{byte()} << (8 * i);
        return bits;
    }
    // Up to the first LF (which is taken off too), at most `limit` bytes.
    std::string_view text_line(std::size_t limit) {
        std::size_t end = rest_.substr(0, limit).find('\n');
        std::string_view t = rest_.substr(0, end == std::string_view::npos ? limit : end);
        rest_.remove_prefix(t.size() + (end != std::string_view::npos));
        return t;
    }
    std::string_view rest() const { return rest_; }

private:
    std::string_view rest_;
};

inline double as_double(std::uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The settings of one catalogue record's reading: a flags byte (bit 0: the
// epoch as a raw double), 8 bytes of epoch (else a year from 1000 to 7553),
// 4 bytes of record number.
struct record_settings {
    std::uint8_t flags;
    double epoch;
    std::int32_t number;
};

inline record_settings take_record_settings(input_reader& in) {
    record_settings s{};
    s.flags = in.byte();
    const std::uint64_t epoch_bits = in.u64();
    s.number = static_cast<std::int32_t>(in.u16() | std::uint32_t{in.u16()} << 16);
    s.epoch = s.flags & 1 ? as_double(epoch_bits) : 1000 + static_cast<std::uint16_t>(epoch_bits) / 10.0;
    return s;
}

// The rest of an input as a text that describes records (a ReadMe, a
// table's head) up to the first NUL, and the records after it.
struct described_records {
    std::string_view text;
    std::string_view records;
};

inline described_records take_described_records(const input_reader& in) {
    const std::string_view rest = in.rest();
    const std::size_t nul = rest.find('\0');
    return {rest.substr(0, nul), nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1)};
}

}  // namespace tavirconv::fuzzing
