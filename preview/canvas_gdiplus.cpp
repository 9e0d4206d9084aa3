// The canvas drawn with GDI+ (its flat API), part of every Windows since XP.
// Pixel centres at half-pixel coordinates, as on the Cairo canvas, so that
// a star lands on the same pixels there and here.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "preview/canvas.h"

namespace tavirconv {

namespace {

namespace gp = Gdiplus;
namespace flat = Gdiplus::DllExports;

gp::ARGB argb(const colour& c, double alpha) {
    const auto byte = [](double v) {
        return static_cast<unsigned>(std::lround(std::fmin(std::fmax(v, 0.0), 1.0) * 255));
    };
    return byte(alpha) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), n);
    return text;
}

// The encoder of image/png among those GDI+ has.
bool png_encoder(CLSID& found) {
    UINT count = 0, size = 0;
    if (flat::GdipGetImageEncodersSize(&count, &size) != gp::Ok || size == 0) return false;
    std::string buffer(size, '\0');
    auto* encoders = reinterpret_cast<gp::ImageCodecInfo*>(buffer.data());
    if (flat::GdipGetImageEncoders(count, size, encoders) != gp::Ok) return false;
    for (UINT i = 0; i < count; ++i)
        if (encoders[i].MimeType != nullptr && std::wcscmp(encoders[i].MimeType, L"image/png") == 0) {
            found = encoders[i].Clsid;
            return true;
        }
    return false;
}

