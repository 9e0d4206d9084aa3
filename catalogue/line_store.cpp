#include "catalogue/line_store.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <list>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "run/window_operations.h"

namespace tavirconv {

namespace {

// Reads the whole of an open file. Regular files are read into a block of
// their own size; pipes and other streams in chunks joined at the end, so
// that memory never needs more than twice the content.
int read_all(int fd, std::string& out) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;

    std::list<std::string> chunks;
    std::size_t total = 0;
    std::size_t chunk_size = S_ISREG(st.st_mode) && st.st_size > 0
                                 ? static_cast<std::size_t>(st.st_size) + 1
                                 : std::size_t{1} << 20;
    for (;;) {
        std::string chunk;
        chunk.resize(chunk_size);
        std::size_t filled = 0;
        while (filled < chunk.size()) {
            ssize_t n = ::read(fd, chunk.data() + filled, chunk.size() - filled);
            if (n < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            if (n == 0) break;
            filled += static_cast<std::size_t>(n);
        }
        chunk.resize(filled);
        total += filled;
        const bool at_end = filled < chunk_size;
        if (filled > 0) chunks.push_back(std::move(chunk));
        if (at_end) break;
        chunk_size = std::size_t{1} << 20;
    }

    if (chunks.size() == 1) {
        out = std::move(chunks.front());
        return 0;
    }
    out.clear();
    out.reserve(total);
    while (!chunks.empty()) {
        out += chunks.front();
        chunks.pop_front();
    }
    return 0;
}

}  // namespace

void line_store::clear() {
    text_.clear();
    text_.shrink_to_fit();
    starts_.clear();
    starts_.shrink_to_fit();
    count_ = 0;
}

void line_store::assign(std::string bytes) {
    clear();
    // A NUL byte ends the text.
    std::size_t nul = bytes.find('\0');
    if (nul != std::string::npos) {
        bytes.resize(nul);
        bytes.shrink_to_fit();
    }
    text_ = std::move(bytes);

    // A line ends at CR, LF or CR LF; a break at the very end adds no line.
    std::int64_t count = 0;
    const char* p = text_.data();
    const char* end = p + text_.size();
    while (p < end) {
        ++count;
        const char* brk = p;
        while (brk < end && *brk != '\n' && *brk != '\r') ++brk;
        if (brk == end) break;
        p = brk + ((*brk == '\r' && brk + 1 < end && brk[1] == '\n') ? 2 : 1);
    }
    if (count > std::numeric_limits<std::int32_t>::max()) {
        clear();
        throw std::length_error("too many lines");
    }
    count_ = static_cast<std::int32_t>(count);
}

int line_store::load_file(const std::string& file_name) {
    clear();
    int fd = ::open(file_name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    std::string bytes;
    int error = 0;
    try {
        error = read_all(fd, bytes);
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
    }
    ::close(fd);
    if (error != 0) return error;
    try {
        assign(std::move(bytes));
    } catch (const std::exception&) {
        clear();
        return ENOMEM;
    }
    return 0;
}

std::string_view line_store::next_line(std::size_t& pos) const {
    const char* begin = text_.data() + pos;
    const std::size_t rest = text_.size() - pos;
    const void* lf = std::memchr(begin, '\n', rest);
    const void* cr = std::memchr(begin, '\r', lf ? static_cast<const char*>(lf) - begin : rest);
    const char* brk = static_cast<const char*>(cr ? cr : lf);
    if (brk == nullptr) {
        pos = text_.size();
        return {begin, rest};
    }
    std::size_t length = static_cast<std::size_t>(brk - begin);
    pos += length + 1;
    if (*brk == '\r' && pos < text_.size() && text_[pos] == '\n') ++pos;
    return {begin, length};
}

void line_store::index_lines() const {
    starts_.reserve(static_cast<std::size_t>(count_) + 1);
    std::size_t pos = 0;
    for (std::int32_t i = 0; i < count_; ++i) {
        starts_.push_back(pos);
        next_line(pos);
    }
}

std::string_view line_store::line(std::int32_t i) const {
    if (starts_.empty() && count_ > 0) index_lines();
    std::size_t pos = starts_[static_cast<std::size_t>(i)];
    return next_line(pos);
}

bool load_catalogue(const std::string& file_name, line_store& store, window_operations& ops) {
    if (store.load_file(file_name) == 0) return true;
    ops.beep();
    ops.set_caption("Error reading file: " + file_name);
    return false;
}

}  // namespace tavirconv
