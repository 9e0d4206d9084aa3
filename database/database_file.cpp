#include "database/database_file.h"

#include "database/io_error.h"

namespace tavirconv {

std::size_t create_database(const std::string& file_name, std::string_view header) {
    int error = 0;
    file f = file::create(file_name, error);
    if (error != 0) raise_io_error(error);
    const file_transfer written = f.write(header.data(), header.size());
    if (written.error != 0) raise_io_error(written.error);
    if (const int closed = f.close(); closed != 0) raise_io_error(closed);
    return written.count;
}

database_appender::database_appender(std::string file_name, std::size_t block_records)
    : file_name_(std::move(file_name)),
      block_records_(block_records),
      pending_(new std::uint8_t[block_records * record_size]) {}

database_appender::~database_appender() = default;

void database_appender::open() {
    int error = 0;
    file_ = file::open_existing(file_name_, error);
    if (error != 0) raise_io_error(error);
    std::int64_t end = 0;
    error = file_.size(end);
    if (error == 0) error = file_.seek(end);
    if (error != 0) {
        file_ = file();
        raise_io_error(error);
    }
}

void database_appender::flush() {
    records_flushed_ = 0;
    if (pending_records_ == 0) return;
    write_out(pending_.get(), pending_records_ * record_size);
    pending_records_ = 0;
}

void database_appender::write_records(const std::uint8_t* records, std::size_t count) {
    flush();
    if (count == 0) return;
    if (!file_.is_open()) open();
    write_out(records, count * record_size);
}

void database_appender::write_out(const std::uint8_t* data, std::size_t size) {
    const file_transfer written = file_.write_all(data, size);
    records_flushed_ = written.count / record_size;
    if (written.error == 0) return;
    // Leave no torn record at the end of the file.
    if (const std::size_t torn = written.count % record_size; torn != 0) {
        std::int64_t end = 0;
        if (file_.size(end) == 0) file_.truncate(end - static_cast<std::int64_t>(torn));
    }
    pending_records_ = 0;
    file_ = file();
    raise_io_error(written.error);
}

void database_appender::close() {
    if (!file_.is_open()) return;
    flush();
    if (const int closed = file_.close(); closed != 0) raise_io_error(closed);
}

}  // namespace tavirconv
