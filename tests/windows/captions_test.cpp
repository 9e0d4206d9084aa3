// captions_test DPI: the form under this Wine prefix's resolution, with
// every caption of its own read back twice. First its extent in the
// control's own font against the room the control gives it:
//   labels         the client width
//   push buttons   the client width less the 3 pixels the button keeps
//                  on either side (edge and margin)
//   radio buttons  the size the control itself finds ideal for its circle
//   and check box  or box and its text
//   frame titles   the client width less the 8 pixels the title stands in
//                  on either side
// and each text's height against the control's. Then as a person sees it:
// the pixels of the caption found on the screen against those the same
// text draws whole, in the same font and colours, on a blank bitmap
// (tests/app/caption_pixels.h). Last, the window on the screen: wholly
// within its monitor's work area, at the size the layout gives it. Prints
// one line a check and the closing "N passed, N failed".
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/caption_fit.h"
#include "app/win32/main_window.h"
#include "caption_pixels.h"

namespace {

namespace form_table = tavirconv::form;

int passed = 0, failed = 0;

void check(bool ok, const char* name, const char* what, long need, long room) {
    (ok ? passed : failed)++;
    std::printf("%s %-18s %-7s needs %4ld px, has %4ld px\n", ok ? "ok  " : "FAIL", name, what, need, room);
}

// A 32-bit bitmap that GDI draws into and the test reads.
class bitmap {
public:
    bitmap(int width, int height) : dc_(::CreateCompatibleDC(nullptr)) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap_ = ::CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        before_ = ::SelectObject(dc_, bitmap_);
        image_ = {width, height, static_cast<const std::uint32_t*>(bits)};
    }
    ~bitmap() {
        ::SelectObject(dc_, before_);
        ::DeleteObject(bitmap_);
        ::DeleteDC(dc_);
    }
    bitmap(const bitmap&) = delete;
    bitmap& operator=(const bitmap&) = delete;

    HDC dc() const { return dc_; }
    // Once GDI has finished drawing.
    const caption_pixels::image& image() const {
        ::GdiFlush();
        return image_;
    }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ before_;
    caption_pixels::image image_;
};

// A colour as the bitmap's pixels hold it.
std::uint32_t pixel_of(COLORREF c) {
    return (std::uint32_t{GetRValue(c)} << 16) | (std::uint32_t{GetGValue(c)} << 8) | GetBValue(c);
}

// The colours a control draws its caption in: a push button its own face's,
// the others those their parent hands them when they paint.
void caption_colours(HWND control, form_table::control_kind kind, COLORREF& ink, COLORREF& ground) {
    ink = ::GetSysColor(COLOR_BTNTEXT);
    ground = ::GetSysColor(COLOR_BTNFACE);
    if (kind == form_table::control_kind::push_button) return;
    const HDC dc = ::CreateCompatibleDC(nullptr);
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    const auto brush = reinterpret_cast<HBRUSH>(
        ::SendMessageA(::GetParent(control), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                       reinterpret_cast<LPARAM>(control)));
    ink = ::GetTextColor(dc);
    LOGBRUSH solid{};
    if (brush != nullptr && ::GetObjectA(brush, sizeof solid, &solid) == sizeof solid && solid.lbStyle == BS_SOLID)
        ground = solid.lbColor;
    ::DeleteDC(dc);
}

// Lets the window paint and Wine hand the picture to the X server.
void settle(DWORD milliseconds) {
    const DWORD end = ::GetTickCount() + milliseconds;
    MSG message;
    while (static_cast<LONG>(end - ::GetTickCount()) > 0) {
        while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageA(&message);
        }
        ::Sleep(10);
    }
}

// Control c's caption found on the screen `shot` (whose top-left is at
// `origin` on the screen).
caption_pixels::count caption_on_screen(const caption_pixels::image& shot, POINT origin, HWND h,
                                        const form_table::control& c) {
    const auto font = reinterpret_cast<HFONT>(::SendMessageA(h, WM_GETFONT, 0, 0));
    COLORREF ink = 0, ground = 0;
    caption_colours(h, c.kind, ink, ground);

    const HDC screen = ::GetDC(nullptr);
    const HGDIOBJ before = ::SelectObject(screen, font);
    SIZE extent{};
    const int length = static_cast<int>(std::strlen(c.text));
    ::GetTextExtentPoint32A(screen, c.text, length, &extent);
    ::SelectObject(screen, before);
    ::ReleaseDC(nullptr, screen);

    // Room around the text for glyphs that reach past their advance.
    const int margin = extent.cy;
    bitmap alone(extent.cx + 2 * margin, extent.cy + 2 * margin);
    const HBRUSH fill = ::CreateSolidBrush(ground);
    const RECT all{0, 0, alone.image().width, alone.image().height};
    ::FillRect(alone.dc(), &all, fill);
    ::DeleteObject(fill);
    ::SelectObject(alone.dc(), font);
    ::SetBkMode(alone.dc(), TRANSPARENT);
    ::SetTextColor(alone.dc(), ink);
    ::TextOutA(alone.dc(), margin, margin, c.text, length);

    // The text starts within the control, a frame's title on its top edge.
    RECT r{};
    ::GetWindowRect(h, &r);
    const bool frame =
        c.kind == form_table::control_kind::group_box || c.kind == form_table::control_kind::radio_frame;
    const int left = r.left - 2 - margin - origin.x, top = r.top - 3 - margin - origin.y;
    const int right = r.right - margin - origin.x;
    const int bottom = (frame ? r.top + 4 : r.bottom) - margin - origin.y;
    return caption_pixels::find_caption(shot, alone.image(), pixel_of(ground), left, top, right, bottom);
}

}  // namespace

