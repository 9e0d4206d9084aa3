// power_down() on Windows over stand-in system calls: every outcome, the
// calls it makes with their arguments, and the token always closed. No test
// here can reach the real ExitWindowsEx: it is not even linked in.
#include "app/win32/power_down.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tavirconv::win32 {
namespace {

const HANDLE fake_process = reinterpret_cast<HANDLE>(0x1234);
const HANDLE fake_token = reinterpret_cast<HANDLE>(0x5678);

// A system whose answers the test sets, recording the calls made.
struct stand_in_system {
    BOOL token_opens = TRUE;
    BOOL privilege_found = TRUE;
    DWORD error_after_adjusting = ERROR_SUCCESS;
    BOOL shutdown_accepted = TRUE;
    DWORD error_after_shutdown = 0;

    std::vector<std::string> calls;
    DWORD last_error = 0;
    DWORD access = 0;
    std::string privilege;
    TOKEN_PRIVILEGES new_state{};
    DWORD length = 0;
    bool previous_state_asked = false;
    UINT shutdown_flags = 0;
    DWORD shutdown_reason = 99;
    int tokens_closed = 0;

    shutdown_calls bind() {
        return {
            [this] {
                calls.push_back("GetCurrentProcess");
                return fake_process;
            },
            [this](HANDLE process, DWORD a, HANDLE* token) {
                calls.push_back("OpenProcessToken");
                EXPECT_EQ(process, fake_process);
                access = a;
                if (token_opens) *token = fake_token;
                return token_opens;
            },
            [this](const char* system, const char* name, LUID* luid) {
                calls.push_back("LookupPrivilegeValueA");
                EXPECT_EQ(system, nullptr);
                privilege = name;
                luid->LowPart = 19;
                luid->HighPart = 0;
                return privilege_found;
            },
            [this](HANDLE token, BOOL disable_all, TOKEN_PRIVILEGES* state, DWORD l, TOKEN_PRIVILEGES* previous,
                   DWORD* returned) {
                calls.push_back("AdjustTokenPrivileges");
                EXPECT_EQ(token, fake_token);
                EXPECT_FALSE(disable_all);
                new_state = *state;
                length = l;
                previous_state_asked = previous != nullptr && returned != nullptr;
                last_error = error_after_adjusting;
                return TRUE;  // as the system answers even when the account lacks the privilege
            },
            [this] {
                calls.push_back("GetLastError");
                return last_error;
            },
            [this](UINT flags, DWORD reason) {
                calls.push_back("ExitWindowsEx");
                shutdown_flags = flags;
                shutdown_reason = reason;
                last_error = error_after_shutdown;
                return shutdown_accepted;
            },
            [this](HANDLE h) {
                calls.push_back("CloseHandle");
                EXPECT_EQ(h, fake_token);
                ++tokens_closed;
                return TRUE;
            },
        };
    }
};

TEST(PowerDown, EveryOutcomeGivesItsTextAndClosesTheToken) {
    const struct {
        const char* what;
        BOOL token_opens, privilege_found;
        DWORD error_after_adjusting;
        BOOL shutdown_accepted;
        DWORD error_after_shutdown;
        const char* text;
        bool shutdown_requested;
    } cases[] = {
        {"accepted", TRUE, TRUE, ERROR_SUCCESS, TRUE, 0, "Shutdown Initiated", true},
        {"refused", TRUE, TRUE, ERROR_SUCCESS, FALSE, 1190, "Shutdown failed with 1190", true},
        {"refused, largest code", TRUE, TRUE, ERROR_SUCCESS, FALSE, 0xFFFFFFFF, "Shutdown failed with 4294967295",
         true},
        {"privilege not held", TRUE, TRUE, ERROR_NOT_ALL_ASSIGNED, TRUE, 0, "", false},
        {"adjustment failed", TRUE, TRUE, ERROR_INVALID_HANDLE, TRUE, 0, "", false},
        {"privilege unknown", TRUE, FALSE, ERROR_SUCCESS, TRUE, 0, "", false},
        {"token not opened", FALSE, TRUE, ERROR_SUCCESS, TRUE, 0, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stand_in_system system;
        system.token_opens = c.token_opens;
        system.privilege_found = c.privilege_found;
        system.error_after_adjusting = c.error_after_adjusting;
        system.shutdown_accepted = c.shutdown_accepted;
        system.error_after_shutdown = c.error_after_shutdown;
        EXPECT_EQ(power_down(system.bind()), c.text);
        const bool requested =
            std::find(system.calls.begin(), system.calls.end(), "ExitWindowsEx") != system.calls.end();
        EXPECT_EQ(requested, c.shutdown_requested);
        EXPECT_EQ(system.tokens_closed, c.token_opens ? 1 : 0);
        if (c.token_opens) {
            EXPECT_EQ(system.calls.back(), "CloseHandle");
        }
    }
}

TEST(PowerDown, MakesTheCallsInOrderWithTheirArguments) {
    stand_in_system system;
    EXPECT_EQ(power_down(system.bind()), "Shutdown Initiated");
    const std::vector<std::string> in_order = {"GetCurrentProcess", "OpenProcessToken", "LookupPrivilegeValueA",
                                               "AdjustTokenPrivileges", "GetLastError", "ExitWindowsEx",
                                               "CloseHandle"};
    EXPECT_EQ(system.calls, in_order);
    EXPECT_EQ(system.access, 0x28u);
    EXPECT_EQ(system.privilege, "SeShutdownPrivilege");
    EXPECT_EQ(system.new_state.PrivilegeCount, 1u);
    EXPECT_EQ(system.new_state.Privileges[0].Luid.LowPart, 19u);
    EXPECT_EQ(system.new_state.Privileges[0].Attributes, static_cast<DWORD>(SE_PRIVILEGE_ENABLED));
    EXPECT_EQ(system.length, 16u);
    EXPECT_TRUE(system.previous_state_asked);
    EXPECT_EQ(system.shutdown_flags, 0x0Cu);
    EXPECT_EQ(system.shutdown_reason, 0u);
}

TEST(PowerDown, ARefusalReadsTheErrorRightAfterIt) {
    stand_in_system system;
    system.shutdown_accepted = FALSE;
    system.error_after_shutdown = 1190;
    EXPECT_EQ(power_down(system.bind()), "Shutdown failed with 1190");
    const std::vector<std::string> tail(system.calls.end() - 3, system.calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"ExitWindowsEx", "GetLastError", "CloseHandle"}));
}

// The real token calls are harmless and run here for real; only the request
// itself is a stand-in. Wine grants the privilege, so the request is made.
TEST(PowerDown, RealTokenCallsReachAStandInRequest) {
    shutdown_calls calls = system_token_calls();
    int requests = 0;
    calls.exit_windows = [&](UINT flags, DWORD) {
        ++requests;
        EXPECT_EQ(flags, static_cast<UINT>(EWX_POWEROFF | EWX_FORCE));
        ::SetLastError(1190);
        return FALSE;
    };
    const std::string text = power_down(calls);
    EXPECT_TRUE(text.empty() || text == "Shutdown failed with 1190") << text;
    EXPECT_EQ(requests, text.empty() ? 0 : 1);
}

}  // namespace
}  // namespace tavirconv::win32
