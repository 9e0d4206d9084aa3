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

}  // namespace tavirconv::fuzzing
