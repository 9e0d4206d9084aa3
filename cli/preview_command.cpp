#include <algorithm>
#include <cstdio>

#include "cli/commands.h"
#include "database/database_reader.h"
#include "database/io_error.h"
#include "inspect/inspect_report.h"
#include "preview/canvas.h"
#include "system/file.h"

namespace tavirconv {

namespace {

// An existing file that is not a PNG picture (the database itself, a
// catalogue, anything else) is not written over.
bool may_write_picture_to(const std::string& name) {
    int error = 0;
    file existing = file::open_for_reading(name, error);
    if (!existing.is_open()) return true;
    static constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    unsigned char start[8] = {};
    std::size_t got = 0;
    while (got < sizeof start) {
        const file_transfer t = existing.read(start + got, sizeof start - got);
        if (t.error != 0 || t.count == 0) break;
        got += t.count;
    }
    return got == 0 || (got == sizeof start && std::equal(start, start + got, signature));
}

}  // namespace

bool preview_available() { return true; }

int run_preview(const preview_settings& settings) {
    if (!may_write_picture_to(settings.output)) {
        std::fprintf(stderr,
                     "tavirconv-cli: %s exists and is not a PNG picture; it is left as it is. "
                     "Give -o a new name or that of a picture to replace\n",
                     settings.output.c_str());
        return exit_usage;
    }
    if (std::string failure; !drawing_library_ready(failure)) {
        std::fprintf(stderr, "tavirconv-cli: %s; no picture written\n", failure.c_str());
        return exit_failed;
    }
    sky_map map(settings.map);
    database_scan scan;
    int error = 0;
    if (!scan_database(settings.file, [&map](std::int64_t, const stored_star& star) { map.add(star); }, scan,
                       error)) {
        std::fprintf(stderr, "tavirconv-cli: cannot read %s: %s.\n", settings.file.c_str(),
                     io_error_message(io_error_code(error)).c_str());
        return exit_failed;
    }
    if (!scan.header || !scan.header->kind) {
        // Not a star database, or too little of one to show.
        std::fprintf(stderr, "tavirconv-cli: %s: %s; no picture written\n", settings.file.c_str(),
                     describe_fault(*scan.first_fault).c_str());
        return exit_failed;
    }
    std::string failure;
    const std::string png =
        map.finish_png(map_caption(scan.header, scan.records, map.drawn(), settings.map.limit_tenths), failure);
    if (png.empty()) {
        std::fprintf(stderr, "tavirconv-cli: the picture could not be drawn: %s\n", failure.c_str());
        return exit_failed;
    }
    file out = file::create(settings.output, error);
    if (out.is_open()) {
        error = out.write_all(png.data(), png.size()).error;
        const int closing = out.close();
        if (error == 0) error = closing;
    }
    if (error != 0) {
        std::fprintf(stderr, "tavirconv-cli: cannot write %s: %s.\n", settings.output.c_str(),
                     io_error_message(io_error_code(error)).c_str());
        return exit_failed;
    }
    if (scan.first_fault) {
        // The picture shows every whole record; the fault still fails the run.
        std::fprintf(stderr, "tavirconv-cli: %s: %s; the picture shows the whole records\n", settings.file.c_str(),
                     describe_fault(*scan.first_fault).c_str());
        return exit_failed;
    }
    return exit_ok;
}

}  // namespace tavirconv
