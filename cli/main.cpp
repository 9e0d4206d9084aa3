// tavirconv-cli: converts a star catalogue into the TAVIR star database from
// the command line, with the window program's defaults, and reads such a
// database back (inspect, preview). This file only reads the command line.
#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_formats.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "system/file.h"
#include "system/loaded_library.h"

namespace {

using namespace tavirconv;

constexpr const char* description =
    "Converts a star catalogue (the SAO or PPM text layout, Tycho-2, UCAC4, or any\n"
    "catalogue its ReadMe describes) into the TAVIR star database sao_tavr.dat or\n"
    "ppm_tavr.dat in the current directory, and reads such a database back. Without\n"
    "a command it converts, as 'convert' does.\n";

constexpr const char* convert_footer =
    "Progress goes to standard error, ending with the number of rejected star lines;\n"
    "diagnostics of unknown spectral letters go to standard output. Ctrl-C stops at\n"
    "the end of the current band.\n"
    "Exit status: 0 done, 1 the conversion failed, 2 bad usage or epoch, 130 interrupted.";

constexpr const char* main_footer =
    "Progress goes to standard error, ending with the number of rejected star lines;\n"
    "diagnostics of unknown spectral letters go to standard output. Ctrl-C stops at\n"
    "the end of the current band.\n"
    "Exit status: 0 done, 1 the conversion failed or the database has a fault,\n"
    "2 bad usage or epoch, 130 interrupted. 'tavirconv-cli COMMAND --help' tells more.";

constexpr const char* inspect_footer =
    "The report goes to standard output. Exit status: 0 a whole database, 1 it\n"
    "cannot be read or has a fault (named with its byte), 2 bad usage.";

constexpr const char* preview_footer =
    "Exit status: 0 the picture is written, 1 the database cannot be read or has a\n"
    "fault (the picture still shows its whole records), 2 bad usage or no preview in\n"
    "this build. An existing file that is not a PNG picture is never written over.";

// The conversion's options as typed; checked once the whole line is read.
struct convert_texts {
    std::optional<std::string> catalogue, format, epoch, limit, step, rejects, position_epoch;
    std::vector<std::string> inputs;  // every --input, in order

