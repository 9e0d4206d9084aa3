// A catalogue's lines, all held in memory.
//
// The conversion itself reads a catalogue as a stream (run/catalogue_scan.h);
// the store serves the plain reader-driven pass, which examines the lines by
// index, band after band.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/line_splitter.h"

namespace tavirconv {

class line_store {
public:
    // Replaces the content with the lines of the named file (or of standard
    // input), inflated when it is gzip-compressed. On failure the store is
    // left empty and the system's error number is returned; 0 on success.
    int load_file(const std::string& file_name, bool from_standard_input = false);
    // Replaces the content with the lines of these bytes.
    void assign(std::string_view bytes);
    void clear();

    std::int32_t count() const { return static_cast<std::int32_t>(starts_.empty() ? 0 : starts_.size() - 1); }
    // Line i, 0 <= i < count(), without its break.
    std::string_view line(std::int32_t i) const {
        const std::size_t start = starts_[static_cast<std::size_t>(i)];
        std::size_t end = starts_[static_cast<std::size_t>(i) + 1];
        // The next line starts after this one's break: LF, CR or CR LF.
        if (end > start && text_[end - 1] == '\n') --end;
        if (end > start && text_[end - 1] == '\r') --end;
        return {text_.data() + start, end - start};
    }

private:
    // Takes the text, cut at its first NUL, and finds its lines. Throws
    // std::length_error when they are more than a line number can count.
    void take(std::string text);

    std::string text_;
    // Where each line starts, and after the last, the end of the text.
    std::vector<std::size_t> starts_;
};

// Loads the catalogue into the store. On failure the store is empty, the
// system beeps and the caption reads "Error reading file: " and the name.
class window_operations;
bool load_catalogue(const std::string& file_name, line_store& store, window_operations& ops,
                    bool from_standard_input = false);

// What a front end shows for a catalogue that cannot be read: a beep, and
// "Error reading file: " and the name in the caption.
void report_unreadable_catalogue(const std::string& file_name, window_operations& ops);

}  // namespace tavirconv
