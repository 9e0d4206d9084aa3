// What the command line needs of the system beyond its files: the standard
// streams and the interrupt key. One implementation per system.
#pragma once

namespace tavirconv {

// Makes the standard streams carry bytes exactly as written, with no
// line-end translation, so that every system writes the same output; and
// makes a closed pipe or a file-size limit show up as a failed write instead
// of ending the program.
void prepare_standard_streams();

// From here on the interrupt key (Ctrl-C) sets interrupt_requested, which
// the run takes as the stop key at the end of the band; a second press ends
// the program at once.
void catch_interrupt();

}  // namespace tavirconv
