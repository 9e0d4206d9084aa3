// Reading a catalogue as a stream: the source (plain or gzip), the cutting
// into chunks of whole lines, and the report of rejected lines.
#include <gtest/gtest.h>

#include <random>

#include "catalogue/catalogue_source.h"
#include "catalogue/line_chunker.h"
#include "catalogue/line_splitter.h"
#include "catalogue_lines.h"
#include "gzip_text.h"
#include "recording_front_end.h"
#include "run/band_schedule.h"
#include "run/catalogue_scan.h"
#include "run/conversion_run.h"
#include "run_fixture.h"

namespace tavirconv {
namespace {

using testing::star_fields;

std::string gzip(std::string_view text) {
    std::string compressed = testing::gzip_text(text);
    EXPECT_FALSE(compressed.empty());
    return compressed;
}

std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    for (line_splitter l(text.data(), text.data() + text.size()); !l.done();) lines.emplace_back(l.next());
    return lines;
}

class CatalogueStream : public testing::in_temp_folder {
protected:
    // All the text a source gives for a file, read in pieces of `piece`
    // bytes, and the error it ends with.
    static std::pair<std::string, int> read_source(const std::string& name, std::size_t piece = 1000) {
        catalogue_source source;
        const int error = source.open(name, false);
        if (error != 0) return {{}, error};
        std::string text, buffer(piece, '\0');
        for (;;) {
            const file_transfer t = source.fill(buffer.data(), piece);
            text.append(buffer, 0, t.count);
            if (t.error != 0) return {text, t.error};
            if (t.count < piece) return {text, 0};
        }
    }

