#include "app/win32/power_down.h"

namespace tavirconv::win32 {

namespace {

constexpr DWORD token_access = TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY;  // 0x28
constexpr UINT power_off_now = EWX_POWEROFF | EWX_FORCE;               // 0x0C

// Closes the token whichever way power_down() leaves.
struct token_handle {
    const shutdown_calls& calls;
    HANDLE handle = nullptr;
    ~token_handle() {
        if (handle != nullptr) calls.close_handle(handle);
    }
};

}  // namespace

shutdown_calls system_token_calls() {
    shutdown_calls calls;
    calls.get_current_process = [] { return ::GetCurrentProcess(); };
    calls.open_process_token = [](HANDLE process, DWORD access, HANDLE* token) {
        return ::OpenProcessToken(process, access, token);
    };
    calls.lookup_privilege_value = [](const char* system, const char* name, LUID* luid) {
        return ::LookupPrivilegeValueA(system, name, luid);
    };
    calls.adjust_token_privileges = [](HANDLE token, BOOL disable_all, TOKEN_PRIVILEGES* state, DWORD length,
                                       TOKEN_PRIVILEGES* previous, DWORD* returned) {
        return ::AdjustTokenPrivileges(token, disable_all, state, length, previous, returned);
    };
    calls.get_last_error = [] { return ::GetLastError(); };
    calls.close_handle = [](HANDLE h) { return ::CloseHandle(h); };
    return calls;
}

std::string power_down(const shutdown_calls& calls) {
    token_handle token{calls};
    if (!calls.open_process_token(calls.get_current_process(), token_access, &token.handle)) {
        token.handle = nullptr;
        return {};
    }
    TOKEN_PRIVILEGES enable{};
    if (!calls.lookup_privilege_value(nullptr, "SeShutdownPrivilege", &enable.Privileges[0].Luid)) return {};
    enable.PrivilegeCount = 1;
    enable.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    static_assert(sizeof(TOKEN_PRIVILEGES) == 16, "one privilege: count, identifier, attributes");
    TOKEN_PRIVILEGES previous{};
    DWORD returned = 0;
    // Its result says nothing about a privilege the account lacks: only the
    // last error (ERROR_NOT_ALL_ASSIGNED) does.
    calls.adjust_token_privileges(token.handle, FALSE, &enable, sizeof enable, &previous, &returned);
    if (calls.get_last_error() != ERROR_SUCCESS) return {};

    if (calls.exit_windows(power_off_now, 0)) return "Shutdown Initiated";
    return "Shutdown failed with " + std::to_string(calls.get_last_error());
}

}  // namespace tavirconv::win32
