#include "app/win32/window_scale.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "app/win32/frame.h"

namespace tavirconv::win32 {

int drawn_text_width(HDC dc, const char* text, int length) {
    SIZE extent{};
    ::GetTextExtentPoint32A(dc, text, length, &extent);
    TEXTMETRICA metrics{};
    ::GetTextMetricsA(dc, &metrics);
    // The text drawn black on white, with a line's height of room past its
    // extent, and the last column that any of its ink reaches.
    const int width = extent.cx + metrics.tmHeight, height = metrics.tmHeight;
    if (length == 0 || width <= 0 || height <= 0) return extent.cx;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HDC memory = ::CreateCompatibleDC(dc);
    const HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr) {
        ::DeleteDC(memory);
        return extent.cx;
    }
    const HGDIOBJ bitmap_before = ::SelectObject(memory, bitmap);
    const HGDIOBJ font_before = ::SelectObject(memory, ::GetCurrentObject(dc, OBJ_FONT));
    ::PatBlt(memory, 0, 0, width, height, WHITENESS);
    ::SetBkMode(memory, TRANSPARENT);
    ::SetTextColor(memory, RGB(0, 0, 0));
    ::TextOutA(memory, 0, 0, text, length);
    ::GdiFlush();
    int drawn = 0;
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    for (int y = 0; y < height; ++y)
        for (int x = width - 1; x >= drawn; --x)
            if ((pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] & 0xffffff) != 0xffffff) {
                drawn = x + 1;
                break;
            }
    ::SelectObject(memory, font_before);
    ::SelectObject(memory, bitmap_before);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    return std::max<int>(extent.cx, drawn);
}

int caption_need(HDC dc, const form::control& c, int dpi) {
    // What the caption's ink needs: the controls clip their text to their
    // own rectangle, and a frame its title to the gap in its line.
    const int text = drawn_text_width(dc, c.text, static_cast<int>(std::strlen(c.text)));
    switch (c.kind) {
    case form::control_kind::push_button:
        // The button's edges, a pixel of air inside them, and the focus
        // rectangle's pixel on either side.
        return text + 2 * (2 + 1 + 1);
    case form::control_kind::radio_button:
    case form::control_kind::check_box: {
        // The check mark's box (12 pixels at 96 ppi and one more), half a
        // digit's width before the text, and a pixel either side of it for
        // the focus rectangle.
        INT digit = 0;
        ::GetCharWidth32A(dc, '0', '0', &digit);
        return text + (12 * dpi / 96 + 1) + digit / 2 + 2;
    }
    case form::control_kind::group_box:
    case form::control_kind::radio_frame:
        // The title stands in as far from either side of the frame, with a
        // pixel of gap in the frame line around it.
        return text + 2 * (frame_title_inset + 1);
    default:
        return text;
    }
}

form::layout_scale window_scale(HDC dc, HFONT font) {
    const HGDIOBJ before = ::SelectObject(dc, font);
    TEXTMETRICA metrics{};
    const int text_height =
        ::GetTextMetricsA(dc, &metrics) && metrics.tmHeight > 0 ? metrics.tmHeight : form::layout_text_height;
    const int dpi = ::GetDeviceCaps(dc, LOGPIXELSX);
    const form::layout_scale scale =
        form::fitting_scale(text_height, [&](const form::control& c) { return caption_need(dc, c, dpi); });
    ::SelectObject(dc, before);
    return scale;
}

}  // namespace tavirconv::win32
