// Processes over the Win32 calls.
#include <windows.h>

#include "system/process.h"

namespace tavirconv {

std::uint64_t this_process_id() { return ::GetCurrentProcessId(); }

bool process_running(std::uint64_t id) {
    if (id == 0 || id > MAXDWORD) return false;
    const HANDLE h = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
    if (h == nullptr) return ::GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = ::GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
    ::CloseHandle(h);
    return running;
}

}  // namespace tavirconv
