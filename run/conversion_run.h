// The conversion run: what the Start button does.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run/band_pass.h"
#include "run/catalogue_scan.h"
#include "run/window_operations.h"

namespace tavirconv {

enum class run_ending {
    completed,       // every band written; "Ready" box or power-down done
    epoch_rejected,  // epoch1 flagged red; nothing else happened
    load_failed,     // catalogue unreadable; beep and caption; file untouched
    header_short,    // header write came up short; "Error" box shown
    stopped,         // stop key held at the end of a band: end the program
    failed,          // an error ended the run; error_text is the error box text
};

struct run_result {
    run_ending ending = run_ending::completed;
    std::int32_t stars_done = 0;
    // For run_ending::failed: the error's message with the closing full stop,
    // exactly as the error box shows it.
    std::string error_text;
    // Whether the catalogue was read to its end, and how many of its star
    // lines (or records) failed a conversion (counted by the streaming read
    // only).
    bool catalogue_read = false;
    std::int64_t rejected_lines = 0;
    // What its format calls a star record: "lines" or "records".
    std::string record_word = "lines";
    // What the format's closing summary says of the reading.
    std::vector<std::string> notes;
};

struct run_options {
    // Load the catalogue whole and run every band as its own scan through
    // the reader, one write request per record. Slow; the same observable
    // result as the default path. Only for a catalogue of one file in a
    // fixed-column layout; any other is read the default way.
    bool straightforward = false;
    // The catalogue's files and folders, read in this order as one
    // catalogue; none: the name in the edit box of the run's kind.
    std::vector<std::string> catalogue_names;
    // Read the catalogue named "-" from standard input.
    bool catalogue_from_standard_input = false;
    // The catalogue's format; null finds it by content.
    const catalogue_format* format = nullptr;
    // The epoch of the catalogue's positions, for a catalogue that does not
    // say.
    std::optional<double> position_epoch;
    // How long the catalogue is read before its progress is shown.
    std::chrono::milliseconds reading_progress_delay{750};
    // Where rejected star lines are reported, if anywhere.
    reject_sink* rejects = nullptr;
    scan_setting scan;
    // How much diagnostic text the band passes keep to write again.
    std::size_t kept_diagnostic_text = default_kept_diagnostic_text;
};

// Runs one conversion from the settings in the window.
run_result start_run(window_operations& ops, const run_options& options = {});

// The text an error box shows for an error message: the message, with a
// full stop added when it is not empty and its last character sorts after '.'.
std::string error_box_text(const std::string& message);

}  // namespace tavirconv
