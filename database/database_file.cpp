#include "database/database_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "database/io_error.h"

namespace tavirconv {

namespace {

// Opens are not exclusive: another program may read the file between
// passes, or even while one writes.
constexpr int create_flags = O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC;
constexpr int append_flags = O_RDWR | O_CLOEXEC;

int open_retrying(const std::string& name, int flags) {
    int fd;
    do fd = ::open(name.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

std::size_t create_database(const std::string& file_name, std::string_view header) {
    int fd = open_retrying(file_name, create_flags);
    if (fd < 0) raise_io_error(errno);
    ssize_t n;
    do n = ::write(fd, header.data(), header.size());
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        int error = errno;
        ::close(fd);
        raise_io_error(error);
    }
    if (::close(fd) != 0 && errno != EINTR) raise_io_error(errno);
    return static_cast<std::size_t>(n);
}

database_appender::database_appender(std::string file_name, std::size_t block_records)
    : file_name_(std::move(file_name)), block_bytes_(block_records * record_size) {
    pending_.reserve(block_bytes_);
}

database_appender::~database_appender() { close_quietly(); }

void database_appender::close_quietly() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void database_appender::open() {
    fd_ = open_retrying(file_name_, append_flags);
    if (fd_ < 0) raise_io_error(errno);
    struct stat st {};
    if (fstat(fd_, &st) != 0 || ::lseek(fd_, st.st_size, SEEK_SET) < 0) {
        int error = errno;
        close_quietly();
        raise_io_error(error);
    }
}

void database_appender::append(const star_record& record) {
    if (fd_ < 0) open();
    pending_.insert(pending_.end(), record.begin(), record.end());
    if (pending_.size() >= block_bytes_) flush();
}

void database_appender::flush() {
    records_flushed_ = 0;
    if (pending_.empty()) return;
    write_out(pending_.data(), pending_.size());
    pending_.clear();
}

void database_appender::write_out(const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd_, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int error = n < 0 ? errno : ENOSPC;
            records_flushed_ = done / record_size;
            // Leave no torn record at the end of the file.
            if (std::size_t torn = done % record_size; torn != 0) {
                off_t end = ::lseek(fd_, 0, SEEK_CUR);
                if (end >= 0 && ::ftruncate(fd_, end - static_cast<off_t>(torn)) == 0)
                    ::lseek(fd_, end - static_cast<off_t>(torn), SEEK_SET);
            }
            pending_.clear();
            close_quietly();
            raise_io_error(error);
        }
        done += static_cast<std::size_t>(n);
    }
    records_flushed_ = size / record_size;
}

void database_appender::close() {
    if (fd_ < 0) return;
    flush();
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) raise_io_error(errno);
}

}  // namespace tavirconv
