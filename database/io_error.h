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

}  // namespace tavirconv
