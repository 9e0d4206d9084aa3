// The file layer over the Win32 file calls.
//
// Names go to the ANSI calls unchanged; the programs' manifests make the
// ANSI code page UTF-8 where Windows supports it, so a name reaches the file
// system as the user typed it.
#include <windows.h>

#include <algorithm>
#include <limits>
#include <string>

#include "system/file.h"

namespace tavirconv {

namespace {

HANDLE as_handle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }
std::intptr_t as_value(HANDLE h) { return reinterpret_cast<std::intptr_t>(h); }

HANDLE open_with(const std::string& name, DWORD access, DWORD sharing, DWORD disposition, DWORD flags,
                 int& error) {
    const HANDLE h = ::CreateFileA(name.c_str(), access, sharing, nullptr, disposition, flags, nullptr);
    error = h == INVALID_HANDLE_VALUE ? static_cast<int>(::GetLastError()) : 0;
    return h;
}

// The catalogue is shared for reading alone: no program may write it while
// it is read, and one that is writing it keeps it from being opened.
constexpr DWORD catalogue_sharing = FILE_SHARE_READ;
// The database is shared for reading and writing: no lock is taken, and
// another program may read it between passes or even during one.
constexpr DWORD database_sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

// A standard handle as the system hands it over, or none (-1): a program
// started from the desktop has no standard handles at all.
std::intptr_t standard(DWORD which) {
    const HANDLE h = ::GetStdHandle(which);
    return h == nullptr || h == INVALID_HANDLE_VALUE ? -1 : as_value(h);
}

}  // namespace

file file::open_for_reading(const std::string& name, int& error) {
    const HANDLE h = open_with(name, GENERIC_READ, catalogue_sharing, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, error);
    return h == INVALID_HANDLE_VALUE ? file() : file(as_value(h), true);
}

file file::create(const std::string& name, int& error) {
    const HANDLE h = open_with(name, GENERIC_READ | GENERIC_WRITE, database_sharing, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, error);
    return h == INVALID_HANDLE_VALUE ? file() : file(as_value(h), true);
}

file file::open_existing(const std::string& name, int& error) {
    if ((error = file_step_fault(file_step::open)) != 0) return file();
    const HANDLE h = open_with(name, GENERIC_READ | GENERIC_WRITE, database_sharing, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, error);
    return h == INVALID_HANDLE_VALUE ? file() : file(as_value(h), true);
}

file file::create_new(const std::string& name, int& error) {
    if ((error = file_step_fault(file_step::open)) != 0) return file();
    const HANDLE h = open_with(name, GENERIC_READ | GENERIC_WRITE, database_sharing, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, error);
    return h == INVALID_HANDLE_VALUE ? file() : file(as_value(h), true);
}

file file::standard_input() { return file(standard(STD_INPUT_HANDLE), false); }
file file::standard_output() { return file(standard(STD_OUTPUT_HANDLE), false); }
file file::standard_error() { return file(standard(STD_ERROR_HANDLE), false); }

bool file::is_open() const { return handle_ != -1 && handle_ != 0; }

bool file::is_terminal() const {
    DWORD mode = 0;
    return is_open() && ::GetConsoleMode(as_handle(handle_), &mode) != 0;
}

file_transfer file::read(void* data, std::size_t size) {
    if (!is_open()) return {0, ERROR_INVALID_HANDLE};
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max()));
    DWORD got = 0;
    if (::ReadFile(as_handle(handle_), data, ask, &got, nullptr)) return {got, 0};
    const DWORD error = ::GetLastError();
    // The writing end of a pipe has closed: the end of what it sends.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return {0, 0};
    return {0, static_cast<int>(error)};
}

file_transfer file::write(const void* data, std::size_t size) {
    if (!is_open()) return {0, ERROR_INVALID_HANDLE};
    if (const int fault = file_step_fault(file_step::write); fault != 0) return {0, fault};
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max()));
    DWORD written = 0;
    if (::WriteFile(as_handle(handle_), data, ask, &written, nullptr)) return {written, 0};
    return {written, static_cast<int>(::GetLastError())};
}

