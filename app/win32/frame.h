// The form's titled frames, painted by the window itself rather than by the
// system's frame control. That control fills a gap in its line exactly as
// wide as it measures the title and draws the title clipped to it; where a
// face draws its glyphs wider apart than it measures them, as Wine draws
// Liberation Sans at 10 pixels, the title's last letters are cut off and the
// line runs on in their place. Here the gap is as wide as the title's ink.
#pragma once

#include <windows.h>

namespace tavirconv::win32 {

// How far the title stands in from the frame's left edge, with a pixel of
// gap in the frame line either side of it.
inline constexpr int frame_title_inset = 7;

// Makes the frame (a BS_GROUPBOX button) paint itself so: the etched line
// through the middle of the title's height, the title on the colours its
// parent hands it (WM_CTLCOLORSTATIC, as the system's frame asks).
void paint_frame_whole(HWND frame);

}  // namespace tavirconv::win32
