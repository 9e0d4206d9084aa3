// tavirconv-cli built without the drawing library: preview says so.
#include <cstdio>

#include "cli/commands.h"

namespace tavirconv {

bool preview_available() { return false; }

int run_preview(const preview_settings&) {
    std::fprintf(stderr,
                 "tavirconv-cli: preview is not in this build (it was built without the Cairo drawing "
                 "library); use a build that has it, or 'inspect' to read the database\n");
    return exit_usage;
}

}  // namespace tavirconv
