// I/O errors of the star database file and their messages.
#pragma once

#include <string>

#include "catalogue/arithmetic.h"

namespace tavirconv {

// "File not found", "Disk full", ... or "I/O error N", for a code of
// io_error_code() (system/file.h).
std::string io_error_message(int code);

// Raises the I/O error for a failed system call's error number.
[[noreturn]] void raise_io_error(int system_error);

// The steps of writing the star database, as its I/O errors name them.
enum class database_step {
    write,        // creating, writing or closing the new file
    sync,         // making it durable
    replace,      // putting it in place of the old one
    sync_folder,  // making the replacement durable
};

// The message of a failed step for the database `name`: "Cannot write
// sao_tavr.dat: Disk full", and so on.
std::string database_error_message(database_step step, int system_error, const std::string& name);
[[noreturn]] void raise_database_error(database_step step, int system_error, const std::string& name);

}  // namespace tavirconv
