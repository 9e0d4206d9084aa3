// The file layer over POSIX calls.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system/file.h"

namespace tavirconv {

// Positions past 4 GiB on every processor (_FILE_OFFSET_BITS=64 on 32-bit
// ones).
static_assert(sizeof(off_t) == 8, "the file layer needs 64-bit file offsets");

namespace {

int open_retrying(const std::string& name, int flags, int& error) {
    int fd;
    do fd = ::open(name.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    error = fd < 0 ? errno : 0;
    return fd;
}

// Opens are not exclusive: another program may read the database between
// passes, or even while one writes. POSIX has no share modes to refuse a
// writer of the catalogue; reading it is unaffected either way.
constexpr int read_flags = O_RDONLY | O_CLOEXEC;
constexpr int create_flags = O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC;
constexpr int existing_flags = O_RDWR | O_CLOEXEC;
// O_EXCL: a name that is taken, even by a link, is never written through.
constexpr int new_flags = O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC;

}  // namespace

file file::open_for_reading(const std::string& name, int& error) {
    const int fd = open_retrying(name, read_flags, error);
    return fd < 0 ? file() : file(fd, true);
}

file file::create(const std::string& name, int& error) {
    const int fd = open_retrying(name, create_flags, error);
    return fd < 0 ? file() : file(fd, true);
}

file file::open_existing(const std::string& name, int& error) {
    if ((error = file_step_fault(file_step::open)) != 0) return file();
    const int fd = open_retrying(name, existing_flags, error);
    return fd < 0 ? file() : file(fd, true);
}

file file::create_new(const std::string& name, int& error) {
    if ((error = file_step_fault(file_step::open)) != 0) return file();
    const int fd = open_retrying(name, new_flags, error);
    return fd < 0 ? file() : file(fd, true);
}

file file::standard_input() { return file(STDIN_FILENO, false); }
file file::standard_output() { return file(STDOUT_FILENO, false); }
file file::standard_error() { return file(STDERR_FILENO, false); }

bool file::is_open() const { return handle_ >= 0; }

bool file::is_terminal() const { return handle_ >= 0 && ::isatty(static_cast<int>(handle_)) == 1; }

file_transfer file::read(void* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(handle_), data, size);
        if (n >= 0) return {static_cast<std::size_t>(n), 0};
        if (errno != EINTR) return {0, errno};
    }
}

file_transfer file::write(const void* data, std::size_t size) {
    if (const int fault = file_step_fault(file_step::write); fault != 0) return {0, fault};
    for (;;) {
        const ssize_t n = ::write(static_cast<int>(handle_), data, size);
        if (n >= 0) return {static_cast<std::size_t>(n), 0};
        if (errno != EINTR) return {0, errno};
    }
}

int file::size(std::int64_t& bytes) {
    struct stat st {};
    if (::fstat(static_cast<int>(handle_), &st) != 0) return errno;
    bytes = st.st_size;
    return 0;
}

int file::seek(std::int64_t offset) {
    return ::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_SET) < 0 ? errno : 0;
}

int file::truncate(std::int64_t length) {
    if (::ftruncate(static_cast<int>(handle_), static_cast<off_t>(length)) != 0) return errno;
    return seek(length);
}

int file::sync() {
    if (const int fault = file_step_fault(file_step::sync); fault != 0) return fault;
    for (;;) {
        if (::fsync(static_cast<int>(handle_)) == 0) return 0;
        if (errno != EINTR) return errno;
    }
}

int file::close() {
    if (handle_ < 0) return 0;
    const int fd = static_cast<int>(handle_);
    const bool owned = owned_;
    handle_ = -1;
    owned_ = false;
    if (!owned) return 0;
    if (const int fault = file_step_fault(file_step::close); fault != 0) {
        ::close(fd);
        return fault;
    }
    // After EINTR the descriptor is gone on Linux; retrying could close
    // another file's.
    return ::close(fd) != 0 && errno != EINTR ? errno : 0;
}

void file::close_quietly() {
    if (handle_ >= 0 && owned_) ::close(static_cast<int>(handle_));
    handle_ = -1;
    owned_ = false;
}

int replace_file(const std::string& from, const std::string& to) {
    if (const int fault = file_step_fault(file_step::replace); fault != 0) return fault;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int sync_folder(const std::string& folder) {
    if (const int fault = file_step_fault(file_step::sync_folder); fault != 0) return fault;
    int error = 0;
    const int fd = open_retrying(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, error);
    if (fd < 0) return error;
    for (;;) {
        if (::fsync(fd) == 0) break;
        if (errno == EINTR) continue;
        // Some file systems cannot flush a folder at all; what they hold is
        // as safe as they make it.
        if (errno != EINVAL && errno != ENOTSUP) error = errno;
        break;
    }
    ::close(fd);
    return error;
}

int remove_file(const std::string& name) { return ::unlink(name.c_str()) == 0 ? 0 : errno; }

int copy_permission_bits(const std::string& from, const std::string& to) {
    struct stat st {};
    if (::stat(from.c_str(), &st) != 0) return errno;
    return ::chmod(to.c_str(), st.st_mode & 07777) == 0 ? 0 : errno;
}

int follow_links(const std::string& name, std::string& target) {
    target = name;
    // As many links as the system itself follows in one name.
    for (int links = 0; links < 40; ++links) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(st.st_mode)) return 0;
        std::string to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(target.c_str(), to.data(), to.size());
        if (n < 0) return errno;
        if (static_cast<std::size_t>(n) == to.size()) return ENAMETOOLONG;
        to.resize(static_cast<std::size_t>(n));
        const std::size_t slash = target.find_last_of('/');
        target = to.starts_with('/') || slash == std::string::npos ? to : target.substr(0, slash + 1) + to;
    }
    return ELOOP;
}

bool held_by_another_program(int) { return false; }
bool held_open_without_sharing(int) { return false; }

int disk_full_error() { return ENOSPC; }
int out_of_memory_error() { return ENOMEM; }
int too_large_error() { return EFBIG; }
int corrupt_data_error() { return EILSEQ; }

int io_error_code(int system_error) {
    switch (system_error) {
    case ENOENT: return 2;
    case ENOTDIR:
    case ENAMETOOLONG: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS: return 5;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return 101;
    default: return system_error;
    }
}

void reopen_closed_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is this one, since the ones below are open.
        ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    }
}

}  // namespace tavirconv
