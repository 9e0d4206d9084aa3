// Creating the star database file and appending records to it.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/star_database.h"
#include "system/file.h"

namespace tavirconv {

// Creates (or truncates) the file and writes the header with one write
// request, then closes it. Returns the count of bytes that write reported.
// Raises the I/O error when a step fails.
std::size_t create_database(const std::string& file_name, std::string_view header);

// The file as the band passes hold it: opened for appending at the first
// record, closed when its holder is done. Records are gathered and written in
// blocks; a write that comes up short is completed, and after a failed one
// the file ends with the last whole record.
class database_appender {
public:
    explicit database_appender(std::string file_name, std::size_t block_records = 4096);
    ~database_appender();
    database_appender(const database_appender&) = delete;
    database_appender& operator=(const database_appender&) = delete;

    bool is_open() const { return file_.is_open(); }
    std::size_t block_records() const { return block_records_; }
    // Records gathered and not yet written.
    std::size_t pending_records() const { return pending_records_; }
    // Of the records the last flush had to write, how many are whole in the
    // file; after a failed flush, the failed record's place.
    std::size_t records_flushed() const { return records_flushed_; }
    // Opens the existing file for reading and writing, positioned at its end.
    void open();
    // Adds a record; opens the file first if this pass has not yet.
    void append(const star_record& record) {
        // With records gathered, the file is open already.
        if (pending_records_ == 0 && !file_.is_open()) open();
        std::memcpy(pending_.get() + pending_records_ * record_size, record.data(), record_size);
        if (++pending_records_ == block_records_) flush();
    }
    // Writes every gathered record to the file.
    void flush();
    // Writes `count` records at once, after those gathered; opens the file
    // first if this pass has not yet.
    void write_records(const std::uint8_t* records, std::size_t count);
    // Writes what is gathered and closes the file, if this pass opened it.
    void close();

private:
    void write_out(const std::uint8_t* data, std::size_t size);

    std::string file_name_;
    std::size_t block_records_;
    file file_;
    // Room for a block of records; the first pending_records_ are gathered.
    std::unique_ptr<std::uint8_t[]> pending_;
    std::size_t pending_records_ = 0;
    std::size_t records_flushed_ = 0;
};

}  // namespace tavirconv
