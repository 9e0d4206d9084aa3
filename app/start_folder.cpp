#include "app/start_folder.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace tavirconv {

const char* const window_usage_text =
    "Usage: tavirconv [--home | --folder DIR | --choose-folder] [--help] [--version]\n"
    "\n"
    "Opens the window of the star catalogue converter. Start writes the star\n"
    "database sao_tavr.dat or ppm_tavr.dat into the working folder, and a\n"
    "catalogue named without a folder is read from there.\n"
    "\n"
    "  --home           work in your home folder (the desktop menu starts it so)\n"
    "  --folder DIR     work in the folder DIR\n"
    "  --choose-folder  choose the working folder in a dialog before the window opens\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "Without --home, --folder or --choose-folder the window works in the current\n"
    "directory. The Qt toolkit's own options, such as -platform, are taken too.\n";

window_arguments parse_window_arguments(const std::vector<std::string>& arguments) {
    window_arguments result;
    bool folder_set = false;
    std::string first_error;
    const auto fail = [&](std::string message) {
        if (first_error.empty()) first_error = std::move(message);
    };
    const auto set_folder = [&](start_folder folder, std::string_view option) {
        if (folder_set) fail("give only one of --home, --folder and --choose-folder, not also '" +
                             std::string(option) + "'");
        folder_set = true;
        result.folder = folder;
    };

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view arg = arguments[i];
        if (arg == "--help" || arg == "-h") {
            if (result.what == window_arguments::action::open_window)
                result.what = window_arguments::action::help;
        } else if (arg == "--version") {
            if (result.what == window_arguments::action::open_window)
                result.what = window_arguments::action::version;
        } else if (arg == "--home") {
            set_folder(start_folder::home, arg);
        } else if (arg == "--choose-folder") {
            set_folder(start_folder::ask, arg);
        } else if (arg == "--folder" || arg.starts_with("--folder=")) {
            std::string path;
            if (arg == "--folder") {
                if (i + 1 >= arguments.size()) {
                    fail("option '--folder' needs a value");
                    continue;
                }
                path = arguments[++i];
            } else {
                path = std::string(arg.substr(std::string_view("--folder=").size()));
            }
            if (path.empty()) fail("--folder needs a folder name, not an empty text");
            set_folder(start_folder::given, "--folder");
            result.folder_path = std::move(path);
        } else {
            fail("unknown option '" + std::string(arg) + "'");
        }
    }

    if (result.what == window_arguments::action::open_window && !first_error.empty()) {
        result.what = window_arguments::action::usage_error;
        result.error = std::move(first_error);
    }
    return result;
}

std::string home_folder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* account = getpwuid(getuid()); account && account->pw_dir)
        return account->pw_dir;
    return {};
}

std::string enter_folder(const std::string& path) {
    std::error_code error;
    if (path.empty()) {
        error = std::make_error_code(std::errc::no_such_file_or_directory);
    } else {
        std::filesystem::current_path(path, error);
    }
    if (!error) return {};
    return "Cannot work in the folder \"" + path + "\": " + error.message() + ".";
}

}  // namespace tavirconv
