// The canvas drawn with GDI+ (its flat API), part of every Windows since XP.
// Pixel centres at half-pixel coordinates, as on the Cairo canvas, so that
// a star lands on the same pixels there and here.
//
// gdiplus.dll is not among the DLLs that Windows always takes from System32:
// imported, it would be looked for in the program's folder first, and be
// loaded at every start. It is loaded here the first time a picture is
// drawn, from System32 alone, and its functions are found by name.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "preview/canvas.h"
#include "preview/unavailable_canvas.h"
#include "system/loaded_library.h"

namespace tavirconv {

namespace {

namespace gp = Gdiplus;
// Where the declarations of the flat functions and of GdiplusStartup and
// GdiplusShutdown are both found, for their types.
namespace gdiplus_declared {
using namespace Gdiplus;
using namespace Gdiplus::DllExports;
}  // namespace gdiplus_declared

// The functions of gdiplus.dll that the canvas calls.
#define TAVIRCONV_GDIPLUS_FUNCTIONS(F)                                                                        \
    F(GdiplusStartup) F(GdiplusShutdown)                                                                      \
    F(GdipAddPathLine2) F(GdipAddPathString) F(GdipBitmapLockBits) F(GdipBitmapUnlockBits)                    \
    F(GdipClosePathFigure) F(GdipCreateBitmapFromScan0) F(GdipCreateFont) F(GdipCreatePath) F(GdipCreatePen1) \
    F(GdipCreateSolidFill) F(GdipDeleteBrush) F(GdipDeleteFont) F(GdipDeleteFontFamily) F(GdipDeleteGraphics) \
    F(GdipDeletePath) F(GdipDeletePen) F(GdipDeleteStringFormat) F(GdipDisposeImage) F(GdipDrawPath)          \
    F(GdipFillEllipse) F(GdipFillPath) F(GdipFlush) F(GdipGetCellAscent) F(GdipGetEmHeight)                   \
    F(GdipGetGenericFontFamilySansSerif) F(GdipGetImageEncoders) F(GdipGetImageEncodersSize)                  \
    F(GdipGetImageGraphicsContext) F(GdipGraphicsClear) F(GdipMeasureString) F(GdipSaveImageToStream)         \
    F(GdipSetCompositingQuality) F(GdipSetPenLineJoin) F(GdipSetPixelOffsetMode) F(GdipSetSmoothingMode)      \
    F(GdipSetTextRenderingHint) F(GdipStartPathFigure) F(GdipStringFormatGetGenericTypographic)

struct gdiplus_functions {
#define TAVIRCONV_GDIPLUS_POINTER(name) decltype(&gdiplus_declared::name) name = nullptr;
    TAVIRCONV_GDIPLUS_FUNCTIONS(TAVIRCONV_GDIPLUS_POINTER)
#undef TAVIRCONV_GDIPLUS_POINTER
};

struct gdiplus_library {
    gdiplus_functions functions;
    bool loaded = false;
    std::string failure;
};

// gdiplus.dll from System32 and its functions, the first time it is asked
// for; the DLL stays loaded until the program ends.
const gdiplus_library& gdiplus() {
    static const gdiplus_library library = [] {
        gdiplus_library l;
        std::string failure;
        void* dll = load_system_library(L"gdiplus.dll", failure);
        bool found = dll != nullptr;
#define TAVIRCONV_GDIPLUS_FIND(name)                                              \
    if (found) {                                                                  \
        void* address = library_function(dll, #name, failure);                    \
        l.functions.name = reinterpret_cast<decltype(l.functions.name)>(address); \
        found = address != nullptr;                                               \
    }
        TAVIRCONV_GDIPLUS_FUNCTIONS(TAVIRCONV_GDIPLUS_FIND)
#undef TAVIRCONV_GDIPLUS_FIND
        l.loaded = found;
        if (!found) l.failure = "the drawing library GDI+ cannot be loaded: " + failure;
        return l;
    }();
    return library;
}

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
    const gdiplus_functions& gdip = gdiplus().functions;
    UINT count = 0, size = 0;
    if (gdip.GdipGetImageEncodersSize(&count, &size) != gp::Ok || size == 0) return false;
    std::string buffer(size, '\0');
    auto* encoders = reinterpret_cast<gp::ImageCodecInfo*>(buffer.data());
    if (gdip.GdipGetImageEncoders(count, size, encoders) != gp::Ok) return false;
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
        if (gdip_.GdiplusStartup(&token_, &input, nullptr) != gp::Ok) {
            failure_ = "GDI+ did not start";
            return;
        }
        started_ = true;
        check(gdip_.GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppRGB, nullptr, &bitmap_),
              "cannot make the picture");
        if (bitmap_ == nullptr) return;
        check(gdip_.GdipGetImageGraphicsContext(bitmap_, &graphics_), "cannot draw on the picture");
        if (graphics_ == nullptr) return;
        gdip_.GdipSetSmoothingMode(graphics_, gp::SmoothingModeAntiAlias);
        gdip_.GdipSetPixelOffsetMode(graphics_, gp::PixelOffsetModeHalf);
        gdip_.GdipSetCompositingQuality(graphics_, gp::CompositingQualityHighQuality);
        gdip_.GdipSetTextRenderingHint(graphics_, gp::TextRenderingHintAntiAlias);
        gdip_.GdipGetGenericFontFamilySansSerif(&family_);
    }
    ~gdiplus_canvas() override {
        if (locked_) gdip_.GdipBitmapUnlockBits(bitmap_, &lock_);
        if (graphics_ != nullptr) gdip_.GdipDeleteGraphics(graphics_);
        if (bitmap_ != nullptr) gdip_.GdipDisposeImage(bitmap_);
        if (family_ != nullptr) gdip_.GdipDeleteFontFamily(family_);
        if (started_) gdip_.GdiplusShutdown(token_);
    }
    gdiplus_canvas(const gdiplus_canvas&) = delete;
    gdiplus_canvas& operator=(const gdiplus_canvas&) = delete;

