// tavirconv-cli: converts a star catalogue into the TAVIR star database from
// the command line, with the window program's defaults.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "cli/cli_front_end.h"
#include "cli/rejects_file.h"
#include "database/io_error.h"
#include "database/star_database.h"
#include "run/conversion_run.h"
#include "system/file.h"

namespace {

using namespace tavirconv;

constexpr int exit_ok = 0;
constexpr int exit_failed = 1;
constexpr int exit_usage = 2;
constexpr int exit_interrupted = 130;

constexpr const char* usage_text =
    "Usage: tavirconv-cli [--catalogue sao|ppm] [--input FILE] [--epoch TEXT]\n"
    "                     [--limit MAG] [--step 0.1|1|3|25] [--rejects FILE]\n"
    "                     [--help] [--version]\n"
    "\n"
    "Converts a star catalogue in the SAO or PPM text layout into the TAVIR star\n"
    "database sao_tavr.dat or ppm_tavr.dat in the current directory.\n"
    "\n"
    "  --catalogue sao|ppm  catalogue layout (default sao)\n"
    "  --input FILE         catalogue file (default sao_complete.txt or ppm_complete.txt);\n"
    "                       - reads standard input; gzip-compressed files are read as such\n"
    "  --epoch TEXT         year the positions are carried to (default 2016)\n"
    "  --limit MAG          faintest magnitude, 2.0 to 23.4 in tenths (default 14.0)\n"
    "  --step 0.1|1|3|25    width of the brightness bands; 25 is no sorting (default 0.1)\n"
    "  --rejects FILE       list the star lines that failed a conversion in FILE,\n"
    "                       one per line: LINE<TAB>FIELD<TAB>TEXT\n"
    "\n"
    "Progress goes to standard error, ending with the number of rejected star lines;\n"
    "diagnostics of unknown spectral letters go to standard output. Ctrl-C stops at\n"
    "the end of the current band.\n"
    "Exit status: 0 done, 1 the conversion failed, 2 bad usage or epoch, 130 interrupted.\n";

void on_interrupt(int) {
    interrupt_requested.store(true);
    // A second Ctrl-C ends the program at once.
    std::signal(SIGINT, SIG_DFL);
}

int usage_error(const std::string& message) {
    std::fprintf(stderr, "tavirconv-cli: %s\nTry 'tavirconv-cli --help'.\n", message.c_str());
    return exit_usage;
}

// "14", "14.0", "2.5": tenths from 20 to 234, at most one decimal.
std::optional<int> parse_limit(std::string_view text) {
    int whole = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        whole = whole * 10 + (text[i] - '0');
        if (whole > 1000) return std::nullopt;
    }
    if (i == 0) return std::nullopt;
    int tenths = whole * 10;
    if (i < text.size()) {
        if (text[i] != '.' || i + 2 != text.size() || text[i + 1] < '0' || text[i + 1] > '9')
            return std::nullopt;
        tenths += text[i + 1] - '0';
    }
    if (tenths < 20 || tenths > 234) return std::nullopt;
    return tenths;
}

// Whether two names reach the same file; a name of no existing file is
// compared as the path it would have.
bool same_file(const std::string& a, const std::string& b) {
    std::error_code error_a, error_b;
    if (std::filesystem::equivalent(a, b, error_a)) return true;
    const auto ca = std::filesystem::weakly_canonical(a, error_a);
    const auto cb = std::filesystem::weakly_canonical(b, error_b);
    return !error_a && !error_b && ca == cb;
}

