// The subcommands of tavirconv-cli, each given its settings once the command
// line has been read. Each returns the program's exit status.
#pragma once

#include <optional>
#include <string>

#include "cli/cli_front_end.h"
#include "preview/sky_map.h"

namespace tavirconv {

inline constexpr int exit_ok = 0;
inline constexpr int exit_failed = 1;
inline constexpr int exit_usage = 2;
inline constexpr int exit_interrupted = 130;

// "tavirconv-cli: MESSAGE" on standard error; returns exit_usage.
int usage_error(const std::string& message);

// Converts a catalogue, as the window's Start button does; with a rejects
// file, lists the star lines that failed a conversion there.
int run_convert(const cli_settings& settings, const std::optional<std::string>& rejects_name);

struct inspect_settings {
    std::string file;
    bool records = false;  // every record as a tab-separated line instead of the report
};

// Reads a star database back and reports on it; 1 when it has a fault.
int run_inspect(const inspect_settings& settings);

struct preview_settings {
    std::string file;
    std::string output;  // the PNG file
    sky_map_settings map;
};

// Whether this build can draw a preview.
bool preview_available();

// Draws the sky map of a star database into a PNG file.
int run_preview(const preview_settings& settings);

}  // namespace tavirconv
