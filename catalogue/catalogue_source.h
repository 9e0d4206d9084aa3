// A catalogue's bytes as they are read: from a named file or from standard
// input, inflated on the way when they are gzip-compressed, including several
// members one after another, as concatenated .gz files are.
//
// Whether a file is compressed is the formats' to decide (catalogue_formats.h):
// a text file by a gzip member's header at its start, a binary one by its
// name alone, since its first record may start with any bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "system/file.h"

namespace tavirconv {

// The fixed part of a gzip member's header: magic, method, flags, time,
// extra flags and system.
inline constexpr std::size_t gzip_header_size = 10;

// Whether the bytes start a gzip member (RFC 1952): the two magic bytes, the
// method deflate (8) and none of the reserved flag bits.
bool is_gzip_header(const unsigned char* bytes, std::size_t size);

class catalogue_source {
public:
    catalogue_source();
    ~catalogue_source();
    catalogue_source(const catalogue_source&) = delete;
    catalogue_source& operator=(const catalogue_source&) = delete;

    enum class compression {
        by_header,  // inflated when it starts with a gzip member's header
        none,
        gzip,  // inflated: a file that is not gzip is corrupt
    };

    // Opens the named file (used unchanged, relative to the current
    // directory), or standard input when `from_standard_input` is set.
    // Returns 0 or the system's error number.
    int open(const std::string& name, bool from_standard_input, compression how = compression::by_header);

    // Fills `data` with the next bytes of the text, up to `size`; fewer only
    // at its end, and 0 after it. A failed read, or a compressed stream that
    // is corrupt or cut short, gives an error.
    file_transfer fill(char* data, std::size_t size);

    // How many bytes of the file itself (compressed ones, for a compressed
    // catalogue) have been read so far: how far the reading has come.
    std::uint64_t bytes_read() const { return bytes_read_; }

    // Whether the text is inflated as it is read; known once fill() ran.
    bool compressed() const { return inflater_ != nullptr; }

private:
    struct inflater;

    file_transfer fill_plain(char* data, std::size_t size);
    file_transfer fill_inflated(char* data, std::size_t size);

    file file_;
    bool started_ = false;
    compression compression_ = compression::by_header;
    // The first bytes, read to tell a compressed catalogue, and not yet
    // delivered.
    unsigned char head_[gzip_header_size] = {};
    std::size_t head_size_ = 0;
    std::unique_ptr<inflater> inflater_;
    std::uint64_t bytes_read_ = 0;
};

}  // namespace tavirconv