    bool any() const {
        return catalogue || format || !inputs.empty() || epoch || limit || step || rejects || position_epoch;
    }
    // `more` (given after the command) over this (given before it); the
    // inputs of both, in the order typed.
    void take(const convert_texts& more) {
        for (auto [mine, theirs] : {std::pair{&catalogue, &more.catalogue}, {&format, &more.format},
                                    {&epoch, &more.epoch}, {&limit, &more.limit}, {&step, &more.step},
                                    {&rejects, &more.rejects}, {&position_epoch, &more.position_epoch}})
            if (*theirs) *mine = *theirs;
        inputs.insert(inputs.end(), more.inputs.begin(), more.inputs.end());
    }
};

void add_text_option(CLI::App& app, const std::string& name, std::optional<std::string>& into,
                     const std::string& value_name, const std::string& help) {
    app.add_option_function<std::string>(name, [&into](const std::string& v) { into = v; }, help)
        ->type_name(value_name);
}

void add_convert_options(CLI::App& app, convert_texts& t) {
    add_text_option(app, "--catalogue", t.catalogue, "sao|ppm",
                    "the database's catalogue kind: sao_tavr.dat or ppm_tavr.dat, and its header (default sao)");
    // Each --input adds one name.
    app.add_option_function<std::vector<std::string>>(
           "--input", [&t](const std::vector<std::string>& v) { t.inputs.insert(t.inputs.end(), v.begin(), v.end()); },
           "catalogue file or folder (default sao_complete.txt or ppm_complete.txt); given more than once, the "
           "files are read in that order as one catalogue; a folder's files are read in name order; - reads "
           "standard input; gzip-compressed files are read as such")
        ->type_name("FILE")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    add_text_option(app, "--format", t.format, "FORMAT",
                    "the catalogue's format: " + format_names_text() +
                        " (the default): found by content, and anything else is read in the layout of --catalogue");
    add_text_option(app, "--position-epoch", t.position_epoch, "YEAR",
                    "the epoch of the catalogue's positions, for a catalogue whose description does not give it");
    add_text_option(app, "--epoch", t.epoch, "TEXT", "year the positions are carried to (default 2016)");
    add_text_option(app, "--limit", t.limit, "MAG", "faintest magnitude, 2.0 to 23.4 in tenths (default 14.0)");
    add_text_option(app, "--step", t.step, "0.1|1|3|25",
                    "width of the brightness bands; 25 is no sorting (default 0.1)");
    add_text_option(app, "--rejects", t.rejects, "FILE",
                    "list the star lines that failed a conversion in FILE, one per line: LINE<TAB>FIELD<TAB>TEXT");
}

// "14", "14.0", "-1.5": a magnitude with at most one decimal, in tenths, if
// it lies from `lowest` to `highest` tenths.
std::optional<int> parse_tenths(std::string_view text, int lowest, int highest) {
    const bool negative = text.starts_with('-');
    if (negative) text.remove_prefix(1);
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
    if (negative) tenths = -tenths;
    if (tenths < lowest || tenths > highest) return std::nullopt;
    return tenths;
}

// "1991.25", "2000": a year, as a plain decimal number.
std::optional<double> parse_year(const std::string& text) {
    if (text.empty() || text.size() > 32 || text.find_first_not_of("+-.0123456789") != std::string::npos)
        return std::nullopt;
    double year = 0;
    const char* end = text.data() + text.size();
    const char* begin = text.data() + (text.front() == '+' ? 1 : 0);
    const auto [at, error] = std::from_chars(begin, end, year);
    if (error != std::errc() || at != end || year < -100000 || year > 100000) return std::nullopt;
    return year;
}

std::optional<toggle> parse_step(std::string_view text) {
    if (text == "0.1") return toggle::sort_tenth;
    if (text == "1" || text == "1.0") return toggle::sort_one;
    if (text == "3" || text == "3.0") return toggle::sort_three;
    if (text == "25" || text == "25.0") return toggle::sort_none;
    return std::nullopt;
}

// The settings of a conversion, or the exit status of a usage error.
std::optional<cli_settings> convert_settings(const convert_texts& t, int& status) {
    cli_settings settings;
    if (t.catalogue) {
        if (*t.catalogue != "sao" && *t.catalogue != "ppm") {
            status = usage_error("--catalogue must be sao or ppm, not '" + *t.catalogue + "'");
            return std::nullopt;
        }
        settings.sao = *t.catalogue == "sao";
    }
    settings.inputs = t.inputs;
    if (t.format) {
        const catalogue_format* format = format_named(*t.format);
        if (format == nullptr && *t.format != "auto") {
            status = usage_error("--format must be " + format_names_text() + ", not '" + *t.format + "'");
            return std::nullopt;
        }
        settings.format = format;
    }
    if (t.position_epoch) {
        const auto year = parse_year(*t.position_epoch);
        if (!year) {
            status = usage_error("--position-epoch must be a year such as 1991.25, not '" + *t.position_epoch + "'");
            return std::nullopt;
        }
        settings.position_epoch = *year;
    }
    if (t.epoch) settings.epoch = *t.epoch;
    if (t.limit) {
        const auto tenths = t.limit->starts_with('-') ? std::nullopt : parse_tenths(*t.limit, 20, 234);
        if (!tenths) {
            status = usage_error("--limit must be a magnitude from 2.0 to 23.4 with at most one decimal, not '" +
                                 *t.limit + "'");
            return std::nullopt;
        }
        settings.spin_position = *tenths;
    }
    if (t.step) {
        const auto step = parse_step(*t.step);
        if (!step) {
            status = usage_error("--step must be 0.1, 1, 3 or 25, not '" + *t.step + "'");
            return std::nullopt;
        }
        settings.step = *step;
    }
    return settings;
}

struct preview_texts {
    std::string projection = "hammer-aitoff";
    std::optional<std::string> width, limit;
};

std::optional<preview_settings> checked_preview(preview_settings settings, const preview_texts& t, int& status) {
    if (t.projection == "hammer-aitoff" || t.projection == "hammer") {
        settings.map.projection = map_projection::hammer_aitoff;
    } else if (t.projection == "equirectangular") {
        settings.map.projection = map_projection::equirectangular;
    } else {
        status = usage_error("--projection must be hammer-aitoff or equirectangular, not '" + t.projection + "'");
        return std::nullopt;
    }
    if (t.width) {
        int width = 0;
        bool ok = !t.width->empty() && t.width->size() <= 5;
        for (char c : *t.width) {
            ok = ok && c >= '0' && c <= '9';
            if (ok) width = width * 10 + (c - '0');
        }
        if (!ok || width < smallest_map_width || width > largest_map_width) {
            status = usage_error("--width must be a whole number of pixels from " + std::to_string(smallest_map_width) +
                                 " to " + std::to_string(largest_map_width) + ", not '" + *t.width + "'");
            return std::nullopt;
        }
        settings.map.width = width;
    }
    if (t.limit) {
        settings.map.limit_tenths = parse_tenths(*t.limit, -20, 234);
        if (!settings.map.limit_tenths) {
            status = usage_error("--limit must be a magnitude from -2.0 to 23.4 with at most one decimal, not '" +
                                 *t.limit + "'");
            return std::nullopt;
        }
    }
    return settings;
}

// The first argument that no option or command took.
std::optional<std::string> first_unknown(const CLI::App& app) {
    for (const std::string& arg : app.remaining(true))
        if (arg != "--") return arg;
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything can load a DLL.
    restrict_library_search();
    reopen_closed_standard_streams();
    prepare_standard_streams();

    CLI::App app{description, "tavirconv-cli"};
    app.set_help_flag("-h,--help", "show this help and exit");
    app.footer(main_footer);
    // Unknown arguments are reported in this program's own words, below.
    app.allow_extras();
    // As before CLI11: an option given twice takes its last value.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.require_subcommand(0, 1);

    bool version = false;
    app.add_flag("--version", version, "show the version and exit");
    convert_texts before_command, after_convert;
    add_convert_options(app, before_command);

    CLI::App* convert = app.add_subcommand("convert", "convert a catalogue (the default command)");
    convert->allow_extras();
    convert->footer(convert_footer);
    add_convert_options(*convert, after_convert);

    inspect_settings inspect;
    CLI::App* inspect_command =
        app.add_subcommand("inspect", "read a star database back: header, stars, order, the first fault");
    inspect_command->allow_extras();
    inspect_command->footer(inspect_footer);
    inspect_command->add_option("FILE", inspect.file, "the star database")->required()->type_name("");
    inspect_command->add_flag("--records", inspect.records,
                              "every record instead, one a line, tab-separated with a heading line");

    preview_settings preview;
    preview_texts preview_options;
    CLI::App* preview_command = app.add_subcommand(
        "preview", std::string("draw the whole sky from a star database as a PNG picture") +
                       (preview_available() ? "" : " (not in this build)"));
    preview_command->allow_extras();
    preview_command->footer(preview_footer);
    preview_command->add_option("FILE", preview.file, "the star database")->required()->type_name("");
    preview_command->add_option("-o,--output", preview.output, "the picture to write")->required()->type_name("PNG");
    preview_command
        ->add_option("--projection", preview_options.projection,
                     "hammer-aitoff (the default) or equirectangular")
        ->type_name("NAME");
    add_text_option(*preview_command, "--width", preview_options.width, "PIXELS",
                    "width of the picture (default " + std::to_string(default_map_width) + ")");
    add_text_option(*preview_command, "--limit", preview_options.limit, "MAG",
                    "draw only stars at least this bright, -2.0 to 23.4");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help("", CLI::AppFormatMode::Normal).c_str(), stdout);
        return exit_ok;
    } catch (const CLI::ParseError& e) {
        std::string message = e.what();
        // "--input: 1 required TEXT missing"
        if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) && message.ends_with("missing"))
            message = "option '" + message.substr(0, message.find(':')) + "' needs a value";
        return usage_error(message);
    }
    if (version) {
        std::printf("tavirconv-cli %s\n", TAVIRCONV_VERSION);
        return exit_ok;
    }
    if (const auto unknown = first_unknown(app))
        return usage_error((unknown->starts_with('-') ? "unknown option '" : "unexpected argument '") + *unknown +
                           "'");

    const bool inspecting = inspect_command->parsed(), previewing = preview_command->parsed();
    if ((inspecting || previewing) && before_command.any())
        return usage_error("the conversion's options go with convert, not with " +
                           std::string(inspecting ? "inspect" : "preview"));
    int status = exit_usage;
    if (inspecting) return run_inspect(inspect);
    if (previewing) {
        const auto checked = checked_preview(preview, preview_options, status);
        return checked ? run_preview(*checked) : status;
    }
    before_command.take(after_convert);
    const auto settings = convert_settings(before_command, status);
    return settings ? run_convert(*settings, before_command.rejects) : status;
}
