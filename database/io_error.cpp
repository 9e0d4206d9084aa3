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

}  // namespace tavirconv
