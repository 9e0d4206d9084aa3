// The Win32 side of the file layer: the system's error codes as the
// messages show them, and the sharing of the catalogue and the database.
#include "system/file.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "../core/catalogue_lines.h"
#include "../core/recording_front_end.h"
#include "../core/run_fixture.h"
#include "database/io_error.h"
#include "database/star_database.h"
#include "run/conversion_run.h"

namespace tavirconv {
namespace {

TEST(FileWin32, SystemErrorsReadAsTheirMessages) {
    const std::pair<int, const char*> cases[] = {
        {ERROR_FILE_NOT_FOUND, "File not found"},
        {ERROR_PATH_NOT_FOUND, "Invalid filename"},
        {ERROR_TOO_MANY_OPEN_FILES, "Too many open files"},
        {ERROR_ACCESS_DENIED, "File access denied"},
        {ERROR_SHARING_VIOLATION, "I/O error 32"},
        {ERROR_DISK_FULL, "Disk full"},
        {ERROR_HANDLE_DISK_FULL, "Disk full"},
        {ERROR_INVALID_NAME, "I/O error 123"},
    };
    for (const auto& [error, message] : cases) EXPECT_EQ(io_error_message(io_error_code(error)), message) << error;
    EXPECT_EQ(io_error_message(io_error_code(disk_full_error())), "Disk full");
}

class FileSharing : public testing::in_temp_folder {
protected:
    static HANDLE other_program(const char* name, DWORD access, DWORD sharing) {
        return ::CreateFileA(name, access, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
};

TEST_F(FileSharing, TheCatalogueIsSharedForReadingAlone) {
    write_file("catalogue.txt", "lines\r\n");
    int error = 0;
    {
        file catalogue = file::open_for_reading("catalogue.txt", error);
        ASSERT_EQ(error, 0);
        const HANDLE reader = other_program("catalogue.txt", GENERIC_READ, FILE_SHARE_READ);
        EXPECT_NE(reader, INVALID_HANDLE_VALUE);
        ::CloseHandle(reader);
        const HANDLE writer = other_program("catalogue.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
        EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        if (writer != INVALID_HANDLE_VALUE) ::CloseHandle(writer);
    }
    // A program that holds it open for writing keeps it from being read.
    const HANDLE writer = other_program("catalogue.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    file catalogue = file::open_for_reading("catalogue.txt", error);
    EXPECT_FALSE(catalogue.is_open());
    EXPECT_EQ(error, ERROR_SHARING_VIOLATION);
    ::CloseHandle(writer);
}

TEST_F(FileSharing, TheDatabaseStaysOpenToOthersForReadingAndWriting) {
    int error = 0;
    file database = file::create("sao_tavr.dat", error);
    ASSERT_EQ(error, 0);
    const HANDLE other = other_program("sao_tavr.dat", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_NE(other, INVALID_HANDLE_VALUE);
    file again = file::open_existing("sao_tavr.dat", error);
    EXPECT_EQ(error, 0);
    ::CloseHandle(other);
    EXPECT_EQ(again.close(), 0);
    EXPECT_EQ(database.close(), 0);

    // One that holds it without sharing keeps the run from creating it.
    const HANDLE exclusive = other_program("sao_tavr.dat", GENERIC_READ, 0);
    ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
    file blocked = file::create("sao_tavr.dat", error);
    EXPECT_EQ(io_error_message(io_error_code(error)), "I/O error 32");
    ::CloseHandle(exclusive);
}

TEST_F(FileSharing, OpeningFailuresGiveTheSystemsCodes) {
    std::filesystem::create_directory("folder");
    const std::pair<std::string, const char*> cases[] = {
        {"missing.dat", "File not found"},
        {"no_such_folder\\sao_tavr.dat", "Invalid filename"},
        {"folder", "File access denied"},
    };
    for (const auto& [name, message] : cases) {
        int error = 0;
        file f = file::open_existing(name, error);
        EXPECT_FALSE(f.is_open()) << name;
        EXPECT_EQ(io_error_message(io_error_code(error)), message) << name;
    }
    int error = 0;
    file created = file::create("folder", error);
    EXPECT_EQ(io_error_message(io_error_code(error)), "File access denied");
}

TEST_F(FileSharing, WritesReadsSizesAndCuts) {
    int error = 0;
    file f = file::create("data.bin", error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(f.write_all("0123456789", 10).count, 10u);
    std::int64_t size = 0;
    EXPECT_EQ(f.size(size), 0);
    EXPECT_EQ(size, 10);
    EXPECT_EQ(f.truncate(4), 0);
    EXPECT_EQ(f.write("xy", 2).count, 2u);
    EXPECT_EQ(f.close(), 0);
    EXPECT_EQ(read_file("data.bin"), "0123xy");
    file r = file::open_for_reading("data.bin", error);
    char buffer[16] = {};
    EXPECT_EQ(r.read(buffer, sizeof buffer).count, 6u);
    EXPECT_EQ(r.read(buffer, sizeof buffer).count, 0u);
}

// Another program holds the old database while a run would replace it.
// Holding it open without deletion allowed (as most programs open a file
// they read) keeps it from being replaced: the old one stays, and the new
// one is kept beside it as sao_tavr.dat.new. Holding it open without
// writing allowed, or marking it read-only, keeps the run from starting to
// write: nothing of the run's is made.
TEST_F(FileSharing, ADatabaseHeldByAnotherProgramIsNeverLost) {
    std::vector<std::string> lines;
    for (int i = 0; i < 5; ++i) lines.push_back(testing::sao_line({}));
    write_file("sao_complete.txt", testing::catalogue_text(lines));
    const std::string old_database = "the database that another program reads";
    const std::string new_size = std::to_string(header_size + 5 * record_size);
    struct holder {
        const char* how;
        DWORD sharing;  // of the other program's handle; ~0: none, read-only instead
        const char* error_text;
        std::vector<std::string> names;  // in the folder afterwards
    };
    const holder cases[] = {
        {"reading, others may read and write", FILE_SHARE_READ | FILE_SHARE_WRITE,
         "sao_tavr.dat is open in another program and could not be replaced; the new database is "
         "sao_tavr.dat.new, for when that program is closed.",
         {"sao_complete.txt", "sao_tavr.dat", "sao_tavr.dat.new"}},
        {"reading, others may only read", FILE_SHARE_READ,
         "sao_tavr.dat is open in another program, which lets no other program write it; close that program and "
         "start again.",
         {"sao_complete.txt", "sao_tavr.dat"}},
        {"not open, but read-only", ~DWORD{0}, "Cannot write sao_tavr.dat: File access denied.",
         {"sao_complete.txt", "sao_tavr.dat"}},
    };
    for (const holder& c : cases) {
        SCOPED_TRACE(c.how);
        std::filesystem::remove("sao_tavr.dat.new");
        write_file("sao_tavr.dat", old_database);
        HANDLE other = INVALID_HANDLE_VALUE;
        if (c.sharing == ~DWORD{0}) {
            ASSERT_TRUE(::SetFileAttributesA("sao_tavr.dat", FILE_ATTRIBUTE_READONLY));
            // Wine run as root lets even a read-only file be written, as its
            // system below does: nothing to see there.
            const HANDLE writer = other_program("sao_tavr.dat", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
            if (writer != INVALID_HANDLE_VALUE) {
                ::CloseHandle(writer);
                ::SetFileAttributesA("sao_tavr.dat", FILE_ATTRIBUTE_NORMAL);
                std::cout << "(a read-only database: left out, read-only files can be written here)\n";
                continue;
            }
        } else {
            other = other_program("sao_tavr.dat", GENERIC_READ, c.sharing);
            ASSERT_NE(other, INVALID_HANDLE_VALUE);
        }
        testing::recording_front_end ops;
        const run_result r = start_run(ops);
        if (other != INVALID_HANDLE_VALUE) ::CloseHandle(other);
        ::SetFileAttributesA("sao_tavr.dat", FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(r.ending, run_ending::failed);
        EXPECT_EQ(r.error_text, c.error_text);
        EXPECT_TRUE(ops.messages.empty());
        EXPECT_EQ(read_file("sao_tavr.dat"), old_database);
        EXPECT_EQ(folder_names(), c.names);
        if (c.names.size() == 3) {
            const std::string kept = read_file("sao_tavr.dat.new");
            EXPECT_EQ(std::to_string(kept.size()), new_size);
            EXPECT_TRUE(kept.starts_with("SAO catalogue, equinox J2000, epoch=2016"));
        }
    }
    // Let go, the database is replaced.
    testing::recording_front_end ops;
    EXPECT_EQ(start_run(ops).ending, run_ending::completed);
    EXPECT_EQ(std::to_string(read_file("sao_tavr.dat").size()), new_size);
}

TEST_F(FileSharing, ReplacingPutsTheWholeFileInPlace) {
    write_file("old.dat", "old");
    write_file("new.dat", "the new file");
    EXPECT_EQ(replace_file("new.dat", "old.dat"), 0);
    EXPECT_EQ(read_file("old.dat"), "the new file");
    EXPECT_FALSE(std::filesystem::exists("new.dat"));
    EXPECT_EQ(sync_folder("."), 0);
    // Into a folder of the same disk, by a relative name.
    std::filesystem::create_directory("sub");
    EXPECT_EQ(replace_file("old.dat", "sub\\moved.dat"), 0);
    EXPECT_EQ(read_file("sub/moved.dat"), "the new file");
    EXPECT_EQ(io_error_message(io_error_code(replace_file("missing.dat", "old.dat"))), "File not found");
}

}  // namespace
}  // namespace tavirconv
