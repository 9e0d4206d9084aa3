// The operating system's files, as the converter uses them.
//
// One header, one implementation per system (file_posix.cpp,
// file_win32.cpp); nothing else in the converter calls the system's file
// functions. Failures come back as the system's own error number (errno, or
// GetLastError() on Windows), which io_error_code() turns into the codes of
// the I/O error messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavirconv {

// How many bytes a read or write moved, and the system's error number when it
// failed (0 otherwise). A read with count 0 and no error is the end of the
// file.
struct file_transfer {
    std::size_t count = 0;
    int error = 0;
};

// An open file, closed when the object goes (quietly: call close() to learn
// whether closing failed). The standard streams are never closed by it.
class file {
public:
    file() = default;
    ~file();
    file(file&& other) noexcept;
    file& operator=(file&& other) noexcept;
    file(const file&) = delete;
    file& operator=(const file&) = delete;

    // A catalogue: read only. Others may read the file while it is open but
    // not write it, and a file that another program holds open for writing
    // cannot be opened. The name is used unchanged, as 8-bit text, relative to
    // the current directory.
    static file open_for_reading(const std::string& name, int& error);
    // The star database: created, or truncated when it exists; reading and
    // writing; others may read and write it at the same time.
    static file create(const std::string& name, int& error);
    // The existing star database, for appending: reading and writing, shared
    // like create(); never created here.
    static file open_existing(const std::string& name, int& error);
    // A new file for the star database, shared like create(); fails when the
    // name is taken (by anything, a link included).
    static file create_new(const std::string& name, int& error);

    static file standard_input();
    static file standard_output();
    static file standard_error();

    bool is_open() const;
    // Whether the file is a terminal (a console on Windows).
    bool is_terminal() const;

    // Reads up to `size` bytes; fewer only at the end of the file or of what a
    // pipe holds at the moment.
    file_transfer read(void* data, std::size_t size);
    // One write request; it may write fewer bytes than asked without failing.
    file_transfer write(const void* data, std::size_t size);
    // Writes all of it, repeating short writes; stops at the first failure.
    file_transfer write_all(const void* data, std::size_t size);
    // The size in bytes; 0 on success, else the error number.
    int size(std::int64_t& bytes);
    // Moves the file position to `offset` bytes from the start.
    int seek(std::int64_t offset);
    // Cuts the file to `length` bytes and puts the file position there.
    int truncate(std::int64_t length);
    // Returns once what was written is on the disk (fsync,
    // FlushFileBuffers); 0 or the error number.
    int sync();
    // Closes the file; 0 or the error number.
    int close();

private:
    explicit file(std::intptr_t handle, bool owned) : handle_(handle), owned_(owned) {}
    void close_quietly();

    std::intptr_t handle_ = -1;  // a descriptor, or a HANDLE on Windows
    bool owned_ = false;
};

// Puts the file `from` in place of `to` in one step: `to` is then either
// what it was or all of `from`, never a part. Both lie in one folder. POSIX
// renames; Windows moves with MoveFileExW, replacing and writing through, so
// that the move is on the disk when it returns. 0 or the error number.
int replace_file(const std::string& from, const std::string& to);
// Returns once the folder's entries (a rename in it) are on the disk: fsync
// of the folder on POSIX; nothing on Windows, whose write-through move has
// done it. 0 or the error number.
int sync_folder(const std::string& folder);
// Removes a file (a link itself, not where it leads); 0 or the error number.
int remove_file(const std::string& name);
// Gives the file `to` the permission bits of `from` (POSIX); nothing on
// Windows, where a file's access comes from its folder. 0 or the error
// number.
int copy_permission_bits(const std::string& from, const std::string& to);
// The name the file is reached by after following every symbolic link on
// the way (POSIX; a link that leads nowhere gives the name it leads to); on
// Windows the name itself. 0 or the error number.
int follow_links(const std::string& name, std::string& target);
// Whether a failure to replace a file means that another program holds it
// open without allowing that (Windows' sharing violation); never on POSIX,
// where an open file can always be replaced.
bool held_by_another_program(int error);
// Whether opening a file failed because another program holds it open and
// lets no other program write it (Windows' sharing violation); never on
// POSIX.
bool held_open_without_sharing(int error);

// The steps of writing a file that a test may make fail: each asks
// file_step_fault() first and fails with the number it gives, when that is
// not 0, without calling the system. Opening means create_new() and
// open_existing(); writing covers every write, closing every close of a
// file the layer opened.
enum class file_step { open, write, sync, close, replace, sync_folder };
using file_step_check = int (*)(file_step);
// Only tests set one; nullptr (the default) lets every step through.
void set_file_step_check(file_step_check check);
int file_step_fault(file_step step);

// The error number of a full disk (ENOSPC, ERROR_DISK_FULL): a write that
// moves no byte without an error of its own counts as one.
int disk_full_error();
// The error numbers of the read failures that are the converter's own: out
// of memory, a catalogue with more lines than a line number can hold, and a
// compressed catalogue that is corrupt or cut short.
int out_of_memory_error();
int too_large_error();
int corrupt_data_error();

// The code of the I/O error messages for a system error number: 2 "File not
// found", 3 "Invalid filename", 4 "Too many open files", 5 "File access
// denied" and 101 "Disk full" for the errors they name; any other number
// stays itself ("I/O error N").
int io_error_code(int system_error);

// Gives each closed standard stream a harmless stand-in (the null device), so
// that a file opened later never takes its place and receives output meant for
// the terminal.
void reopen_closed_standard_streams();

}  // namespace tavirconv
