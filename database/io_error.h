// I/O errors of the star database file and their messages.
#pragma once

#include <string>

#include "catalogue/arithmetic.h"

namespace tavirconv {

// The I/O error code for a system error number: 2, 3, 4, 5 and 101 for the
// errors that have a message of their own, the number itself otherwise.
int io_error_code(int system_error);

// "File not found", "Disk full", ... or "I/O error N".
std::string io_error_message(int code);

// Raises the I/O error for a failed system call's error number.
[[noreturn]] void raise_io_error(int system_error);

}  // namespace tavirconv
