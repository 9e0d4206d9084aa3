// The Win32 side of the file layer: the system's error codes as the
// messages show them, and the sharing of the catalogue and the database.
#include "system/file.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>

#include "database/io_error.h"
#include "../core/run_fixture.h"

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

}  // namespace
}  // namespace tavirconv
