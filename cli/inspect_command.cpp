#include <cstdio>

#include "cli/commands.h"
#include "database/database_reader.h"
#include "database/io_error.h"
#include "inspect/database_summary.h"
#include "inspect/inspect_report.h"
#include "system/file.h"

namespace tavirconv {

namespace {

// Standard output, written in large pieces; the first failed write is kept.
class output_text {
public:
    void add(std::string_view text) { write(text); }
    std::string& buffer() { return buffer_; }
    // Writes out the buffer when it has grown large, or always with `all`.
    void flush(bool all = false) {
        if (!all && buffer_.size() < (1u << 20)) return;
        write(buffer_);
        buffer_.clear();
    }
    int error() const { return error_; }

private:
    void write(std::string_view text) {
        if (error_ == 0 && !text.empty())
            error_ = file::standard_output().write_all(text.data(), text.size()).error;
    }
    std::string buffer_;
    int error_ = 0;
};

}  // namespace

int run_inspect(const inspect_settings& settings) {
    output_text out;
    database_summary summary;
    database_scan scan;
    int error = 0;
    bool read = false;
    if (settings.records) {
        out.add(records_heading());
        read = scan_database(
            settings.file,
            [&out](std::int64_t index, const stored_star& star) {
                append_record_line(out.buffer(), index, star);
                out.flush();
            },
            scan, error);
        out.flush(true);
    } else {
        read = scan_database(
            settings.file, [&summary](std::int64_t index, const stored_star& star) { summary.add(index, star); }, scan,
            error);
        if (read) out.add(inspect_report(settings.file, scan, summary));
    }
    if (!read) {
        std::fprintf(stderr, "tavirconv-cli: cannot read %s: %s.\n", settings.file.c_str(),
                     io_error_message(io_error_code(error)).c_str());
        return exit_failed;
    }
    if (out.error() != 0) {
        std::fprintf(stderr, "tavirconv-cli: cannot write to standard output: %s.\n",
                     io_error_message(io_error_code(out.error())).c_str());
        return exit_failed;
    }
    if (scan.first_fault) {
        // The report names it already; the records leave it to standard error.
        if (settings.records) std::fprintf(stderr, "tavirconv-cli: %s: %s\n", settings.file.c_str(),
                                           describe_fault(*scan.first_fault).c_str());
        return exit_failed;
    }
    return exit_ok;
}

}  // namespace tavirconv
