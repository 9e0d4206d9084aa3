// The catalogue's lines, held in memory for a run.
//
// The file's bytes are kept as one block, cut at the first NUL; lines are
// found in it on demand, so a catalogue costs little more than its own size
// whatever the number or length of its lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavirconv {

class line_store {
public:
    // Replaces the content with the lines of the named file. On failure the
    // store is left empty and the system's error number is returned; 0 on
    // success. The name is used unchanged, relative to the current directory.
    int load_file(const std::string& file_name);
    // Replaces the content with the lines of these bytes.
    void assign(std::string bytes);
    void clear();

    std::int32_t count() const { return count_; }
    // Line i, 0 <= i < count(), without its break.
    std::string_view line(std::int32_t i) const;

    // Calls f(index, line) for every line from index `first` on, in order.
    template <class F>
    void for_each_line(std::int32_t first, F&& f) const {
        std::size_t pos = 0;
        for (std::int32_t i = 0; i < count_; ++i) {
            std::string_view l = next_line(pos);
            if (i >= first) f(i, l);
        }
    }

private:
    // The line that starts at pos; pos moves past it and its break.
    std::string_view next_line(std::size_t& pos) const;
    void index_lines() const;

    std::string text_;
    std::int32_t count_ = 0;
    // Start of every line, built only when line(i) is used.
    mutable std::vector<std::size_t> starts_;
};

// Loads the catalogue into the store. On failure the store is empty, the
// system beeps and the caption reads "Error reading file: " and the name.
class window_operations;
bool load_catalogue(const std::string& file_name, line_store& store, window_operations& ops);

}  // namespace tavirconv
