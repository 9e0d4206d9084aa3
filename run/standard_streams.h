// Standard input, output and error as the program starts.
#pragma once

namespace tavirconv {

// Puts each closed standard stream on /dev/null. Otherwise the next file
// opened would take its number, and the star database would receive the
// diagnostics or the progress meant for the terminal.
void reopen_closed_standard_streams();

}  // namespace tavirconv
