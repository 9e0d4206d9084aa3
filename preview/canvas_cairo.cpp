// The canvas drawn with Cairo, built as a module of its own that the program
// loads when it draws a picture.
#include <cairo.h>

#include <numbers>
#include <type_traits>

#include "preview/canvas.h"

namespace tavirconv {

namespace {

cairo_status_t append_png(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

class cairo_canvas final : public canvas {
public:
    cairo_canvas(int width, int height)
        : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)), cr_(cairo_create(surface_)) {}
    ~cairo_canvas() override {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    cairo_canvas(const cairo_canvas&) = delete;
    cairo_canvas& operator=(const cairo_canvas&) = delete;

    void fill(const colour& c) override {
        source(c, 1);
        cairo_paint(cr_);
    }

    void disc(canvas_point centre, double radius, const colour& c, double opacity) override {
        cairo_new_sub_path(cr_);
        cairo_arc(cr_, centre.x, centre.y, radius, 0, 2 * std::numbers::pi);
        source(c, opacity);
        cairo_fill(cr_);
    }

    void lines(const std::vector<std::vector<canvas_point>>& paths, bool closed, double width, const colour& c,
               double opacity) override {
        cairo_set_line_width(cr_, width);
        source(c, opacity);
        for (const auto& path : paths) {
            for (std::size_t i = 0; i < path.size(); ++i) {
                if (i == 0) cairo_move_to(cr_, path[i].x, path[i].y);
                else cairo_line_to(cr_, path[i].x, path[i].y);
            }
            if (closed) cairo_close_path(cr_);
        }
        cairo_stroke(cr_);
    }

    void text(const std::string& utf8, canvas_point at, double size, bool right_aligned, const colour& fill,
              const colour& rim, double rim_opacity, double rim_width) override {
        cairo_select_font_face(cr_, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr_, size);
        cairo_text_extents_t extents;
        cairo_text_extents(cr_, utf8.c_str(), &extents);
        cairo_move_to(cr_, right_aligned ? at.x - extents.x_advance : at.x, at.y);
        cairo_text_path(cr_, utf8.c_str());
        source(rim, rim_opacity);
        cairo_set_line_width(cr_, rim_width);
        cairo_stroke_preserve(cr_);
        source(fill, 1);
        cairo_fill(cr_);
    }

    pixel_rows open_pixels() override {
        cairo_surface_flush(surface_);
        if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) return {};
        return {cairo_image_surface_get_data(surface_), cairo_image_surface_get_stride(surface_)};
    }
    void close_pixels() override { cairo_surface_mark_dirty(surface_); }

    std::string png(std::string& failure) override {
        std::string bytes;
        cairo_status_t status = cairo_status(cr_);
        if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_write_to_png_stream(surface_, append_png, &bytes);
        if (status != CAIRO_STATUS_SUCCESS) {
            failure = cairo_status_to_string(status);
            return {};
        }
        return bytes;
    }

private:
    void source(const colour& c, double alpha) { cairo_set_source_rgba(cr_, c.r, c.g, c.b, alpha); }

    cairo_surface_t* surface_;
    cairo_t* cr_;
};

}  // namespace

}  // namespace tavirconv

// The module's one entry, looked up by name when it is loaded. The canvas
// is deleted by the program, through its virtual destructor.
extern "C" __attribute__((visibility("default"))) tavirconv::canvas* tavirconv_make_cairo_canvas(int width,
                                                                                                  int height) {
    try {
        return new tavirconv::cairo_canvas(width, height);
    } catch (...) {
        return nullptr;
    }
}
static_assert(std::is_same_v<decltype(&tavirconv_make_cairo_canvas), tavirconv::make_cairo_canvas_function>);
