// What a whole run's tests read back: the database's records as number,
// magnitude and class, and the rejected lines as a report gives them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "run/catalogue_scan.h"

namespace tavirconv::testing {

struct record_seen {
    std::uint32_t number;
    int magnitude_tenths;
    std::uint8_t class_code;
    bool operator==(const record_seen&) const = default;
};

inline std::vector<record_seen> records_of(const std::string& database) {
    std::vector<record_seen> seen;
    for (std::size_t at = 111; at + 11 <= database.size(); at += 11) {
        const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(database[at + i]); };
        seen.push_back({b(0) | b(1) << 8 | std::uint32_t{b(2)} << 16, static_cast<std::int8_t>(b(9)), b(10)});
    }
    return seen;
}

// Each rejected line as "FILE:NUMBER FIELD TEXT".
class collected_rejects final : public reject_sink {
public:
    std::vector<std::string> lines;
    void reject(std::string_view file, std::int64_t number, std::string_view field, std::string_view text) override {
        lines.push_back(std::string(file) + ":" + std::to_string(number) + " " + std::string(field) + " " +
                        std::string(text));
    }
};

}  // namespace tavirconv::testing
