#include "catalogue/line_store.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "run/window_operations.h"

namespace tavirconv {

namespace {

struct block {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
};

// Fills the block from the file; returns the count of bytes read, or -1
// with errno set.
ssize_t read_into(int fd, char* data, std::size_t capacity) {
    std::size_t filled = 0;
    while (filled < capacity) {
        ssize_t n = ::read(fd, data + filled, capacity - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(filled);
}

// Reads the whole of an open file. A regular file is read into a block of
// its own size; a pipe or any other stream in chunks joined at the end, so
// that memory never needs more than twice the content.
int read_all(int fd, block& out) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;

    std::vector<block> chunks;
    std::size_t total = 0;
    std::size_t chunk_size = S_ISREG(st.st_mode) && st.st_size > 0
                                 ? static_cast<std::size_t>(st.st_size) + 1
                                 : std::size_t{1} << 20;
    for (;;) {
        block chunk{std::unique_ptr<char[]>(new char[chunk_size]), 0};
        ssize_t n = read_into(fd, chunk.data.get(), chunk_size);
        if (n < 0) return errno;
        chunk.size = static_cast<std::size_t>(n);
        total += chunk.size;
        const bool at_end = chunk.size < chunk_size;
        if (chunk.size > 0) chunks.push_back(std::move(chunk));
        if (at_end) break;
        chunk_size = std::size_t{1} << 20;
    }

    if (chunks.size() == 1) {
        out = std::move(chunks.front());
        return 0;
    }
    out.data.reset(new char[total > 0 ? total : 1]);
    out.size = 0;
    for (block& c : chunks) {
        std::memcpy(out.data.get() + out.size, c.data.get(), c.size);
        out.size += c.size;
        c.data.reset();
    }
    return 0;
}

}  // namespace

void line_store::clear() {
    data_.reset();
    size_ = 0;
    count_ = 0;
    starts_.clear();
    starts_.shrink_to_fit();
}

void line_store::take(std::unique_ptr<char[]> data, std::size_t size) {
    clear();
    // A NUL byte ends the text.
    if (const void* nul = std::memchr(data.get(), '\0', size))
        size = static_cast<std::size_t>(static_cast<const char*>(nul) - data.get());
    // Line numbers are 32-bit: a text that could hold more lines is counted
    // now, and refused when it does.
    if (size >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        std::int64_t count = 0;
        for (line_splitter lines(data.get(), data.get() + size); !lines.done(); lines.next()) ++count;
        if (count > std::numeric_limits<std::int32_t>::max()) throw std::length_error("too many lines");
    }
    data_ = std::move(data);
    size_ = size;
    count_ = -1;
}

std::int32_t line_store::count() const {
    if (count_ < 0) {
        count_ = 0;
        for (line_splitter lines(data_.get(), data_.get() + size_); !lines.done(); lines.next()) ++count_;
    }
    return count_;
}

void line_store::assign(std::string_view bytes) {
    std::unique_ptr<char[]> data(new char[bytes.size() > 0 ? bytes.size() : 1]);
    std::memcpy(data.get(), bytes.data(), bytes.size());
    take(std::move(data), bytes.size());
}

int line_store::load_file(const std::string& file_name) {
    clear();
    int fd;
    do fd = ::open(file_name.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    block content;
    int error = 0;
    try {
        error = read_all(fd, content);
        if (error == 0) take(std::move(content.data), content.size);
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
    } catch (const std::length_error&) {
        error = EFBIG;
    }
    ::close(fd);
    if (error != 0) clear();
    return error;
}

std::string_view line_store::line(std::int32_t i) const {
    const char* begin = data_.get();
    if (starts_.empty() && count() > 0) {
        starts_.reserve(static_cast<std::size_t>(count_) + 1);
        for (line_splitter lines(begin, begin + size_); !lines.done(); lines.next())
            starts_.push_back(static_cast<std::size_t>(lines.position() - begin));
        starts_.push_back(size_);
    }
    // The line runs up to the next line's start, less its break: LF, CR or
    // CR LF, since no line holds either character.
    const std::size_t start = starts_[static_cast<std::size_t>(i)];
    std::size_t end = starts_[static_cast<std::size_t>(i) + 1];
    if (end > start && begin[end - 1] == '\n') --end;
    if (end > start && begin[end - 1] == '\r') --end;
    return {begin + start, end - start};
}

std::string_view line_store::text_from_line(std::int32_t first) const {
    const char* begin = data_.get();
    line_splitter lines(begin, begin + size_);
    for (std::int32_t i = 0; i < first && !lines.done(); ++i) lines.next();
    return {lines.position(), static_cast<std::size_t>(begin + size_ - lines.position())};
}

bool load_catalogue(const std::string& file_name, line_store& store, window_operations& ops) {
    if (store.load_file(file_name) == 0) return true;
    ops.beep();
    ops.set_caption("Error reading file: " + file_name);
    return false;
}

}  // namespace tavirconv
