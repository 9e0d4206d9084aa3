#include "catalogue/line_store.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

#include "catalogue/catalogue_source.h"
#include "run/window_operations.h"

namespace tavirconv {

void line_store::clear() {
    text_.clear();
    text_.shrink_to_fit();
    starts_.clear();
    starts_.shrink_to_fit();
}

void line_store::take(std::string text) {
    clear();
    text_ = std::move(text);
    // A NUL byte ends the text.
    if (const std::size_t nul = text_.find('\0'); nul != std::string::npos) text_.resize(nul);
    const char* begin = text_.data();
    line_splitter lines(begin, begin + text_.size());
    for (; !lines.done(); lines.next()) {
        if (starts_.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
            clear();
            throw std::length_error("too many lines");
        }
        starts_.push_back(static_cast<std::size_t>(lines.position() - begin));
    }
    starts_.push_back(text_.size());
}

void line_store::assign(std::string_view bytes) { take(std::string(bytes)); }

int line_store::load_file(const std::string& file_name, bool from_standard_input) {
    clear();
    catalogue_source source;
    int error = source.open(file_name, from_standard_input);
    if (error != 0) return error;
    try {
        std::string text;
        for (std::size_t step = 4096;; step = std::min(text.size(), std::size_t{64} << 20)) {
            const std::size_t had = text.size();
            text.resize(had + step);
            const file_transfer t = source.fill(text.data() + had, step);
            text.resize(had + t.count);
            if (t.error != 0) return t.error;
            if (t.count < step) break;
        }
        take(std::move(text));
    } catch (const std::bad_alloc&) {
        error = out_of_memory_error();
    } catch (const std::length_error&) {
        error = too_large_error();
    }
    if (error != 0) clear();
    return error;
}

void report_unreadable_catalogue(const std::string& file_name, window_operations& ops) {
    ops.beep();
    ops.set_caption("Error reading file: " + file_name);
}

bool load_catalogue(const std::string& file_name, line_store& store, window_operations& ops,
                    bool from_standard_input) {
    if (store.load_file(file_name, from_standard_input) == 0) return true;
    report_unreadable_catalogue(file_name, ops);
    return false;
}

}  // namespace tavirconv
