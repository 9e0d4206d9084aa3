// The scale of the form on this screen, for the native window: the layout
// rule of app/caption_fit.h with the captions measured in the window's own
// font, as the system's standard controls lay out their text.
#pragma once

#include <windows.h>

#include "app/caption_fit.h"

namespace tavirconv::win32 {

// The pixels from the start of `text` to the right end of its ink, as the
// font selected into `dc` draws it: at least its measured extent, and more
// where the glyphs are drawn wider apart than the extent says (as Wine draws
// Liberation Sans at 10 pixels: 155 pixels of ink for a measured 151).
int drawn_text_width(HDC dc, const char* text, int length);

// The pixels that control c's caption needs across the control, with its
// font selected into `dc` on a screen of `dpi` pixels per inch.
int caption_need(HDC dc, const form::control& c, int dpi);

// The form's scale for the window font `font` on the screen `dc` shows.
form::layout_scale window_scale(HDC dc, HFONT font);

}  // namespace tavirconv::win32