    void fill(const colour& c) override {
        if (graphics_ != nullptr) check(gdip_.GdipGraphicsClear(graphics_, argb(c, 1)), "cannot paint");
    }

    void disc(canvas_point centre, double radius, const colour& c, double opacity) override {
        if (graphics_ == nullptr) return;
        gp::GpSolidFill* brush = nullptr;
        check(gdip_.GdipCreateSolidFill(argb(c, opacity), &brush), "cannot make a brush");
        if (brush == nullptr) return;
        const auto r = static_cast<gp::REAL>(radius);
        check(gdip_.GdipFillEllipse(graphics_, brush, static_cast<gp::REAL>(centre.x) - r,
                                    static_cast<gp::REAL>(centre.y) - r, 2 * r, 2 * r),
              "cannot draw a disc");
        gdip_.GdipDeleteBrush(brush);
    }

    void lines(const std::vector<std::vector<canvas_point>>& paths, bool closed, double width, const colour& c,
               double opacity) override {
        if (graphics_ == nullptr) return;
        gp::GpPath* path = nullptr;
        check(gdip_.GdipCreatePath(gp::FillModeWinding, &path), "cannot make a path");
        if (path == nullptr) return;
        std::vector<gp::PointF> points;
        for (const auto& p : paths) {
            points.clear();
            for (const canvas_point& q : p)
                points.emplace_back(static_cast<gp::REAL>(q.x), static_cast<gp::REAL>(q.y));
            gdip_.GdipStartPathFigure(path);
            gdip_.GdipAddPathLine2(path, points.data(), static_cast<INT>(points.size()));
            if (closed) gdip_.GdipClosePathFigure(path);
        }
        gp::GpPen* pen = nullptr;
        check(gdip_.GdipCreatePen1(argb(c, opacity), static_cast<gp::REAL>(width), gp::UnitPixel, &pen),
              "cannot make a pen");
        if (pen != nullptr) {
            check(gdip_.GdipDrawPath(graphics_, pen, path), "cannot draw lines");
            gdip_.GdipDeletePen(pen);
        }
        gdip_.GdipDeletePath(path);
    }