    // The lines that come out of chunks of `capacity` bytes.
    static std::vector<std::string> chunked_lines(const std::string& name, std::size_t capacity,
                                                  std::size_t prefix) {
        catalogue_source source;
        EXPECT_EQ(source.open(name, false), 0);
        line_chunker chunker(source, capacity, prefix);
        std::vector<std::string> lines;
        std::string buffer(capacity, '\0');
        for (;;) {
            int error = 0;
            const std::size_t size = chunker.next(buffer.data(), error);
            EXPECT_EQ(error, 0);
            if (size == 0) return lines;
            EXPECT_LE(size, capacity);
            // A chunk holds whole lines: nothing is left of a line for the
            // next chunk, not even the LF of a CR LF. As in a whole text,
            // after a NUL nothing counts.
            line_splitter l(buffer.data(), buffer.data() + size);
            while (!l.done()) lines.emplace_back(l.next());
            if (l.ended_by_nul()) return lines;
        }
    }
};

TEST_F(CatalogueStream, ChunksHoldWholeLinesAndLongLinesKeepTheirStart) {
    std::mt19937 rng(7);
    const char* breaks[] = {"\r\n", "\n", "\r", "\n\r"};
    int shortened = 0;
    for (int round = 0; round < 40; ++round) {
        std::string text;
        const int lines = static_cast<int>(rng() % 60);
        for (int i = 0; i < lines; ++i) {
            const std::size_t length = rng() % 9 == 0 ? rng() % 400 : rng() % 40;
            for (std::size_t k = 0; k < length; ++k) text += static_cast<char>('a' + (k + i) % 26);
            text += breaks[rng() % 4];
        }
        if (rng() % 3 == 0) text += "last line without a break";
        if (rng() % 5 == 0) text.insert(rng() % (text.size() + 1), 1, '\0');
        write_file("text", text);
        const std::vector<std::string> reference = lines_of(text);
        for (std::size_t capacity : {16, 17, 33, 64, 100, 4096}) {
            const std::size_t prefix = 7;
            SCOPED_TRACE("round " + std::to_string(round) + " capacity " + std::to_string(capacity));
            const std::vector<std::string> got = chunked_lines("text", capacity, prefix);
            ASSERT_EQ(got.size(), reference.size());
            for (std::size_t i = 0; i < got.size(); ++i) {
                // A line is whole, or, when it could not fit into one
                // buffer, its first `prefix` bytes.
                if (got[i] == reference[i]) continue;
                EXPECT_GE(reference[i].size() + 2, capacity);
                EXPECT_EQ(got[i], reference[i].substr(0, prefix));
                ++shortened;
            }
        }
    }
    EXPECT_GT(shortened, 0);
}

TEST_F(CatalogueStream, GzipIsInflatedIncludingSeveralMembers) {
    const std::string text = testing::catalogue_text({testing::sao_line(star_fields{})});
    // Larger than the compressed reads, so that members and their trailers
    // straddle them; random digits keep it from shrinking to nothing.
    std::string large;
    std::mt19937 random(17);
    while (large.size() < 3'000'000) large += std::to_string(random()) + (random() % 7 == 0 ? "\r\n" : " ");
    const std::string large_gz = gzip(large);
    const auto changed = [](std::string bytes, std::size_t from_end, char bits) {
        bytes[bytes.size() - from_end] ^= bits;
        return bytes;
    };
    const struct {
        const char* name;
        std::string bytes;
        std::string expected;  // the text, when it reads
        bool fails;
    } cases[] = {
        {"plain", text, text, false},
        {"empty", "", "", false},
        {"one member", gzip(text), text, false},
        {"two members, as cat a.gz b.gz gives", gzip(text.substr(0, 700)) + gzip(text.substr(700)), text, false},
        {"a compressed empty text", gzip(""), "", false},
        {"starts like gzip but is not", "\x1f" "abc\n", "\x1f" "abc\n", false},
        {"cut short", gzip(text).substr(0, gzip(text).size() - 9), {}, true},
        // A member's header is the magic, the method deflate and no reserved
        // flag: bytes that only start like one are text.
        {"only the magic", "\x1f\x8b", "\x1f\x8b", false},
        {"the magic and another method", "\x1f\x8b\x07\x00text\n", "\x1f\x8b\x07\x00text\n", false},
        {"the magic and a reserved flag", "\x1f\x8b\x08\x20text\n", "\x1f\x8b\x08\x20text\n", false},
        {"a header's start and nothing more", "\x1f\x8b\x08\x01", {}, true},
        {"corrupt", [&] { std::string g = gzip(text); g[g.size() / 2] ^= 0x55; return g; }(), {}, true},
        {"something after the member", gzip(text) + "trailing text", {}, true},
        {"zeros after the member", gzip(text) + std::string(8, '\0'), {}, true},
        {"a lone magic byte after the member", gzip(text) + "\x1f", {}, true},
        {"the magic and nothing more after the member", gzip(text) + "\x1f\x8b", {}, true},
        {"a second member cut short in its header", gzip(text) + gzip(text).substr(0, 5), {}, true},
        {"the length in the trailer cut off", gzip(text).substr(0, gzip(text).size() - 4), {}, true},
        {"the last byte cut off", gzip(text).substr(0, gzip(text).size() - 1), {}, true},
        {"a wrong checksum", changed(gzip(text), 8, 0x01), {}, true},
        {"a wrong length", changed(gzip(text), 4, 0x01), {}, true},
        {"large, in three members with an empty one", large_gz + gzip("") + large_gz, large + large, false},
        {"large, stored without compression", testing::gzip_text(large, 0), large, false},
        {"large, cut short", large_gz.substr(0, large_gz.size() / 2), {}, true},
        {"large, corrupt in the middle", changed(large_gz, large_gz.size() / 2, 0x10), {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("catalogue", c.bytes);
        for (std::size_t piece : {1, 1000, 1 << 20}) {
            const auto [got, error] = read_source("catalogue", piece);
            if (c.fails) {
                EXPECT_NE(error, 0);
            } else {
                EXPECT_EQ(error, 0);
                EXPECT_EQ(got, c.expected);
            }
        }
    }
}

// A report line as the sink gets it.
struct reported {
    std::int64_t line;
    std::string field, text;
    std::string file = "";
    bool operator==(const reported&) const = default;
};

class collecting_sink final : public reject_sink {
public:
    std::vector<reported> lines;
    void reject(std::string_view file, std::int64_t line, std::string_view field, std::string_view text) override {
        lines.push_back({line, std::string(field), std::string(text), std::string(file)});
    }
};

TEST_F(CatalogueStream, RejectedLinesAreReportedInOrderWithTheirFirstFailingField) {
    auto line_with = [](auto change, std::size_t length = 120) {
        star_fields f;
        change(f);
        return testing::sao_line(f, length);
    };
    std::vector<std::string> lines = {
        line_with([](star_fields&) {}),
        line_with([](star_fields& f) { f.dec_seconds = "  "; }),
        line_with([](star_fields& f) { f.magnitude = ""; f.ra_hours = "1x"; }),
        line_with([](star_fields& f) { f.number = "12.5"; f.dec_motion = ""; }),
        line_with([](star_fields& f) { f.ra_motion = "bad"; }),  // does not count
        line_with([](star_fields&) {}, 84),                      // Dec arcseconds cut off
        line_with([](star_fields& f) { f.magnitude = "6,3"; }, 3000),
        "not a star line",
    };
    const std::string text = testing::catalogue_text(lines);
    write_file("sao_complete.txt", text);
    const std::vector<reported> expected = {
        {46, "dec_arcsec", lines[1]},
        {47, "ra_hours", lines[2]},
        {48, "catalogue_number", lines[3]},
        {50, "dec_arcsec", lines[5]},
        {51, "magnitude", lines[6].substr(0, 256)},
    };
    for (const scan_setting setting : {scan_setting{}, scan_setting{1, 600}, scan_setting{3, 520}}) {
        catalogue_input input;
        input.files.push_back({"sao_complete.txt", false, nullptr, text.size()});
        collecting_sink sink;
        scanned_catalogue scanned;
        ASSERT_EQ(scan_catalogue(input, reading_options{}, 2016, band_groups(0.1, 23.4), setting, &sink, {},
                                 scanned)
                      .error,
                  0);
        EXPECT_EQ(sink.lines, expected);
        EXPECT_EQ(scanned.rejected_lines, 5);
        EXPECT_EQ(scanned.stars.size(), 2u);
    }
}

TEST_F(CatalogueStream, CompressedCatalogueConvertsAndABrokenOneKeepsTheOldDatabase) {
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i) {
        star_fields f;
        f.number = std::to_string(i + 1);
        f.magnitude = std::to_string(i % 12) + ".5";
        lines.push_back(testing::sao_line(f));
    }
    const std::string text = testing::catalogue_text(lines);
    write_file("sao_complete.txt", text);
    testing::recording_front_end plain_ops;
    ASSERT_EQ(start_run(plain_ops).ending, run_ending::completed);
    const std::string plain = read_file("sao_tavr.dat");

    write_file("sao_complete.txt", gzip(text));
    testing::recording_front_end ops;
    ASSERT_EQ(start_run(ops).ending, run_ending::completed);
    EXPECT_EQ(read_file("sao_tavr.dat"), plain);
    EXPECT_EQ(ops.events, plain_ops.events);

    const std::string broken = gzip(text);
    write_file("sao_complete.txt", broken.substr(0, broken.size() * 2 / 3));
    testing::recording_front_end broken_ops;
    const run_result r = start_run(broken_ops);
    EXPECT_EQ(r.ending, run_ending::load_failed);
    EXPECT_FALSE(r.catalogue_read);
    EXPECT_EQ(broken_ops.caption, "Error reading file: sao_complete.txt");
    EXPECT_EQ(broken_ops.beeps, 1);
    EXPECT_EQ(read_file("sao_tavr.dat"), plain);
}

// Items in order across blocks, whatever the first block was sized for.
TEST(BlockStore, KeepsItemsInOrderAcrossItsBlocks) {
    constexpr std::size_t block = large_buffer::large_page / sizeof(std::uint32_t);
    for (const std::size_t expected : {std::size_t{0}, std::size_t{1}, std::size_t{1000}, block - 1, block * 3}) {
        SCOPED_TRACE("expecting " + std::to_string(expected));
        block_store<std::uint32_t> store;
        if (expected > 0) store.expect(expected);
        std::vector<std::uint32_t> items(2 * block + 12345);
        for (std::size_t i = 0; i < items.size(); ++i) items[i] = static_cast<std::uint32_t>(i * 2654435761u);
        // In batches of odd sizes, some across a block's end.
        for (std::size_t at = 0, n = 1; at < items.size(); at += n, n = n * 7 % 100003 + 1)
            store.append(items.data() + at, std::min(n, items.size() - at));
        ASSERT_EQ(store.size(), items.size());
        for (std::size_t i = 0; i < items.size(); i += 997) ASSERT_EQ(store[i], items[i]) << i;
        ASSERT_EQ(store[items.size() - 1], items.back());
        std::vector<std::uint32_t> pieces;
        store.for_each_piece(block - 5, block + 10, [&](const std::uint32_t* p, std::size_t n) {
            pieces.insert(pieces.end(), p, p + n);
        });
        EXPECT_TRUE(std::equal(pieces.begin(), pieces.end(), items.begin() + (block - 5)));
        EXPECT_EQ(pieces.size(), block + 10);
    }
}

// A compressed file is inflated ahead by a thread of its own while the others
// convert: on any threads and chunks, in one member or several, it gives what
// the plain text gives, rejected lines in order; cut short or corrupt part-way,
// however far the inflating has run ahead, it is an error.
TEST_F(CatalogueStream, CompressedFileReadAheadGivesWhatThePlainTextGives) {
    std::vector<std::string> lines;
    for (int i = 0; i < 2000; ++i) {
        star_fields f;
        f.number = std::to_string(i + 1);
        f.magnitude = std::to_string(i % 14) + "." + std::to_string(i % 10);
        if (i % 97 == 5) f.dec_seconds = "bad";
        lines.push_back(testing::sao_line(f));
    }
    const std::string text = testing::catalogue_text(lines);
    const auto scan_of = [&](const std::string& name, std::size_t size, scan_setting setting) {
        catalogue_input input;
        input.files.push_back({name, false, nullptr, size});
        auto sink = std::make_unique<collecting_sink>();
        auto scanned = std::make_unique<scanned_catalogue>();
        const int error = scan_catalogue(input, reading_options{}, 2016, band_groups(1.0, 23.4), setting,
                                         sink.get(), {}, *scanned)
                              .error;
        // Within a piece the records are grouped by band, and the pieces are
        // sized by the file's size, which the compression changes: compared
        // as the database holds them, band by band in line order.
        std::vector<star_record> stars;
        for (std::size_t band = 0; band < scanned->band_count; ++band)
            for (std::size_t p = 0; p < scanned->pieces.size(); ++p) {
                const auto run = scanned->run_of(p, band);
                for (std::uint32_t i = 0; i < run.count; ++i) stars.push_back(scanned->stars[run.first + i]);
            }
        std::vector<std::uint8_t> bands;
        for (std::size_t i = 0; i < scanned->bands.size(); ++i) bands.push_back(scanned->bands[i]);
        return std::tuple{error, stars, bands, sink->lines};
    };
    write_file("plain.txt", text);

    const std::string one = gzip(text);
    const std::string members = gzip(text.substr(0, 70000)) + gzip("") + gzip(text.substr(70000));
    write_file("one.gz", one);
    write_file("members.gz", members);
    write_file("short.gz", one.substr(0, one.size() * 3 / 4));
    std::string corrupt = one;
    corrupt[corrupt.size() / 2] ^= 0x40;
    write_file("corrupt.gz", corrupt);
    for (const scan_setting setting : {scan_setting{2, 600}, scan_setting{3, 520}, scan_setting{2, 5000}, scan_setting{}}) {
        SCOPED_TRACE(std::to_string(setting.threads) + " threads, chunks of " + std::to_string(setting.chunk_bytes));
        const auto plain = scan_of("plain.txt", text.size(), setting);
        ASSERT_EQ(std::get<0>(plain), 0);
        ASSERT_EQ(std::get<1>(plain).size(), 1979u);
        ASSERT_EQ(std::get<3>(plain).size(), 21u);
        EXPECT_TRUE(scan_of("one.gz", one.size(), setting) == plain);
        EXPECT_TRUE(scan_of("members.gz", members.size(), setting) == plain);
        EXPECT_NE(std::get<0>(scan_of("short.gz", one.size(), setting)), 0);
        EXPECT_NE(std::get<0>(scan_of("corrupt.gz", one.size(), setting)), 0);
    }
}

TEST_F(CatalogueStream, PiecesFollowTheStarsKeptNotTheChunksRead) {
    // Nearly every row fainter than the limit, as a magnitude limit leaves a
    // Gaia file: 1 star in 50 kept, read a few lines to a chunk.
    std::vector<std::string> lines;
    for (int i = 0; i < 20000; ++i) {
        star_fields f;
        f.number = std::to_string(i + 1);
        f.magnitude = i % 50 == 0 ? std::to_string(2 + i % 9) + "." + std::to_string(i % 7) : "15.0";
        lines.push_back(testing::sao_line(f));
    }
    write_file("faint.txt", testing::catalogue_text(lines));
    const auto scan_of = [&](scan_setting setting) {
        catalogue_input input;
        input.files.push_back({"faint.txt", false, nullptr, 0});
        auto scanned = std::make_unique<scanned_catalogue>();
        EXPECT_EQ(scan_catalogue(input, reading_options{}, 2016, band_groups(0.1, 12.0), setting, nullptr, {},
                                 *scanned)
                      .error,
                  0);
        return scanned;
    };
    const auto band_by_band = [](const scanned_catalogue& c) {
        std::vector<star_record> stars;
        for (std::size_t band = 0; band < c.band_count; ++band)
            for (std::size_t p = 0; p < c.pieces.size(); ++p) {
                const auto run = c.run_of(p, band);
                for (std::uint32_t i = 0; i < run.count; ++i) stars.push_back(c.stars[run.first + i]);
            }
        return stars;
    };
    const auto whole = scan_of(scan_setting{1, 8u << 20});
    ASSERT_EQ(whole->stars.size(), 400u);
    for (const scan_setting setting : {scan_setting{1, 600}, scan_setting{3, 520}, scan_setting{2, 5000}}) {
        SCOPED_TRACE(std::to_string(setting.threads) + " threads, chunks of " + std::to_string(setting.chunk_bytes));
        const auto small = scan_of(setting);
        EXPECT_EQ(band_by_band(*small), band_by_band(*whole));
        // A band start for each band of each piece: no more of them than
        // stars kept, beside one piece's.
        EXPECT_LE(small->pieces.size() * (small->band_count + 1), small->stars.size() + small->band_count + 1);
    }
}

}  // namespace
}  // namespace tavirconv
