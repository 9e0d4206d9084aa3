// The catalogue's lines, held in memory for a run.
//
// The file's bytes are kept as one block, cut at the first NUL; lines are
// found in it as they are read, so a catalogue costs little more than its
// own size whatever the number or length of its lines.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavirconv {

// Walks the lines of a block of text. A line ends at CR, at LF or at the
// pair CR LF; a break at the very end of the block adds no line.
class line_splitter {
public:
    line_splitter(const char* begin, const char* end)
        : pos_(begin), end_(end), next_cr_(find(begin, '\r')), next_lf_(find(begin, '\n')) {}

    bool done() const { return pos_ >= end_; }
    const char* position() const { return pos_; }

    std::string_view next() {
        const char* brk = std::min(next_cr_, next_lf_);
        std::string_view line(pos_, static_cast<std::size_t>(brk - pos_));
        if (brk == end_) {
            pos_ = end_;
            return line;
        }
        pos_ = brk + 1;
        if (*brk == '\r' && pos_ < end_ && *pos_ == '\n') ++pos_;
        // Each search starts where the last one ended, so a long run of
        // lines without one kind of break is not searched again and again.
        if (next_cr_ < pos_) next_cr_ = find(pos_, '\r');
        if (next_lf_ < pos_) next_lf_ = find(pos_, '\n');
        return line;
    }

private:
    const char* find(const char* from, char c) const {
        const void* p = std::memchr(from, c, static_cast<std::size_t>(end_ - from));
        return p ? static_cast<const char*>(p) : end_;
    }

    const char* pos_;
    const char* end_;
    const char* next_cr_;
    const char* next_lf_;
};

class line_store {
public:
    // Replaces the content with the lines of the named file. On failure the
    // store is left empty and the system's error number is returned; 0 on
    // success. The name is used unchanged, relative to the current directory.
    int load_file(const std::string& file_name);
    // Replaces the content with the lines of these bytes.
    void assign(std::string_view bytes);
    void clear();

    std::int32_t count() const;
    // Line i, 0 <= i < count(), without its break.
    std::string_view line(std::int32_t i) const;

    // The text from line `first` on, as a range of bytes that starts at a
    // line; empty when there are no such lines.
    std::string_view text_from_line(std::int32_t first) const;

private:
    void take(std::unique_ptr<char[]> data, std::size_t size);

    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    // Counted when first asked for; -1 until then.
    mutable std::int32_t count_ = 0;
    // Start of every line, built only when line(i) is used.
    mutable std::vector<std::size_t> starts_;
};

// Loads the catalogue into the store. On failure the store is empty, the
// system beeps and the caption reads "Error reading file: " and the name.
class window_operations;
bool load_catalogue(const std::string& file_name, line_store& store, window_operations& ops);

}  // namespace tavirconv
