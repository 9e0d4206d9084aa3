#include <cstdio>
#include <filesystem>

#include "cli/commands.h"
#include "cli/console.h"
#include "cli/rejects_file.h"
#include "database/io_error.h"
#include "database/star_database.h"
#include "run/conversion_run.h"

namespace tavirconv {

namespace {

// Whether two names reach the same file; a name of no existing file is
// compared as the path it would have.
bool same_file(const std::string& a, const std::string& b) {
    std::error_code error_a, error_b;
    if (std::filesystem::equivalent(a, b, error_a)) return true;
    const auto ca = std::filesystem::weakly_canonical(a, error_a);
    const auto cb = std::filesystem::weakly_canonical(b, error_b);
    return !error_a && !error_b && ca == cb;
}

}  // namespace

int usage_error(const std::string& message) {
    std::fprintf(stderr, "tavirconv-cli: %s\nTry 'tavirconv-cli --help'.\n", message.c_str());
    return exit_usage;
}

// Whether the file lies in the folder, or in the u4b/ folder that a UCAC4
// folder reads.
bool in_folder(const std::string& file, const std::string& folder) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return false;
    const auto parent = std::filesystem::absolute(file, error).parent_path();
    return same_file(parent.string(), folder) || same_file(parent.string(), folder + "/u4b");
}

int run_convert(const cli_settings& settings, const std::optional<std::string>& rejects_name) {
    rejects_file rejects;
    if (rejects_name) {
        const std::vector<std::string> catalogue =
            settings.inputs.empty() ? std::vector<std::string>{settings.sao ? "sao_complete.txt" : "ppm_complete.txt"}
                                    : settings.inputs;
        for (const std::string& name : catalogue) {
            if (name == "-") continue;
            if (same_file(*rejects_name, name)) return usage_error("the rejects file must not be the catalogue itself");
            if (in_folder(*rejects_name, name))
                return usage_error("the rejects file must not be in the catalogue's folder");
        }
        if (same_file(*rejects_name, database_file_name(settings.sao ? catalogue_kind::sao : catalogue_kind::ppm)))
            return usage_error("the rejects file must not be the star database");
        if (const int error = rejects.create(*rejects_name); error != 0)
            return usage_error("cannot create the rejects file '" + *rejects_name +
                               "': " + io_error_message(io_error_code(error)));
    }

    // Ctrl-C stops at the end of the band.
    catch_interrupt();

    cli_front_end front_end(settings);
    run_options options;
    options.catalogue_names = settings.inputs;
    options.catalogue_from_standard_input = true;
    options.format = settings.format;
    options.position_epoch = settings.position_epoch;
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
        for (const std::string& note : result.notes) std::fprintf(stderr, "%s\n", note.c_str());
        std::string count = result.rejected_lines == 0 ? "none" : std::to_string(result.rejected_lines);
        if (rejects_name && result.rejected_lines > 0) count += " (listed in " + *rejects_name + ")";
        std::fprintf(stderr, "Rejected star %s: %s\n", result.record_word.c_str(),
                     count.c_str());
    }
    return status;
}

}  // namespace tavirconv
