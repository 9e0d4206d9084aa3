#include "database/database_file.h"

#include "database/io_error.h"
#include "system/folder.h"
#include "system/process.h"

namespace tavirconv {

namespace {

constexpr std::string_view partial_mark = ".partial-";

std::string new_file_name(const std::string& target) {
    const std::string base = base_name(target);
    return target.substr(0, target.size() - base.size()) + "." + base + std::string(partial_mark) +
           std::to_string(this_process_id());
}

// The process number of a file named ".NAME.partial-PID" for the database
// NAME, or 0 when the name is not of that form.
std::uint64_t partial_process(std::string_view entry, std::string_view database_base) {
    if (database_base.empty() || !entry.starts_with('.')) return 0;
    entry.remove_prefix(1);
    if (!entry.starts_with(database_base)) return 0;
    entry.remove_prefix(database_base.size());
    if (!entry.starts_with(partial_mark)) return 0;
    entry.remove_prefix(partial_mark.size());
    if (entry.empty() || entry.size() > 19 || entry.front() == '0') return 0;
    std::uint64_t id = 0;
    for (const char c : entry) {
        if (c < '0' || c > '9') return 0;
        id = id * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return id;
}

}  // namespace

std::string database_name_of(const std::string& file_name) {
    const std::string base = base_name(file_name);
    const std::size_t mark = base.rfind(partial_mark);
    if (mark == std::string::npos || mark < 2) return file_name;
    const std::string database = base.substr(1, mark - 1);
    return partial_process(base, database) != 0 ? database : file_name;
}

void remove_leftovers(const std::string& folder, const std::string& database_base) {
    std::vector<folder_entry> entries;
    // A folder that cannot be listed has nothing that we could remove.
    if (list_folder(folder, entries) != 0) return;
    const std::string names[] = {database_file_name(catalogue_kind::sao), database_file_name(catalogue_kind::ppm),
                                 database_base};
    for (const folder_entry& e : entries) {
        if (e.is_folder) continue;
        for (const std::string& name : names) {
            const std::uint64_t id = partial_process(e.name, name);
            if (id == 0) continue;
            if (id == this_process_id() || !process_running(id)) remove_file(join_path(folder, e.name));
            break;
        }
    }
}

database_replacement::database_replacement(std::string database_name) : name_(std::move(database_name)) {
    if (const int error = follow_links(name_, target_); error != 0) raise_database_error(database_step::write, error, name_);
    remove_leftovers(folder_of(target_), base_name(target_));
    new_file_ = new_file_name(target_);
    // An existing database must be one that we may write, as before.
    int error = 0;
    file old = file::open_existing(target_, error);
    if (error == 0) {
        old_exists_ = true;
        error = old.close();
    } else if (io_error_code(error) == 2) {  // none yet
        error = 0;
    } else if (held_open_without_sharing(error)) {
        // A system error number would tell the user nothing here.
        throw run_error(name_ + " is open in another program, which lets no other program write it; close that "
                                "program and start again");
    }
    if (error != 0) raise_database_error(database_step::write, error, name_);
}

database_replacement::~database_replacement() {
    if (created_ && !in_place_) remove_file(new_file_);
}

std::size_t database_replacement::create(std::string_view header) {
    int error = 0;
    file f = file::create_new(new_file_, error);
    if (error != 0) raise_database_error(database_step::write, error, name_);
    created_ = true;
    const file_transfer written = f.write(header.data(), header.size());
    if (written.error != 0) raise_database_error(database_step::write, written.error, name_);
    if (const int closed = f.close(); closed != 0) raise_database_error(database_step::write, closed, name_);
    return written.count;
}

void database_replacement::put_in_place() {
    int error = 0;
    file f = file::open_existing(new_file_, error);
    if (error != 0) raise_database_error(database_step::write, error, name_);
    if ((error = f.sync()) != 0) raise_database_error(database_step::sync, error, name_);
    if ((error = f.close()) != 0) raise_database_error(database_step::sync, error, name_);
    if (old_exists_ && (error = copy_permission_bits(target_, new_file_)) != 0)
        raise_database_error(database_step::write, error, name_);
    if ((error = replace_file(new_file_, target_)) != 0) {
        if (old_exists_ && held_by_another_program(error)) {
            // Nothing of either is lost: the old one stays, the new one is
            // kept beside it under a name that says what it is.
            const std::string kept = target_ + ".new";
            if (replace_file(new_file_, kept) == 0) {
                in_place_ = true;
                sync_folder(folder_of(target_));
                throw run_error(name_ + " is open in another program and could not be replaced; the new database is " +
                                base_name(kept) + ", for when that program is closed");
            }
        }
        raise_database_error(database_step::replace, error, name_);
    }
    in_place_ = true;
    if ((error = sync_folder(folder_of(target_))) != 0) raise_database_error(database_step::sync_folder, error, name_);
}

database_appender::database_appender(std::string file_name, std::size_t block_records)
    : file_name_(std::move(file_name)),
      block_records_(block_records),
      pending_(new std::uint8_t[block_records * record_size]) {}

database_appender::~database_appender() = default;

void database_appender::open() {
    int error = 0;
    file_ = file::open_existing(file_name_, error);
    if (error != 0) raise_database_error(database_step::write, error, database_name_of(file_name_));
    std::int64_t end = 0;
    error = file_.size(end);
    if (error == 0) error = file_.seek(end);
    if (error != 0) {
        file_ = file();
        raise_database_error(database_step::write, error, database_name_of(file_name_));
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
    raise_database_error(database_step::write, written.error, database_name_of(file_name_));
}

void database_appender::close() {
    if (!file_.is_open()) return;
    flush();
    if (const int closed = file_.close(); closed != 0)
        raise_database_error(database_step::write, closed, database_name_of(file_name_));
}

}  // namespace tavirconv
