// Processes over POSIX calls.
#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "system/process.h"

namespace tavirconv {

std::uint64_t this_process_id() { return static_cast<std::uint64_t>(::getpid()); }

bool process_running(std::uint64_t id) {
    const auto pid = static_cast<pid_t>(id);
    if (pid <= 0 || static_cast<std::uint64_t>(pid) != id) return false;
    // Signal 0 only asks whether the process is there.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace tavirconv
