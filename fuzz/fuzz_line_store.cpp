// Bytes to lines, whole and as a stream.
//
// Input: a flags byte (bit 0: store the text gzip-compressed), two bytes
// for the chunk capacity (16 + n % 2048), one for the kept prefix of long
// lines (1 + b % (capacity / 2 - 1)), then the text.
//
// The lines must join back into the bytes before the first NUL, each break
// being CR LF, CR or LF as the bytes have it; no line holds a break, the
// only line that may go without one is the last, and a break at the very end
// adds no line. Loading the text from a file gives the same lines, and so
// does reading it in chunks of whole lines, but that a line too long for a
// chunk comes as its first `prefix` bytes.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_source.h"
#include "catalogue/line_chunker.h"
#include "catalogue/line_store.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "gzip_text.h"

using namespace tavirconv;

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::input_reader in(data, size);
    bool compressed = in.byte() & 1;
    const std::size_t capacity = 16 + in.u16() % 2048;
    const std::size_t prefix = 1 + in.byte() % (capacity / 2 - 1);
    const std::string bytes(in.rest());
    // A file that starts like gzip is read as gzip: such a text is stored
    // compressed, to come back as itself.
    if (bytes.starts_with("\x1f\x8b")) compressed = true;
    const std::string_view text = std::string_view(bytes).substr(0, bytes.find('\0'));

    line_store store;
    store.assign(bytes);
    std::vector<std::string_view> lines;
    for (std::int32_t i = 0; i < store.count(); ++i) lines.push_back(store.line(i));
    check_lines_join_into(text, lines);

    // The same bytes through a file, compressed or not.
    const int fd = ::memfd_create("catalogue", MFD_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    const std::string stored = compressed ? testing::gzip_text(bytes, 1) : bytes;
    FUZZ_CHECK(!compressed || !stored.empty());
    FUZZ_CHECK(::write(fd, stored.data(), stored.size()) == static_cast<ssize_t>(stored.size()));
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    line_store loaded;
    FUZZ_CHECK(loaded.load_file(name) == 0);
    FUZZ_CHECK(loaded.count() == store.count());
    for (std::int32_t i = 0; i < store.count(); ++i) FUZZ_CHECK(loaded.line(i) == lines[static_cast<std::size_t>(i)]);

    // And in chunks, which end after a line break that surely ends its line.
    catalogue_source source;
    FUZZ_CHECK(source.open(name, false) == 0);
    line_chunker chunker(source, capacity, prefix);
    std::vector<char> buffer(capacity);
    std::size_t next = 0;
    bool ended = false;
    for (;;) {
        int error = 0;
        const std::size_t got = chunker.next(buffer.data(), error);
        FUZZ_CHECK(error == 0 && got <= capacity);
        if (got == 0) break;
        // After a NUL the text is over: later chunks are read, not split.
        if (ended) continue;
        line_splitter chunk(buffer.data(), buffer.data() + got);
        while (!chunk.done()) {
            const std::string_view l = chunk.next();
            FUZZ_CHECK(next < lines.size());
            const std::string_view whole = lines[next++];
            FUZZ_CHECK(l == whole || (whole.size() + 2 >= capacity && l == whole.substr(0, prefix)));
        }
        ended = chunk.ended_by_nul();
    }
    FUZZ_CHECK(next == lines.size());
    ::close(fd);
    return 0;
}
