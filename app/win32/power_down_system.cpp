// The request to power off, for real. Only the program links this: the
// tests build power_down() over stand-ins.
#include "app/win32/power_down.h"

namespace tavirconv::win32 {

shutdown_calls system_shutdown_calls() {
    shutdown_calls calls = system_token_calls();
    calls.exit_windows = [](UINT flags, DWORD reason) { return ::ExitWindowsEx(flags, reason); };
    return calls;
}

}  // namespace tavirconv::win32