std::optional<toggle> parse_step(std::string_view text) {
    if (text == "0.1") return toggle::sort_tenth;
    if (text == "1" || text == "1.0") return toggle::sort_one;
    if (text == "3" || text == "3.0") return toggle::sort_three;
    if (text == "25" || text == "25.0") return toggle::sort_none;
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    reopen_closed_standard_streams();
    cli_settings settings;
    std::optional<std::string> rejects_name;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage_text, stdout);
            return exit_ok;
        }
        if (arg == "--version") {
            std::printf("tavirconv-cli %s\n", TAVIRCONV_VERSION);
            return exit_ok;
        }
        std::string_view name = arg;
        std::optional<std::string> value;
        if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = std::string(arg.substr(eq + 1));
        }
        if (name != "--catalogue" && name != "--input" && name != "--epoch" && name != "--limit" &&
            name != "--step" && name != "--rejects")
            return usage_error("unknown option '" + std::string(arg) + "'");
        if (!value) {
            if (i + 1 >= argc) return usage_error("option '" + std::string(name) + "' needs a value");
            value = argv[++i];
        }
        if (name == "--catalogue") {
            if (*value != "sao" && *value != "ppm")
                return usage_error("--catalogue must be sao or ppm, not '" + *value + "'");
            settings.sao = *value == "sao";
        } else if (name == "--input") {
            settings.input = *value;
        } else if (name == "--rejects") {
            rejects_name = *value;
        } else if (name == "--epoch") {
            settings.epoch = *value;
        } else if (name == "--limit") {
            auto tenths = parse_limit(*value);
            if (!tenths)
                return usage_error("--limit must be a magnitude from 2.0 to 23.4 with at most one decimal, not '" +
                                   *value + "'");
            settings.spin_position = *tenths;
        } else {
            auto step = parse_step(*value);
            if (!step) return usage_error("--step must be 0.1, 1, 3 or 25, not '" + *value + "'");
            settings.step = *step;
        }
    }

    // Ctrl-C stops at the end of the band; a closed pipe or a file-size limit
    // shows up as a failed write instead of ending the program.
    std::signal(SIGINT, on_interrupt);
    std::signal(SIGPIPE, SIG_IGN);
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif

    const bool from_standard_input = settings.input && *settings.input == "-";
    rejects_file rejects;
    if (rejects_name) {
        const std::string catalogue = settings.input.value_or(settings.sao ? "sao_complete.txt" : "ppm_complete.txt");
        if (!from_standard_input && same_file(*rejects_name, catalogue))
            return usage_error("the rejects file must not be the catalogue itself");
        if (same_file(*rejects_name, database_file_name(settings.sao ? catalogue_kind::sao : catalogue_kind::ppm)))
            return usage_error("the rejects file must not be the star database");
        if (const int error = rejects.create(*rejects_name); error != 0)
            return usage_error("cannot create the rejects file '" + *rejects_name +
                               "': " + io_error_message(io_error_code(error)));
    }

    cli_front_end front_end(settings);
    run_options options;
    options.catalogue_from_standard_input = from_standard_input;
    if (rejects_name) options.rejects = &rejects;
    const run_result result = start_run(front_end, options);
    front_end.end_progress();
    front_end.flush_diagnostics();

    int status = exit_failed;
    switch (result.ending) {
    case run_ending::completed: status = exit_ok; break;
    case run_ending::epoch_rejected:
        std::fprintf(stderr,
                     "tavirconv-cli: invalid epoch \"%s\": give a year such as 2016 or 2016.5, "
                     "with no blanks after it\n",
                     settings.epoch.c_str());
        status = exit_usage;
        break;
    case run_ending::load_failed: std::fprintf(stderr, "%s\n", front_end.caption().c_str()); break;
    case run_ending::header_short: break;
    case run_ending::stopped:
        std::fprintf(stderr, "Stopped after the band above; the database holds the bands done so far.\n");
        status = exit_interrupted;
        break;
    case run_ending::failed: std::fprintf(stderr, "%s\n", result.error_text.c_str()); break;
    }

    if (rejects_name) {
        if (const int error = rejects.close(); error != 0) {
            std::fprintf(stderr, "tavirconv-cli: the rejects file '%s' could not be written: %s\n",
                         rejects_name->c_str(), io_error_message(io_error_code(error)).c_str());
            if (status == exit_ok) status = exit_failed;
        }
    }
    // The last word: what the catalogue lost.
    if (result.catalogue_read) {
        std::string count = result.rejected_lines == 0 ? "none" : std::to_string(result.rejected_lines);
        if (rejects_name && result.rejected_lines > 0) count += " (listed in " + *rejects_name + ")";
        std::fprintf(stderr, "Rejected star lines: %s\n", count.c_str());
    }
    return status;
}
