#include "app/win32/main_window.h"

#include <commctrl.h>

#include <algorithm>
#include <exception>

#include "app/win32/frame.h"
#include "app/win32/window_scale.h"
#include "run/conversion_run.h"
#include "system/file.h"

namespace tavirconv::win32 {

namespace {

using form::control_id;
using form::control_kind;

constexpr const char* window_class = "TForm1";
constexpr int first_control_id = 100;

std::size_t index_of(control_id id) {
    for (std::size_t i = 0; i < form::control_count; ++i)
        if (form::controls[i].id == id) return i;
    return 0;
}

int control_id_number(control_id id) { return first_control_id + static_cast<int>(index_of(id)); }

std::string window_text(HWND window) {
    std::string text(static_cast<std::size_t>(::GetWindowTextLengthA(window)) + 1, '\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The input a run does not act on: keys and the mouse. Closing the window
// (its close button, Alt+F4) still gets through, and stops the run after
// the band.
bool dropped_during_run(const MSG& m) {
    if (m.message == WM_NCLBUTTONDOWN) return m.wParam != HTCLOSE;
    if (m.message == WM_SYSKEYDOWN) return m.wParam != VK_F4;
    return (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ||
           (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
           (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCXBUTTONDBLCLK);
}

}  // namespace

TForm1::TForm1(window_services services) : services_(std::move(services)) {
    static const bool registered = [] {
        WNDCLASSEXA c{};
        c.cbSize = sizeof c;
        c.lpfnWndProc = &TForm1::window_procedure;
        c.hInstance = ::GetModuleHandleA(nullptr);
        c.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
        c.hIcon = ::LoadIconA(c.hInstance, MAKEINTRESOURCEA(1));
        c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        c.lpszClassName = window_class;
        return ::RegisterClassExA(&c) != 0;
    }();
    (void)registered;

    // The font is scaled to the screen first, and the layout then by the
    // height of the font's text against the layout's own, or further where
    // a caption would not show whole in the face the system gave.
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    LOGFONTA font{};
    font.lfHeight = -::MulDiv(form::font_character_height, dpi, form::layout_dpi);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfPitchAndFamily = DEFAULT_PITCH | FF_SWISS;
    lstrcpynA(font.lfFaceName, form::font_family, LF_FACESIZE);
    font_ = ::CreateFontIndirectA(&font);
    scale_ = window_scale(screen, font_);
    ::ReleaseDC(nullptr, screen);
    red_brush_ = ::CreateSolidBrush(RGB(255, 0, 0));

    constexpr DWORD style = WS_OVERLAPPEDWINDOW;
    RECT frame{0, 0, scaled(form::client_width), scaled(form::client_height)};
    ::AdjustWindowRectEx(&frame, style, FALSE, 0);
    // Where it is designed to be, unless that would put part of it off the
    // work area of the monitor it is on: a layout scaled up for a screen of
    // many pixels per inch outgrows the place drawn for 120.
    RECT designed{scaled(form::left), scaled(form::top), 0, 0};
    designed.right = designed.left + frame.right - frame.left;
    designed.bottom = designed.top + frame.bottom - frame.top;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    form::screen_rect place{designed.left, designed.top, designed.right, designed.bottom};
    if (::GetMonitorInfoA(::MonitorFromRect(&designed, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        place = form::moved_into(place, {work.left, work.top, work.right, work.bottom});
    }
    window_ = ::CreateWindowExA(0, window_class, form::caption, style, place.left, place.top,
                                place.right - place.left, place.bottom - place.top, nullptr, nullptr,
                                ::GetModuleHandleA(nullptr), this);
    create_controls();
    add_hints();
    focus_ = control(control_id::Button1);
}

TForm1::~TForm1() {
    // The hints go with the window that owns them.
    if (window_ != nullptr) ::DestroyWindow(window_);
    ::DeleteObject(font_);
    ::DeleteObject(red_brush_);
}

HWND TForm1::control(control_id id) const { return controls_[index_of(id)]; }

int TForm1::scaled(int length) const { return scale_(length); }

void TForm1::create_controls() {
    const HINSTANCE instance = ::GetModuleHandleA(nullptr);
    // Made in the table's order, which among the children of one parent is
    // also their tab order: the system's tab order is the order of the
    // children.
    for (std::size_t i = 0; i < form::control_count; ++i) {
        const form::control& c = form::controls[i];
        const HWND parent = c.parent == control_id::Form1 ? window_ : control(c.parent);
        const char* kind_class = "BUTTON";
        DWORD style = WS_CHILD | WS_VISIBLE;
        DWORD extended = 0;
        switch (c.kind) {
        case control_kind::label:
            kind_class = "STATIC";
            style |= SS_LEFT | SS_NOPREFIX;
            break;
        case control_kind::push_button: style |= BS_PUSHBUTTON | WS_GROUP; break;
        case control_kind::status_bar:
            kind_class = STATUSCLASSNAMEA;
            style |= SBARS_SIZEGRIP;
            break;
        case control_kind::radio_frame: style |= BS_GROUPBOX | WS_GROUP; break;
        case control_kind::group_box:
            style |= BS_GROUPBOX | WS_GROUP;
            // Tab and the arrow keys go on into the controls it holds.
            extended = WS_EX_CONTROLPARENT;
            break;
        case control_kind::radio_button:
            // A group runs from the radio button marked as its first up to
            // the next control so marked.
            style |= BS_AUTORADIOBUTTON;
            if (i == 0 || form::controls[i - 1].kind != control_kind::radio_button ||
                form::controls[i - 1].parent != c.parent)
                style |= WS_GROUP;
            break;
        case control_kind::edit_box:
            kind_class = "EDIT";
            style |= ES_AUTOHSCROLL | WS_GROUP;
            extended = WS_EX_CLIENTEDGE;
            break;
        case control_kind::up_down:
            kind_class = UPDOWN_CLASSA;
            style |= UDS_ARROWKEYS | UDS_NOTHOUSANDS;
            break;
        case control_kind::check_box: style |= BS_AUTOCHECKBOX | WS_GROUP; break;
        }
        if (c.stop == form::tab_stop::yes) style |= WS_TABSTOP;
        const HWND h = ::CreateWindowExA(extended, kind_class, c.text, style, scaled(c.left), scaled(c.top),
                                         scaled(c.width), scaled(c.height), parent,
                                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(first_control_id + i)),
                                         instance, nullptr);
        controls_[i] = h;
        if (c.kind == control_kind::radio_frame || c.kind == control_kind::group_box) paint_frame_whole(h);
        // The status bar keeps the system's own font.
        if (c.kind != control_kind::status_bar) ::SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        // A radio button is a tab stop while it is checked; checking it
        // moves the stop.
        if (c.kind == control_kind::radio_button || c.kind == control_kind::check_box)
            ::SendMessageA(h, BM_SETCHECK, c.checked ? BST_CHECKED : BST_UNCHECKED, 0);
        if (c.kind == control_kind::up_down) {
            ::SendMessageA(h, UDM_SETBUDDY, reinterpret_cast<WPARAM>(controls_[i - 1]), 0);
            ::SendMessageA(h, UDM_SETRANGE32, form::spin_minimum, form::spin_maximum);
            ::SendMessageA(h, UDM_SETPOS32, 0, form::spin_initial);
        }
    }
}

void TForm1::add_hints() {
    tooltips_ = ::CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                                  ::GetModuleHandleA(nullptr), nullptr);
    ::SendMessageA(tooltips_, TTM_SETDELAYTIME, TTDT_INITIAL, form::hint_delay_ms);
    ::SendMessageA(tooltips_, TTM_SETDELAYTIME, TTDT_AUTOPOP, form::hint_duration_ms);
    for (std::size_t i = 0; i < form::control_count; ++i) {
        const form::control& c = form::controls[i];
        if (c.hint == nullptr) continue;
        TTTOOLINFOA tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = ::GetParent(controls_[i]);
        tool.uId = reinterpret_cast<UINT_PTR>(controls_[i]);
        tool.lpszText = const_cast<char*>(c.hint);
        ::SendMessageA(tooltips_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

bool TForm1::take_dialog_message(MSG& message) {
    return window_ != nullptr && ::IsDialogMessageA(window_, &message);
}

void TForm1::Button1Click() {
    if (running_) return;
    running_ = true;
    close_requested_ = false;
    run_result result;
    try {
        result = start_run(*this);
    } catch (const std::exception& e) {
        // Nothing of the run is expected to throw; should anything still
        // escape, it is shown like a failed run.
        result.ending = run_ending::failed;
        result.error_text = error_box_text(e.what());
    }
    running_ = false;

    if (result.ending == run_ending::stopped) {
        end_program();
        return;
    }
    if (result.ending == run_ending::failed) {
        char path[MAX_PATH] = {};
        ::GetModuleFileNameA(nullptr, path, MAX_PATH);
        show_message(result.error_text, form::application_title(path), message_icon::error);
    }
    // A close asked for while the run's last box was shown.
    if (close_requested_) end_program();
}

void TForm1::end_program() {
    close_requested_ = false;
    if (window_ != nullptr) ::DestroyWindow(window_);
}

bool TForm1::is_checked(toggle t) {
    control_id id = control_id::powerdown_enabled;
    switch (t) {
    case toggle::sort_tenth: id = control_id::RadioButton1; break;
    case toggle::sort_one: id = control_id::RadioButton2; break;
    case toggle::sort_three: id = control_id::RadioButton3; break;
    case toggle::sort_none: id = control_id::RadioButton4; break;
    case toggle::sao_catalogue: id = control_id::SAOcat; break;
    case toggle::ppm_catalogue: id = control_id::ppmcat; break;
    case toggle::powerdown_enabled: id = control_id::powerdown_enabled; break;
    }
    return ::SendMessageA(control(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

std::string TForm1::text_of(edit_box box) {
    switch (box) {
    case edit_box::epoch: return window_text(control(control_id::epoch1));
    case edit_box::sao_catalogue: return window_text(control(control_id::SAO_catalogue));
    case edit_box::ppm_catalogue: return window_text(control(control_id::PPM_catalogue));
    }
    return {};
}

void TForm1::flag_epoch(bool invalid) {
    epoch_red_ = invalid;
    const HWND epoch = control(control_id::epoch1);
    ::InvalidateRect(epoch, nullptr, TRUE);
    ::UpdateWindow(epoch);
}

int TForm1::spin_position() {
    const auto typed = form::spin_text_value(window_text(control(control_id::magedit)));
    if (typed && *typed >= form::spin_minimum && *typed <= form::spin_maximum) {
        spin_position_ = static_cast<int>(*typed);
        ::SendMessageA(control(control_id::UpDown1), UDM_SETPOS32, 0, spin_position_);
    }
    return spin_position_;
}

void TForm1::step_spin(int delta) {
    spin_position_ = std::clamp(spin_position() + delta, form::spin_minimum, form::spin_maximum);
    ::SetWindowTextA(control(control_id::magedit), std::to_string(spin_position_).c_str());
    ::SendMessageA(control(control_id::UpDown1), UDM_SETPOS32, 0, spin_position_);
}

void TForm1::set_status_text(const std::string& text) {
    const HWND bar = control(control_id::StatusBar1);
    ::SendMessageA(bar, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(text.c_str()));
    ::UpdateWindow(bar);
}

void TForm1::set_caption(const std::string& text) { ::SetWindowTextA(window_, text.c_str()); }

void TForm1::show_reading_progress(int percent) {
    set_status_text(percent < 0 ? std::string() : "Reading catalogue: " + std::to_string(percent) + " %");
    // A long reading keeps the thread: the window is redrawn here, and a
    // close asked for meanwhile is taken up at the end of the first band.
    pump_during_run();
}

void TForm1::show_message(const std::string& text, const std::string& caption, message_icon icon) {
    const UINT style = icon == message_icon::error ? MB_ICONERROR : MB_ICONINFORMATION;
    if (services_.message_box) {
        services_.message_box(window_, text, caption, style);
        return;
    }
    ::MessageBoxA(window_, text.c_str(), caption.c_str(), MB_OK | style);
}

void TForm1::beep() { ::MessageBeep(0); }

bool TForm1::stop_key_down() {
    pump_during_run();
    if (close_requested_) return true;
    if (services_.stop_key_down) return services_.stop_key_down();
    return (static_cast<unsigned short>(::GetAsyncKeyState(VK_F4)) & 0x8000) != 0;
}

void TForm1::write_diagnostic(std::string_view line) {
    // Started from the desktop the program has no standard output, and the
    // line is dropped: the run goes on.
    file::standard_output().write_all(line.data(), line.size());
}

std::string TForm1::power_down() { return services_.power_down ? services_.power_down() : std::string(); }

void TForm1::pump_during_run() {
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (dropped_during_run(message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
}

LRESULT CALLBACK TForm1::window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto* created = static_cast<TForm1*>(reinterpret_cast<const CREATESTRUCTA*>(l)->lpCreateParams);
        created->window_ = window;
        ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* self = reinterpret_cast<TForm1*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self == nullptr) return ::DefWindowProcA(window, message, w, l);
    return self->on_message(message, w, l);
}

LRESULT TForm1::on_message(UINT message, WPARAM w, LPARAM l) {
    const HWND window = window_;
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(w) == control_id_number(control_id::Button1) && HIWORD(w) == BN_CLICKED) {
            Button1Click();
            return 0;
        }
        // Enter, as a dialog passes it on: it presses Start only while Start
        // has the focus, for the window has no default button.
        if (LOWORD(w) == IDOK && ::GetFocus() == control(control_id::Button1)) {
            Button1Click();
            return 0;
        }
        break;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(l);
        if (header->hwndFrom == control(control_id::UpDown1) && header->code == UDN_DELTAPOS) {
            // The step starts from what magedit holds when that is valid, as
            // the run reads it, so the control's own step is replaced.
            step_spin(reinterpret_cast<const NMUPDOWN*>(l)->iDelta);
            return TRUE;
        }
        break;
    }
    case WM_CTLCOLORSTATIC:
        if (reinterpret_cast<HWND>(l) == control(control_id::Label4)) {
            const HDC dc = reinterpret_cast<HDC>(w);
            ::SetTextColor(dc, RGB(255, 0, 0));
            ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
        }
        break;
    case WM_CTLCOLOREDIT:
        if (epoch_red_ && reinterpret_cast<HWND>(l) == control(control_id::epoch1)) {
            ::SetBkColor(reinterpret_cast<HDC>(w), RGB(255, 0, 0));
            return reinterpret_cast<LRESULT>(red_brush_);
        }
        break;
    case WM_SIZE:
        // The status bar stays along the bottom edge at full width.
        ::SendMessageA(control(control_id::StatusBar1), WM_SIZE, 0, 0);
        break;
    case WM_ACTIVATE:
        if (LOWORD(w) == WA_INACTIVE) {
            if (const HWND focus = ::GetFocus(); focus != nullptr && ::IsChild(window_, focus)) focus_ = focus;
        } else if (focus_ != nullptr) {
            ::SetFocus(focus_);
            return 0;
        }
        break;
    case WM_CLOSE:
        if (running_) {
            // Taken up at the end of the current band, like the stop key.
            close_requested_ = true;
            return 0;
        }
        break;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        break;
    case WM_NCDESTROY:
        ::SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
        window_ = nullptr;
        break;
    default: break;
    }
    return ::DefWindowProcA(window, message, w, l);
}

}  // namespace tavirconv::win32
