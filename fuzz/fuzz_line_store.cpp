// Bytes to lines. The lines must join back into the bytes before the first
// NUL, each break being CR LF, CR or LF as the bytes have it; no line holds a
// break, the only line that may go without one is the last, and a break at
// the very end adds no line. Loading the same bytes from a file gives the
// same lines.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/line_store.h"
#include "fuzz_check.h"

using tavirconv::line_store;

namespace {

// The text must be the lines, each followed by one break, and the last
// possibly by none.
void check_lines_join_into(std::string_view text, const std::vector<std::string_view>& lines) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view l = lines[i];
        FUZZ_CHECK(l.find_first_of("\r\n") == std::string_view::npos);
        FUZZ_CHECK(text.substr(pos, l.size()) == l);
        pos += l.size();
        if (pos == text.size()) {
            // A line without a break ends the text; it cannot be empty, as
            // a break at the very end adds no line.
            FUZZ_CHECK(i + 1 == lines.size() && !l.empty());
            break;
        }
        FUZZ_CHECK(text[pos] == '\r' || text[pos] == '\n');
        pos += text.compare(pos, 2, "\r\n") == 0 ? 2 : 1;
    }
    FUZZ_CHECK(pos == text.size());
    // An empty text has no line; otherwise the lines cover it all.
    FUZZ_CHECK(text.empty() == lines.empty());
}

std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> lines;
    for (tavirconv::line_splitter l(text.data(), text.data() + text.size()); !l.done();) lines.push_back(l.next());
    return lines;
}

std::vector<std::string_view> lines_of(const line_store& store) {
    std::vector<std::string_view> lines = split(store.text_from_line(0));
    FUZZ_CHECK(static_cast<std::int32_t>(lines.size()) == store.count());
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string_view text = std::string_view(bytes).substr(0, bytes.find('\0'));

    line_store store;
    store.assign(bytes);
    const std::vector<std::string_view> lines = lines_of(store);
    check_lines_join_into(text, lines);

    // Random access gives the same lines, and the text from any line on
    // splits into the lines from there on.
    const std::int32_t count = store.count();
    for (std::int32_t i = count; i-- > 0;) FUZZ_CHECK(store.line(i) == lines[static_cast<std::size_t>(i)]);
    const std::int32_t first = size > 0 ? data[0] % (count + 2) : 0;
    const std::vector<std::string_view> tail = split(store.text_from_line(first));
    FUZZ_CHECK(static_cast<std::int32_t>(tail.size()) == std::max(count - first, 0));
    for (std::size_t i = 0; i < tail.size(); ++i) FUZZ_CHECK(tail[i] == lines[static_cast<std::size_t>(first) + i]);

    // The same bytes through a file.
    const int fd = ::memfd_create("catalogue", MFD_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
    line_store loaded;
    FUZZ_CHECK(loaded.load_file("/proc/self/fd/" + std::to_string(fd)) == 0);
    ::close(fd);
    FUZZ_CHECK(loaded.count() == count);
    FUZZ_CHECK(lines_of(loaded) == lines);
    return 0;
}
