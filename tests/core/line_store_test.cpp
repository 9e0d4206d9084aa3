#include "catalogue/line_store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "recording_front_end.h"
#include "run_fixture.h"

namespace tavirconv {
namespace {

std::vector<std::string> lines_of(const std::string& bytes) {
    line_store store;
    store.assign(bytes);
    std::vector<std::string> by_index, by_scan;
    for (std::int32_t i = 0; i < store.count(); ++i) by_index.emplace_back(store.line(i));
    for (line_splitter lines(bytes.data(), bytes.data() + bytes.size()); !lines.done();)
        by_scan.emplace_back(lines.next());
    EXPECT_EQ(by_index, by_scan);
    return by_index;
}

TEST(LineStore, SplitsAtEveryKindOfBreak) {
    using v = std::vector<std::string>;
    const std::pair<std::string, v> cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\n", {"a", ""}},
        {"a", {"a"}},
        {"", {}},
        {"\r\r\r", {"", "", ""}},
        {"\n", {""}},
        {std::string("one\ntwo\nth\0ree\nfour", 19), {"one", "two", "th"}},
        {std::string("\0abc", 4), {}},
        {"tab\there", {"tab\there"}},
    };
    for (const auto& [bytes, expected] : cases) {
        SCOPED_TRACE(::testing::PrintToString(bytes));
        EXPECT_EQ(lines_of(bytes), expected);
    }
}

// The search for a line's end, 32 and 16 bytes at a time and then byte by
// byte, against a plain scan: random texts of breaks, NULs, the other bytes
// of 13 or below and ordinary ones, searched from every place.
TEST(LineStore, LineEndsAreFoundWhereverTheyStand) {
    std::mt19937 random(8);
    const char bytes[] = {'\r', '\n', '\0', '\t', '\x0b', '\x0c', '\x01', 'a', ' ', '\xff'};
    for (int i = 0; i < 3000; ++i) {
        std::string text(random() % 100, 'x');
        for (char& c : text)
            if (random() % 40 == 0) c = bytes[random() % sizeof bytes];
        const char* end = text.data() + text.size();
        for (const char* p = text.data(); p <= end; ++p) {
            const char* plain = p;
            while (plain < end && *plain != '\r' && *plain != '\n' && *plain != '\0') ++plain;
            ASSERT_EQ(find_line_end<true>(p, end), plain) << ::testing::PrintToString(text) << " from " << p - text.data();
            plain = p;
            while (plain < end && *plain != '\r' && *plain != '\n') ++plain;
            ASSERT_EQ(find_line_end<false>(p, end), plain) << ::testing::PrintToString(text) << " from " << p - text.data();
        }
    }
}

class LoadCatalogue : public ::testing::Test {
protected:
    std::filesystem::path dir = testing::make_temp_folder("tavirconv-load-");
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(LoadCatalogue, ReplacesTheStoreWithTheFileLines) {
    std::ofstream(dir / "first.txt", std::ios::binary) << "a\r\nb\r\nc";
    std::ofstream(dir / "second.txt", std::ios::binary) << "x\ny";
    line_store store;
    testing::recording_front_end ops;
    ASSERT_TRUE(load_catalogue((dir / "first.txt").string(), store, ops));
    EXPECT_EQ(store.count(), 3);
    ASSERT_TRUE(load_catalogue((dir / "second.txt").string(), store, ops));
    ASSERT_EQ(store.count(), 2);
    EXPECT_EQ(store.line(1), "y");
    EXPECT_EQ(ops.beeps, 0);
    EXPECT_EQ(ops.caption, "Form1");

    std::ofstream(dir / "empty.txt", std::ios::binary);
    EXPECT_TRUE(load_catalogue((dir / "empty.txt").string(), store, ops));
    EXPECT_EQ(store.count(), 0);
}

TEST_F(LoadCatalogue, UnreadableFileEmptiesTheStoreBeepsAndSetsTheCaption) {
    std::ofstream(dir / "good.txt", std::ios::binary) << "a\nb\n";
    for (const std::string& name : {(dir / "missing.txt").string(), dir.string()}) {
        SCOPED_TRACE(name);
        line_store store;
        testing::recording_front_end ops;
        ASSERT_TRUE(load_catalogue((dir / "good.txt").string(), store, ops));
        EXPECT_FALSE(load_catalogue(name, store, ops));
        EXPECT_EQ(store.count(), 0);
        EXPECT_EQ(ops.beeps, 1);
        EXPECT_EQ(ops.caption, "Error reading file: " + name);
    }
}

#ifndef _WIN32
TEST_F(LoadCatalogue, ReadsFromAPipe) {
    const std::string fifo = (dir / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string content;
    for (int i = 0; i < 300000; ++i) content += "line " + std::to_string(i) + "\r\n";
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << content; });
    line_store store;
    EXPECT_EQ(store.load_file(fifo), 0);
    writer.join();
    ASSERT_EQ(store.count(), 300000);
    EXPECT_EQ(store.line(299999), "line 299999");
}
#endif

}  // namespace
}  // namespace tavirconv
