// The power-down after a completed run: enable the shutdown privilege in
// the program's own token, then ask the system to power off at once.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace tavirconv::win32 {

// The system calls that power_down() makes, in the order made. The program
// takes them from the system (system_shutdown_calls()); tests hand in
// stand-ins, so that no test ever asks the real system to power off.
struct shutdown_calls {
    std::function<HANDLE()> get_current_process;
    std::function<BOOL(HANDLE process, DWORD access, HANDLE* token)> open_process_token;
    std::function<BOOL(const char* system, const char* name, LUID* luid)> lookup_privilege_value;
    std::function<BOOL(HANDLE token, BOOL disable_all, TOKEN_PRIVILEGES* state, DWORD length,
                       TOKEN_PRIVILEGES* previous, DWORD* returned)>
        adjust_token_privileges;
    std::function<DWORD()> get_last_error;
    std::function<BOOL(UINT flags, DWORD reason)> exit_windows;
    std::function<BOOL(HANDLE)> close_handle;
};

// The calls of the running system up to the request itself: every call but
// exit_windows, which is left empty.
shutdown_calls system_token_calls();

// All the calls of the running system, ExitWindowsEx among them. Only the
// program has this (power_down_system.cpp).
shutdown_calls system_shutdown_calls();

// Returns "Shutdown Initiated" when the system accepted the request,
// "Shutdown failed with N" (N the system's error code, in decimal) when it
// refused it, and an empty text when the privilege could not be enabled and
// nothing was requested. Never throws and shows nothing. The token handle is
// closed before it returns.
std::string power_down(const shutdown_calls& calls);

}  // namespace tavirconv::win32