int file::size(std::int64_t& bytes) {
    LARGE_INTEGER s{};
    if (!::GetFileSizeEx(as_handle(handle_), &s)) return static_cast<int>(::GetLastError());
    bytes = s.QuadPart;
    return 0;
}

int file::seek(std::int64_t offset) {
    LARGE_INTEGER to{};
    to.QuadPart = offset;
    return ::SetFilePointerEx(as_handle(handle_), to, nullptr, FILE_BEGIN) ? 0
                                                                            : static_cast<int>(::GetLastError());
}

int file::truncate(std::int64_t length) {
    if (const int error = seek(length); error != 0) return error;
    return ::SetEndOfFile(as_handle(handle_)) ? 0 : static_cast<int>(::GetLastError());
}

int file::sync() {
    if (const int fault = file_step_fault(file_step::sync); fault != 0) return fault;
    return ::FlushFileBuffers(as_handle(handle_)) ? 0 : static_cast<int>(::GetLastError());
}

int file::close() {
    if (!is_open()) {
        handle_ = -1;
        owned_ = false;
        return 0;
    }
    const HANDLE h = as_handle(handle_);
    const bool owned = owned_;
    handle_ = -1;
    owned_ = false;
    if (!owned) return 0;
    if (const int fault = file_step_fault(file_step::close); fault != 0) {
        ::CloseHandle(h);
        return fault;
    }
    return ::CloseHandle(h) ? 0 : static_cast<int>(::GetLastError());
}

void file::close_quietly() {
    if (is_open() && owned_) ::CloseHandle(as_handle(handle_));
    handle_ = -1;
    owned_ = false;
}

namespace {

// A name in the ANSI code page (UTF-8 under the programs' manifests) as the
// wide text the W calls take.
std::wstring wide(const std::string& name) {
    const int n = ::MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    if (n > 0) ::MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), w.data(), n);
    return w;
}

}  // namespace

// MoveFileExW rather than ReplaceFileW: the move is one rename of the
// directory entry, which NTFS makes atomic, and with MOVEFILE_WRITE_THROUGH
// it returns only once the move is on the disk. ReplaceFileW is several
// steps (it carries the old file's attributes, streams and security over,
// and may rename the old file aside first); some of its failures leave
// the files under other names than they had. The database's access comes
// from its folder, so there is nothing of the old file's to carry over.
int replace_file(const std::string& from, const std::string& to) {
    if (const int fault = file_step_fault(file_step::replace); fault != 0) return fault;
    return ::MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : static_cast<int>(::GetLastError());
}

int sync_folder(const std::string&) { return 0; }

int remove_file(const std::string& name) {
    return ::DeleteFileA(name.c_str()) ? 0 : static_cast<int>(::GetLastError());
}

int copy_permission_bits(const std::string&, const std::string&) { return 0; }

int follow_links(const std::string& name, std::string& target) {
    target = name;
    return 0;
}

bool held_by_another_program(int error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED; }
bool held_open_without_sharing(int error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

int disk_full_error() { return ERROR_DISK_FULL; }
int out_of_memory_error() { return ERROR_NOT_ENOUGH_MEMORY; }
int too_large_error() { return ERROR_FILE_TOO_LARGE; }
int corrupt_data_error() { return ERROR_INVALID_DATA; }

int io_error_code(int system_error) {
    // The system's own numbers are the codes of the messages (2 "File not
    // found", 3 "Invalid filename", 4, 5, and "I/O error N" for the rest),
    // except that both kinds of full disk read "Disk full".
    switch (system_error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE: return 101;
    default: return system_error;
    }
}

// A missing standard handle stays missing: handles are not numbered from the
// lowest free one as descriptors are, so no file opened later can take its
// place, and writes to it fail (and are dropped) instead.
void reopen_closed_standard_streams() {}

}  // namespace tavirconv