int main(int argc, char** argv) {
    const int expected_dpi = argc > 1 ? std::atoi(argv[1]) : 96;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_UPDOWN_CLASS};
    ::InitCommonControlsEx(&controls);

    // The pointer away from the window, so that no hint covers a caption.
    ::SetCursorPos(0, 0);
    tavirconv::win32::TForm1 form;
    ::ShowWindow(form.handle(), SW_SHOWNORMAL);
    ::UpdateWindow(form.handle());
    settle(500);

    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    check(dpi == expected_dpi, "screen", "dpi", expected_dpi, dpi);
    std::printf("scale %.4f\n", form.scale().factor());
    {
        // The face the system gave for the window's font.
        char face[LF_FACESIZE] = {};
        const HWND start = form.control(form_table::control_id::Button1);
        const HDC dc = ::GetDC(start);
        const HGDIOBJ before = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(start, WM_GETFONT, 0, 0)));
        ::GetTextFaceA(dc, LF_FACESIZE, face);
        ::SelectObject(dc, before);
        ::ReleaseDC(start, dc);
        std::printf("face %s\n", face);
    }

    // The screen as it shows now.
    const POINT origin{::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN)};
    bitmap shot(::GetSystemMetrics(SM_CXVIRTUALSCREEN), ::GetSystemMetrics(SM_CYVIRTUALSCREEN));
    screen = ::GetDC(nullptr);
    ::BitBlt(shot.dc(), 0, 0, shot.image().width, shot.image().height, screen, origin.x, origin.y,
             SRCCOPY | CAPTUREBLT);
    ::ReleaseDC(nullptr, screen);

    for (const form_table::control& c : form_table::controls) {
        if (!form_table::has_fixed_caption(c.kind)) continue;
        const HWND h = form.control(c.id);
        RECT client{};
        ::GetClientRect(h, &client);
        const HDC dc = ::GetDC(h);
        const HGDIOBJ before = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(h, WM_GETFONT, 0, 0)));
        SIZE text{};
        ::GetTextExtentPoint32A(dc, c.text, static_cast<int>(std::strlen(c.text)), &text);
        ::SelectObject(dc, before);
        ::ReleaseDC(h, dc);

        long room = client.right;
        long need = text.cx;
        switch (c.kind) {
        case form_table::control_kind::push_button: need += 2 * 3; break;
        case form_table::control_kind::group_box:
        case form_table::control_kind::radio_frame: need += 2 * 8; break;
        case form_table::control_kind::radio_button:
        case form_table::control_kind::check_box: {
            SIZE ideal{};
            ::SendMessageA(h, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal));
            need = ideal.cx;
            break;
        }
        default: break;
        }
        check(need <= room, c.name, "width", need, room);
        check(text.cy <= client.bottom, c.name, "height", text.cy, client.bottom);

        const caption_pixels::count seen = caption_on_screen(shot.image(), origin, h, c);
        (seen.is_whole() ? passed : failed)++;
        std::printf("%s %-18s %-7s shows %4d px of %4d px, at %d,%d\n", seen.is_whole() ? "ok  " : "FAIL", c.name,
                    "pixels", seen.drawn, seen.whole, seen.left + int(origin.x), seen.top + int(origin.y));
    }

    // Wholly on the work area, as large as designed.
    RECT window{}, client{};
    ::GetWindowRect(form.handle(), &window);
    ::GetClientRect(form.handle(), &client);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoA(::MonitorFromWindow(form.handle(), MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    const bool inside = window.left >= work.left && window.top >= work.top && window.right <= work.right &&
                        window.bottom <= work.bottom;
    (inside ? passed : failed)++;
    std::printf("%s %-18s %-7s %ld,%ld to %ld,%ld in the work area %ld,%ld to %ld,%ld\n", inside ? "ok  " : "FAIL",
                "Form1", "place", window.left, window.top, window.right, window.bottom, work.left, work.top,
                work.right, work.bottom);
    check(client.right == form.scaled(form_table::client_width), "Form1", "width",
          form.scaled(form_table::client_width), client.right);
    check(client.bottom == form.scaled(form_table::client_height), "Form1", "height",
          form.scaled(form_table::client_height), client.bottom);

    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