    void text(const std::string& utf8, canvas_point at, double size, bool right_aligned, const colour& fill,
              const colour& rim, double rim_opacity, double rim_width) override {
        if (graphics_ == nullptr || family_ == nullptr) return;
        const std::wstring text = wide(utf8);
        const auto em = static_cast<gp::REAL>(size);
        gp::GpStringFormat* format = nullptr;
        gdip_.GdipStringFormatGetGenericTypographic(&format);
        // GDI+ places a string by the top of its line; the baseline lies the
        // face's ascent below it.
        UINT16 ascent = 0, em_height = 0;
        gdip_.GdipGetCellAscent(family_, gp::FontStyleRegular, &ascent);
        gdip_.GdipGetEmHeight(family_, gp::FontStyleRegular, &em_height);
        const double top = at.y - (em_height != 0 ? size * ascent / em_height : size * 0.9);
        double left = at.x;
        if (right_aligned) {
            gp::GpFont* font = nullptr;
            gdip_.GdipCreateFont(family_, em, gp::FontStyleRegular, gp::UnitPixel, &font);
            if (font != nullptr) {
                gp::RectF everywhere(0, 0, 1e6f, 1e6f), bounds;
                gdip_.GdipMeasureString(graphics_, text.c_str(), -1, font, &everywhere, format, &bounds, nullptr,
                                        nullptr);
                left -= bounds.Width;
                gdip_.GdipDeleteFont(font);
            }
        }
        gp::GpPath* path = nullptr;
        check(gdip_.GdipCreatePath(gp::FillModeWinding, &path), "cannot make a path");
        if (path != nullptr) {
            const gp::RectF box(static_cast<gp::REAL>(left), static_cast<gp::REAL>(top), 1e6f, 1e6f);
            gdip_.GdipAddPathString(path, text.c_str(), -1, family_, gp::FontStyleRegular, em, &box, format);
            gp::GpPen* pen = nullptr;
            gdip_.GdipCreatePen1(argb(rim, rim_opacity), static_cast<gp::REAL>(rim_width), gp::UnitPixel, &pen);
            if (pen != nullptr) {
                gdip_.GdipSetPenLineJoin(pen, gp::LineJoinRound);
                check(gdip_.GdipDrawPath(graphics_, pen, path), "cannot draw text");
                gdip_.GdipDeletePen(pen);
            }
            gp::GpSolidFill* brush = nullptr;
            gdip_.GdipCreateSolidFill(argb(fill, 1), &brush);
            if (brush != nullptr) {
                check(gdip_.GdipFillPath(graphics_, brush, path), "cannot draw text");
                gdip_.GdipDeleteBrush(brush);
            }
            gdip_.GdipDeletePath(path);
        }
        if (format != nullptr) gdip_.GdipDeleteStringFormat(format);
    }

    pixel_rows open_pixels() override {
        if (bitmap_ == nullptr || graphics_ == nullptr || locked_) return {};
        gdip_.GdipFlush(graphics_, gp::FlushIntentionSync);
        const gp::Rect all(0, 0, width_, height_);
        if (!check(gdip_.GdipBitmapLockBits(bitmap_, &all, gp::ImageLockModeRead | gp::ImageLockModeWrite,
                                            PixelFormat32bppRGB, &lock_),
                   "cannot reach the pixels"))
            return {};
        locked_ = true;
        return {static_cast<unsigned char*>(lock_.Scan0), lock_.Stride};
    }
    void close_pixels() override {
        if (!locked_) return;
        check(gdip_.GdipBitmapUnlockBits(bitmap_, &lock_), "cannot give back the pixels");
        locked_ = false;
    }

    std::string png(std::string& failure) override {
        if (failure_.empty() && graphics_ != nullptr) gdip_.GdipFlush(graphics_, gp::FlushIntentionSync);
        CLSID encoder{};
        if (failure_.empty() && !png_encoder(encoder)) failure_ = "GDI+ has no PNG encoder";
        IStream* stream = nullptr;
        if (failure_.empty() && ::CreateStreamOnHGlobal(nullptr, TRUE, &stream) != S_OK)
            failure_ = "no memory for the picture";
        std::string bytes;
        if (failure_.empty() && check(gdip_.GdipSaveImageToStream(bitmap_, stream, &encoder, nullptr),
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

    const gdiplus_functions& gdip_ = gdiplus().functions;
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

// A failure to start GDI+ once loaded shows in png().
bool drawing_library_ready(std::string& failure) {
    const gdiplus_library& library = gdiplus();
    failure = library.failure;
    return library.loaded;
}

std::unique_ptr<canvas> make_canvas(int width, int height) {
    const gdiplus_library& library = gdiplus();
    if (!library.loaded) return std::make_unique<unavailable_canvas>(library.failure);
    return std::make_unique<gdiplus_canvas>(width, height);
}

}  // namespace tavirconv
