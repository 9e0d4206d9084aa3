// The window program's own command line, and the folder it works in.
//
// The window writes its star database into the current directory. A start
// from a desktop menu inherits whatever directory the menu runs in, often
// the root folder, so the menu entry asks for the home folder instead, and
// the user may name or choose another.
#pragma once

#include <string>
#include <vector>

namespace tavirconv {

enum class start_folder {
    current,  // stay where the program was started (a start from a shell)
    home,     // the user's home folder (the menu entry's choice)
    given,    // the folder named with --folder
    ask,      // a folder the user picks before the window opens
};

struct window_arguments {
    enum class action { open_window, help, version, usage_error };
    action what = action::open_window;
    start_folder folder = start_folder::current;
    std::string folder_path;  // for start_folder::given
    std::string error;        // for action::usage_error
};

// Reads the arguments after the program name. --help and --version win over
// any error elsewhere on the line, so that they can be asked before the
// window system strips its own options (-platform, -style ...).
window_arguments parse_window_arguments(const std::vector<std::string>& arguments);

extern const char* const window_usage_text;

// The user's home folder: $HOME, else the account's entry. Empty when
// neither names one.
std::string home_folder();

// Makes `path` the current directory. Returns an empty text on success, else
// the message to show, naming the folder and the reason.
std::string enter_folder(const std::string& path);

}  // namespace tavirconv
