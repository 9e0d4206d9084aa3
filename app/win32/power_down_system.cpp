// The real system calls of the power-down. Only the program links this:
// the tests build power_down() over stand-ins.
#include "app/win32/power_down.h"

namespace tavirconv::win32 {

shutdown_calls system_shutdown_calls() {
    return {
        [] { return ::GetCurrentProcess(); },
        [](HANDLE process, DWORD access, HANDLE* token) { return ::OpenProcessToken(process, access, token); },
        [](const char* system, const char* name, LUID* luid) { return ::LookupPrivilegeValueA(system, name, luid); },
        [](HANDLE token, BOOL disable_all, TOKEN_PRIVILEGES* state, DWORD length, TOKEN_PRIVILEGES* previous,
           DWORD* returned) {
            return ::AdjustTokenPrivileges(token, disable_all, state, length, previous, returned);
        },
        [] { return ::GetLastError(); },
        [](UINT flags, DWORD reason) { return ::ExitWindowsEx(flags, reason); },
        [](HANDLE h) { return ::CloseHandle(h); },
    };
}

}  // namespace tavirconv::win32
