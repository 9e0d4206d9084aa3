// The main window Form1 as data: every control with its kind, parent, text,
// place, tab order, initial state and hint. The Qt window and the native
// Windows window both build themselves from this one table; they differ only
// in how they make a control.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "app/build_settings.h"

namespace tavirconv::form {

enum class control_id {
    Form1,  // the window itself, as a parent
    Label_epoch,
    Label1,
    Label4,
    Label2,
    Button1,
    StatusBar1,
    RadioGroup1,
    RadioButton1,
    RadioButton2,
    RadioButton3,
    RadioButton4,
    GroupBox1,
    PPM_catalogue,
    SAO_catalogue,
    SAOcat,
    ppmcat,
    magedit,
    UpDown1,
    epoch1,
    powerdown_enabled,
};

enum class control_kind {
    label,         // a line of text
    push_button,
    status_bar,    // docked to the bottom edge, no panels, a size grip
    radio_frame,   // a titled frame drawn around radio buttons that are not its own
    radio_button,
    group_box,     // a titled frame that holds controls of its own
    edit_box,      // single line
    up_down,       // spin arrows attached to the edit box before it
    check_box,
};

// Whether the Tab key stops on a control.
enum class tab_stop { no, yes, while_checked };

struct control {
    control_id id;
    const char* name;
    control_kind kind;
    control_id parent;
    const char* text;   // caption or initial text, exact
    int left, top, width, height;  // pixels on a 120 ppi screen, relative to the parent
    int tab;            // place in the tab order among the parent's children; -1: none
    tab_stop stop;
    bool checked;       // initial state of a radio button or check box
    const char* hint;   // the tooltip, or nullptr
};

// The two download hints end in the directory of the catalogue files on a
// public astronomical data centre's server, which the build names.
inline constexpr const char* sao_catalogue_hint =
    "Download suppl_1.dat, suppl_2.dat, tyc2.dat.01, tyc2.dat.02... files from: " TAVIRCONV_CATALOGUE_SERVER
    "/cats/I/259/";
inline constexpr const char* ppm_catalogue_hint =
    "Download files from: " TAVIRCONV_CATALOGUE_SERVER "/cats/I/322A/UCAC4/";

using enum control_id;
using enum control_kind;

// In the order the controls are created: where two overlap, the later one
// lies above the earlier one. Among the children of one parent this is also
// the tab order.
inline constexpr control controls[] = {
    {Label_epoch, "Label_epoch", label, Form1,
     "Epoch  (take current or next year so star proper motion is compensated correctly for that year",
     200, 267, 544, 16, -1, tab_stop::no, false, nullptr},
    {Label1, "Label1", label, Form1,
     "Maximum magnitude [0.1] So value 130 is equivalent to magnitude13.0 .",
     200, 229, 419, 16, -1, tab_stop::no, false, nullptr},
    {Label4, "Label4", label, Form1, "Hold F4  key  to stop", 512, 480, 121, 16, -1, tab_stop::no, false,
     nullptr},
    {Label2, "Label2", label, Form1, "2015-6-2", 768, 499, 50, 16, -1, tab_stop::no, false, nullptr},
    {Button1, "Button1", push_button, Form1, "Start", 120, 464, 75, 25, 0, tab_stop::yes, false, nullptr},
    {StatusBar1, "StatusBar1", status_bar, Form1, "", 0, 518, 870, 19, -1, tab_stop::no, false, nullptr},
    {RadioGroup1, "RadioGroup1", radio_frame, Form1, "Sorting accuracy", 21, 307, 777, 129, 2, tab_stop::no,
     false, nullptr},
    {RadioButton1, "RadioButton1", radio_button, Form1, "Sorting at 0.1 magnitude  accuracy (best). ", 48,
     331, 625, 17, 3, tab_stop::while_checked, true, nullptr},
    {RadioButton2, "RadioButton2", radio_button, Form1, "Sorting at 1.0 magnitude  accuracy (medium).", 48,
     355, 625, 17, 4, tab_stop::while_checked, false, nullptr},
    {RadioButton3, "RadioButton3", radio_button, Form1, "Sorting at 3.0 magnitude accuracy (poor).", 48, 379,
     361, 17, 5, tab_stop::while_checked, false, nullptr},
    {RadioButton4, "RadioButton4", radio_button, Form1,
     "No sorting on magnitude, Very fast for testing. Set  in TAVIR star density to maximum to see stars.",
     48, 403, 617, 17, 6, tab_stop::while_checked, false, nullptr},
    {GroupBox1, "GroupBox1", group_box, Form1, "Location of catalogue input files.", 24, 40, 777, 161, 7,
     tab_stop::no, false, nullptr},
    {PPM_catalogue, "PPM_catalogue", edit_box, GroupBox1, "ppm_complete.txt", 16, 72, 281, 24, 0,
     tab_stop::yes, false, ppm_catalogue_hint},
    {SAO_catalogue, "SAO_catalogue", edit_box, GroupBox1, "sao_complete.txt", 16, 32, 281, 24, 1,
     tab_stop::yes, false, sao_catalogue_hint},
    {SAOcat, "SAOcat", radio_button, GroupBox1, "SAO catalogue", 328, 40, 113, 17, 2, tab_stop::while_checked,
     true, nullptr},
    {ppmcat, "ppmcat", radio_button, GroupBox1, "PPM catalogue", 328, 72, 113, 17, 3,
     tab_stop::while_checked, false, nullptr},
    {magedit, "magedit", edit_box, Form1, "140", 24, 224, 121, 24, 8, tab_stop::yes, false,
     "Sort up to this magnitude"},
    {UpDown1, "UpDown1", up_down, Form1, "", 145, 224, 20, 24, 9, tab_stop::no, false, nullptr},
    {epoch1, "epoch1", edit_box, Form1, "2016", 24, 264, 121, 24, 10, tab_stop::yes, false,
     "Epoch will be used to calculate the star position for this year or part of the year."},
    {powerdown_enabled, "powerdown_enabled", check_box, Form1, "Power down after completion", 512, 456, 233,
     17, 11, tab_stop::yes, false, "If selected, shutdown computer after completion."},
};

inline constexpr std::size_t control_count = std::size(controls);

constexpr const control& control_of(control_id id) {
    for (const control& c : controls)
        if (c.id == id) return c;
    return controls[0];
}

// The window itself.
inline constexpr const char* caption = "Form1";
inline constexpr int left = 293, top = 131;               // on the screen, 120 ppi, where it fits
inline constexpr int client_width = 870, client_height = 537;
// The window's font: this family with a character height of 13 pixels at
// 120 ppi, where a line of its text is 16 pixels high; the layout is
// scaled by the font's text height on the screen against 16.
inline constexpr const char* font_family = "MS Sans Serif";
inline constexpr int font_character_height = 13;
inline constexpr int layout_text_height = 16;
inline constexpr int layout_dpi = 120;

// A rectangle on the screen in pixels; right and bottom lie just past it.
struct screen_rect {
    int left, top, right, bottom;
};

// The window's rectangle as designed, moved onto the monitor's work area (the
// screen less its task bars) no further than it must, and never resized:
// the layout keeps its size. Where the window is larger than the work area,
// its top-left corner, with the title bar and the system menu, stays on it.
constexpr screen_rect moved_into(const screen_rect& designed, const screen_rect& work) {
    const auto shift = [](int low, int high, int work_low, int work_high) {
        int by = high > work_high ? work_high - high : 0;
        if (low + by < work_low) by = work_low - low;
        return by;
    };
    const int x = shift(designed.left, designed.right, work.left, work.right);
    const int y = shift(designed.top, designed.bottom, work.top, work.bottom);
    return {designed.left + x, designed.top + y, designed.right + x, designed.bottom + y};
}

// The spin control UpDown1: the faintest magnitude in tenths.
inline constexpr int spin_minimum = 20, spin_maximum = 234, spin_initial = 140;

// Hints show after the pointer rests this long, and hide again after this.
inline constexpr int hint_delay_ms = 500;
inline constexpr int hint_duration_ms = 2500;

// The whole number that magedit's text gives for the spin position: decimal
// digits, with an optional "+" in front and blanks on either side. Nothing
// else is a number here: no "-", no digit-group separators.
inline std::optional<long long> spin_text_value(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;
    if (i < n && text[i] == '+') ++i;
    long long value = 0;
    std::size_t digits = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        // Far beyond any range; stop growing but keep it out of range.
        if (value < 1'000'000'000) value = value * 10 + (text[i] - '0');
    }
    while (i < n && text[i] == ' ') ++i;
    if (digits == 0 || i != n) return std::nullopt;
    return value;
}

// The application title for the program file at `path`, the caption of the
// error box: the file name without its directory and without everything
// from its first "." on, every character after the first in lower case.
inline std::string application_title(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    name.resize(std::min(name.size(), name.find('.')));
    for (std::size_t i = 1; i < name.size(); ++i)
        if (name[i] >= 'A' && name[i] <= 'Z') name[i] = static_cast<char>(name[i] - 'A' + 'a');
    return name;
}

}  // namespace tavirconv::form
