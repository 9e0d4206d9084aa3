#include <csignal>

#include "cli/cli_front_end.h"
#include "cli/console.h"

namespace tavirconv {

namespace {

void on_interrupt(int) {
    interrupt_requested.store(true);
    std::signal(SIGINT, SIG_DFL);
}

}  // namespace

void prepare_standard_streams() {
    std::signal(SIGPIPE, SIG_IGN);
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

void catch_interrupt() { std::signal(SIGINT, on_interrupt); }

}  // namespace tavirconv
