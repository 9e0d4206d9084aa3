#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>

#include "cli/cli_front_end.h"
#include "cli/console.h"

namespace tavirconv {

namespace {

// Called on a thread of its own. Answering FALSE hands the event on to the
// system, which ends the program.
BOOL WINAPI on_console_event(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    return interrupt_requested.exchange(true) ? FALSE : TRUE;
}

}  // namespace

void prepare_standard_streams() {
    std::fflush(stdout);
    std::fflush(stderr);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // The live progress line is redrawn with an erase-line sequence, which
    // a console of Windows 10 and later understands once asked to.
    const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (err != nullptr && err != INVALID_HANDLE_VALUE && ::GetConsoleMode(err, &mode))
        ::SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

void catch_interrupt() { ::SetConsoleCtrlHandler(on_console_event, TRUE); }

}  // namespace tavirconv
