// This process and others, as the converter needs to know them: by number.
//
// One header, one implementation per system (process_posix.cpp,
// process_win32.cpp).
#pragma once

#include <cstdint>

namespace tavirconv {

// The number the system knows this process by.
std::uint64_t this_process_id();

// Whether a process of that number is running now. A number the system
// does not let us look at counts as running.
bool process_running(std::uint64_t id);

}  // namespace tavirconv