class gdiplus_canvas final : public canvas {
public:
    gdiplus_canvas(int width, int height) : width_(width), height_(height) {
        gp::GdiplusStartupInput input;
        if (gp::GdiplusStartup(&token_, &input, nullptr) != gp::Ok) {
            failure_ = "GDI+ did not start";
            return;
        }
        started_ = true;
        check(flat::GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppRGB, nullptr, &bitmap_),
              "cannot make the picture");
        if (bitmap_ == nullptr) return;
        check(flat::GdipGetImageGraphicsContext(bitmap_, &graphics_), "cannot draw on the picture");
        if (graphics_ == nullptr) return;
        flat::GdipSetSmoothingMode(graphics_, gp::SmoothingModeAntiAlias);
        flat::GdipSetPixelOffsetMode(graphics_, gp::PixelOffsetModeHalf);
        flat::GdipSetCompositingQuality(graphics_, gp::CompositingQualityHighQuality);
        flat::GdipSetTextRenderingHint(graphics_, gp::TextRenderingHintAntiAlias);
        flat::GdipGetGenericFontFamilySansSerif(&family_);
    }
    ~gdiplus_canvas() override {
        if (locked_) flat::GdipBitmapUnlockBits(bitmap_, &lock_);
        if (graphics_ != nullptr) flat::GdipDeleteGraphics(graphics_);
        if (bitmap_ != nullptr) flat::GdipDisposeImage(bitmap_);
        if (family_ != nullptr) flat::GdipDeleteFontFamily(family_);
        if (started_) gp::GdiplusShutdown(token_);
    }
    gdiplus_canvas(const gdiplus_canvas&) = delete;
    gdiplus_canvas& operator=(const gdiplus_canvas&) = delete;

    void fill(const colour& c) override {
        if (graphics_ != nullptr) check(flat::GdipGraphicsClear(graphics_, argb(c, 1)), "cannot paint");
    }

    void disc(canvas_point centre, double radius, const colour& c, double opacity) override {
        if (graphics_ == nullptr) return;
        gp::GpSolidFill* brush = nullptr;
        check(flat::GdipCreateSolidFill(argb(c, opacity), &brush), "cannot make a brush");
        if (brush == nullptr) return;
        const auto r = static_cast<gp::REAL>(radius);
        check(flat::GdipFillEllipse(graphics_, brush, static_cast<gp::REAL>(centre.x) - r,
                                    static_cast<gp::REAL>(centre.y) - r, 2 * r, 2 * r),
              "cannot draw a disc");
        flat::GdipDeleteBrush(brush);
    }

    void lines(const std::vector<std::vector<canvas_point>>& paths, bool closed, double width, const colour& c,
               double opacity) override {
        if (graphics_ == nullptr) return;
        gp::GpPath* path = nullptr;
        check(flat::GdipCreatePath(gp::FillModeWinding, &path), "cannot make a path");
        if (path == nullptr) return;
        std::vector<gp::PointF> points;
        for (const auto& p : paths) {
            points.clear();
            for (const canvas_point& q : p)
                points.emplace_back(static_cast<gp::REAL>(q.x), static_cast<gp::REAL>(q.y));
            flat::GdipStartPathFigure(path);
            flat::GdipAddPathLine2(path, points.data(), static_cast<INT>(points.size()));
            if (closed) flat::GdipClosePathFigure(path);
        }
        gp::GpPen* pen = nullptr;
        check(flat::GdipCreatePen1(argb(c, opacity), static_cast<gp::REAL>(width), gp::UnitPixel, &pen),
              "cannot make a pen");
        if (pen != nullptr) {
            check(flat::GdipDrawPath(graphics_, pen, path), "cannot draw lines");
            flat::GdipDeletePen(pen);
        }
        flat::GdipDeletePath(path);
    }

    void text(const std::string& utf8, canvas_point at, double size, bool right_aligned, const colour& fill,
              const colour& rim, double rim_opacity, double rim_width) override {
        if (graphics_ == nullptr || family_ == nullptr) return;
        const std::wstring text = wide(utf8);
        const auto em = static_cast<gp::REAL>(size);
        gp::GpStringFormat* format = nullptr;
        flat::GdipStringFormatGetGenericTypographic(&format);
        // GDI+ places a string by the top of its line; the baseline lies the
        // face's ascent below it.
        UINT16 ascent = 0, em_height = 0;
        flat::GdipGetCellAscent(family_, gp::FontStyleRegular, &ascent);
        flat::GdipGetEmHeight(family_, gp::FontStyleRegular, &em_height);
        const double top = at.y - (em_height != 0 ? size * ascent / em_height : size * 0.9);
        double left = at.x;
        if (right_aligned) {
            gp::GpFont* font = nullptr;
            flat::GdipCreateFont(family_, em, gp::FontStyleRegular, gp::UnitPixel, &font);
            if (font != nullptr) {
                gp::RectF everywhere(0, 0, 1e6f, 1e6f), bounds;
                flat::GdipMeasureString(graphics_, text.c_str(), -1, font, &everywhere, format, &bounds, nullptr,
                                        nullptr);
                left -= bounds.Width;
                flat::GdipDeleteFont(font);
            }
        }
        gp::GpPath* path = nullptr;
        check(flat::GdipCreatePath(gp::FillModeWinding, &path), "cannot make a path");
        if (path != nullptr) {
            const gp::RectF box(static_cast<gp::REAL>(left), static_cast<gp::REAL>(top), 1e6f, 1e6f);
            flat::GdipAddPathString(path, text.c_str(), -1, family_, gp::FontStyleRegular, em, &box, format);
            gp::GpPen* pen = nullptr;
            flat::GdipCreatePen1(argb(rim, rim_opacity), static_cast<gp::REAL>(rim_width), gp::UnitPixel, &pen);
            if (pen != nullptr) {
                flat::GdipSetPenLineJoin(pen, gp::LineJoinRound);
                check(flat::GdipDrawPath(graphics_, pen, path), "cannot draw text");
                flat::GdipDeletePen(pen);
            }
            gp::GpSolidFill* brush = nullptr;
            flat::GdipCreateSolidFill(argb(fill, 1), &brush);
            if (brush != nullptr) {
                check(flat::GdipFillPath(graphics_, brush, path), "cannot draw text");
                flat::GdipDeleteBrush(brush);
            }
            flat::GdipDeletePath(path);
        }
        if (format != nullptr) flat::GdipDeleteStringFormat(format);
    }

    pixel_rows open_pixels() override {
        if (bitmap_ == nullptr || graphics_ == nullptr || locked_) return {};
        flat::GdipFlush(graphics_, gp::FlushIntentionSync);
        const gp::Rect all(0, 0, width_, height_);
        if (!check(flat::GdipBitmapLockBits(bitmap_, &all, gp::ImageLockModeRead | gp::ImageLockModeWrite,
                                            PixelFormat32bppRGB, &lock_),
                   "cannot reach the pixels"))
            return {};
        locked_ = true;
        return {static_cast<unsigned char*>(lock_.Scan0), lock_.Stride};
    }
    void close_pixels() override {
        if (!locked_) return;
        check(flat::GdipBitmapUnlockBits(bitmap_, &lock_), "cannot give back the pixels");
        locked_ = false;
    }

    std::string png(std::string& failure) override {
        if (failure_.empty() && graphics_ != nullptr) flat::GdipFlush(graphics_, gp::FlushIntentionSync);
        CLSID encoder{};
        if (failure_.empty() && !png_encoder(encoder)) failure_ = "GDI+ has no PNG encoder";
        IStream* stream = nullptr;
        if (failure_.empty() && ::CreateStreamOnHGlobal(nullptr, TRUE, &stream) != S_OK)
            failure_ = "no memory for the picture";
        std::string bytes;
        if (failure_.empty() && check(flat::GdipSaveImageToStream(bitmap_, stream, &encoder, nullptr),
                                      "cannot encode the picture as PNG")) {
            STATSTG about{};
            HGLOBAL memory = nullptr;
            if (stream->Stat(&about, STATFLAG_NONAME) == S_OK && ::GetHGlobalFromStream(stream, &memory) == S_OK) {
                if (const void* data = ::GlobalLock(memory)) {
                    bytes.assign(static_cast<const char*>(data), static_cast<std::size_t>(about.cbSize.QuadPart));
                    ::GlobalUnlock(memory);
                }
            }
            if (bytes.empty()) failure_ = "cannot read the encoded picture";
        }
        if (stream != nullptr) stream->Release();
        if (!failure_.empty()) {
            failure = failure_;
            return {};
        }
        return bytes;
    }

private:
    // Keeps the first failure, which png() then reports.
    bool check(gp::GpStatus status, const char* what) {
        if (status == gp::Ok) return true;
        if (failure_.empty()) failure_ = std::string("GDI+ ") + what + " (status " + std::to_string(status) + ")";
        return false;
    }

    int width_, height_;
    ULONG_PTR token_ = 0;
    bool started_ = false;
    gp::GpBitmap* bitmap_ = nullptr;
    gp::GpGraphics* graphics_ = nullptr;
    gp::GpFontFamily* family_ = nullptr;
    gp::BitmapData lock_{};
    bool locked_ = false;
    std::string failure_;
};

}  // namespace

// GDI+ is part of Windows; a failure to start it shows in png().
bool drawing_library_ready(std::string& failure) {
    failure.clear();
    return true;
}

std::unique_ptr<canvas> make_canvas(int width, int height) {
    return std::make_unique<gdiplus_canvas>(width, height);
}

}  // namespace tavirconv
