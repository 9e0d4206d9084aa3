#include "database/io_error.h"

#include "system/file.h"

namespace tavirconv {

std::string io_error_message(int code) {
    switch (code) {
    case 2: return "File not found";
    case 3: return "Invalid filename";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 100: return "Read beyond end of file";
    case 101: return "Disk full";
    case 106: return "Invalid numeric input";
    default: return "I/O error " + std::to_string(code);
    }
}

void raise_io_error(int system_error) { throw run_error(io_error_message(io_error_code(system_error))); }

std::string database_error_message(database_step step, int system_error, const std::string& name) {
    const std::string cause = io_error_message(io_error_code(system_error));
    switch (step) {
    case database_step::write: return "Cannot write " + name + ": " + cause;
    case database_step::sync: return "Cannot save " + name + " to the disk: " + cause;
    case database_step::replace: return "Cannot replace " + name + " with the new database: " + cause;
    case database_step::sync_folder:
        return "The new " + name + " is in place, but its folder could not be saved to the disk: " + cause;
    }
    return cause;
}

void raise_database_error(database_step step, int system_error, const std::string& name) {
    throw run_error(database_error_message(step, system_error, name));
}

}  // namespace tavirconv
