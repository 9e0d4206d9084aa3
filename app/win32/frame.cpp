#include "app/win32/frame.h"

#include <commctrl.h>

#include <string>

#include "app/win32/window_scale.h"

namespace tavirconv::win32 {

namespace {

constexpr UINT_PTR frame_subclass = 1;

void paint(HWND frame, HDC dc) {
    const int saved = ::SaveDC(dc);
    RECT box{};
    ::GetClientRect(frame, &box);
    // A button draws on its parent's device context: kept to its own box.
    ::IntersectClipRect(dc, box.left, box.top, box.right, box.bottom);
    ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(frame, WM_GETFONT, 0, 0)));
    auto ground = reinterpret_cast<HBRUSH>(::SendMessageA(::GetParent(frame), WM_CTLCOLORSTATIC,
                                                          reinterpret_cast<WPARAM>(dc),
                                                          reinterpret_cast<LPARAM>(frame)));
    if (ground == nullptr) ground = ::GetSysColorBrush(COLOR_BTNFACE);

    TEXTMETRICA metrics{};
    ::GetTextMetricsA(dc, &metrics);
    RECT line = box;
    line.top += metrics.tmHeight / 2 - 1;
    ::DrawEdge(dc, &line, EDGE_ETCHED, BF_RECT);

    std::string title(static_cast<std::size_t>(::GetWindowTextLengthA(frame)) + 1, '\0');
    title.resize(static_cast<std::size_t>(::GetWindowTextA(frame, title.data(), static_cast<int>(title.size()))));
    if (!title.empty()) {
        const int length = static_cast<int>(title.size());
        const int width = drawn_text_width(dc, title.c_str(), length);
        const RECT gap{frame_title_inset - 1, 0, frame_title_inset + width + 1, metrics.tmHeight + 1};
        ::FillRect(dc, &gap, ground);
        ::SetBkMode(dc, TRANSPARENT);
        ::TextOutA(dc, frame_title_inset, 0, title.c_str(), length);
    }
    ::RestoreDC(dc, saved);
}

LRESULT CALLBACK frame_procedure(HWND frame, UINT message, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR) {
    switch (message) {
    case WM_PAINT: {
        // A device context given with the message is painted into as it is.
        PAINTSTRUCT painting{};
        const HDC dc = w != 0 ? reinterpret_cast<HDC>(w) : ::BeginPaint(frame, &painting);
        paint(frame, dc);
        if (w == 0) ::EndPaint(frame, &painting);
        return 0;
    }
    case WM_PRINTCLIENT:
        paint(frame, reinterpret_cast<HDC>(w));
        return 0;
    case WM_NCDESTROY: ::RemoveWindowSubclass(frame, &frame_procedure, frame_subclass); break;
    default: break;
    }
    return ::DefSubclassProc(frame, message, w, l);
}

}  // namespace

void paint_frame_whole(HWND frame) { ::SetWindowSubclass(frame, &frame_procedure, frame_subclass, 0); }

}  // namespace tavirconv::win32
