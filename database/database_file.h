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

// A new star database, written beside the old one and put in its place
// whole: whoever reads the database by its name finds either the old file
// or all of the new one, never a part, and after a failure the old one as
// it was.
//
// The new file lies in the database's folder (where its links lead), named
// ".NAME.partial-PID" after the database and the process. Made, it removes
// what runs that were killed left there: files of that naming whose process
// is gone.
class database_replacement {
public:
    // Follows the database's links, removes the leftovers, and makes sure
    // that an existing database may be written (as writing over it would
    // need). Raises the I/O error, naming the database, when it may not.
    explicit database_replacement(std::string database_name);
    // Removes the new file unless it was put in place.
    ~database_replacement();
    database_replacement(const database_replacement&) = delete;
    database_replacement& operator=(const database_replacement&) = delete;

    // The file the run writes: the header by create(), the records by the
    // passes.
    const std::string& new_file() const { return new_file_; }
    // Creates the new file and writes the header with one write request,
    // then closes it. Returns the count of bytes that write reported.
    std::size_t create(std::string_view header);
    // Makes the new file durable and puts it in place of the database: sync,
    // the old file's permission bits, the replacement in one step, then the
    // folder's sync. Raises the I/O error, naming the database and the step,
    // when one fails; the old database is then as it was, unless only the
    // folder's sync failed (the new database is in place then). Where
    // another program holds the old database open so that it cannot be
    // replaced (Windows), the new one is kept as NAME.new and the error says
    // so.
    void put_in_place();

private:
    std::string name_;    // as the run knows it
    std::string target_;  // where it is, its links followed
    std::string new_file_;
    bool old_exists_ = false;
    bool created_ = false;
    bool in_place_ = false;
};

// The database that a file written by a run stands for: NAME for the new
// file ".NAME.partial-PID", else the file's own name. For the messages.
std::string database_name_of(const std::string& file_name);

// Removes the files that runs left in `folder` for the database named
// `database_base` (no folder) or for either catalogue's: those named
// ".NAME.partial-PID" whose process is not running, or is this one.
void remove_leftovers(const std::string& folder, const std::string& database_base);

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
