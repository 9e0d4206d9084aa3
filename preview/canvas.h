// What the sky map is drawn on: a picture of 32-bit pixels with the few
// drawing operations the map needs, antialiased, with pixel centres at
// half-pixel coordinates. One implementation per drawing library (Cairo;
// GDI+ on Windows), each in files of its own; the map reaches them only
// through make_canvas. Projection, grid, colours and layout stay in
// sky_map.cpp, the same for both.
//
// Cairo and the many libraries it draws on are loaded only when a picture is
// drawn: its canvas (canvas_cairo.cpp) is a module of its own, which
// make_canvas opens from the program's private library folder
// (canvas_cairo_loader.cpp). GDI+, part of Windows, is likewise loaded only
// then, from the system's own folder (canvas_gdiplus.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavirconv {

struct colour {
    double r, g, b;  // 0 to 1
};

struct canvas_point {
    double x, y;
};

// The pixels themselves, row by row: each a 32-bit 0x??RRGGBB in the
// machine's own byte order.
struct pixel_rows {
    unsigned char* data = nullptr;  // null when the picture could not be made
    std::ptrdiff_t stride = 0;      // bytes from one row to the next
};

class canvas {
public:
    virtual ~canvas() = default;

    // Paints the whole picture in one colour.
    virtual void fill(const colour& c) = 0;
    // A filled disc; `opacity` from 0 to 1 lays it over what is there.
    virtual void disc(canvas_point centre, double radius, const colour& c, double opacity) = 0;
    // Lines through the points of each path, all stroked as one, so that
    // where two paths cross the colour is not laid on twice; `closed` joins
    // each path's last point to its first.
    virtual void lines(const std::vector<std::vector<canvas_point>>& paths, bool closed, double width,
                       const colour& c, double opacity) = 0;
    // UTF-8 text of the sans-serif face at `size` pixels (the em), its
    // baseline starting at `at` (ending there when `right_aligned`), filled
    // in `fill` over a rim `rim_width` wide in `rim` at `rim_opacity`.
    virtual void text(const std::string& utf8, canvas_point at, double size, bool right_aligned,
                      const colour& fill, const colour& rim, double rim_opacity, double rim_width) = 0;

    // The pixels, for writing directly between open_pixels() and
    // close_pixels(); no drawing operation may come in between.
    virtual pixel_rows open_pixels() = 0;
    virtual void close_pixels() = 0;

    // The picture as PNG bytes; empty when the library failed, with its
    // reason in `failure`.
    virtual std::string png(std::string& failure) = 0;
};

// Whether this build's drawing library can be used; if not, why not.
bool drawing_library_ready(std::string& failure);

// A canvas of width x height pixels from this build's drawing library. When
// the library cannot be used, a canvas that draws nothing and whose png()
// gives the reason.
std::unique_ptr<canvas> make_canvas(int width, int height);

// The function by which the Cairo module makes its canvas, and its name.
using make_cairo_canvas_function = canvas* (*)(int width, int height);
inline constexpr const char* make_cairo_canvas_name = "tavirconv_make_cairo_canvas";

}  // namespace tavirconv
