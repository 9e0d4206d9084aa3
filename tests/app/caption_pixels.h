// A caption as a person sees it: of the pixels that its text draws whole (in
// the control's font and colours, alone on a blank ground), how many show on
// the screen where the text stands. What the control's own measure of its
// text cannot tell shows here: a sibling drawn over the text's end, a title
// clipped to a rectangle measured in another font, a window partly off the
// screen.
//
// Shared by the test of the Qt window and that of the native Windows one;
// an image is 32-bit pixels 0x..RRGGBB, row by row, top row first.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace caption_pixels {

struct image {
    int width = 0, height = 0;
    const std::uint32_t* pixels = nullptr;

    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    bool holds(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// The largest difference of a colour channel.
inline int distance(std::uint32_t a, std::uint32_t b) {
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8)
        d = std::max(d, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
    return d;
}

// A pixel of the text stands out of the ground by more than a quarter of the
// range: the faint rim of anti-aliasing is left out, as how much of it shows
// depends on what the control draws beside the glyph.
inline constexpr int ink_threshold = 64;
// A pixel on the screen shows one of the text when no channel is further
// off: the same renderer draws the same text on the same ground alike, up to
// the rounding of its blending.
inline constexpr int match_tolerance = 48;

struct count {
    int drawn = 0;      // the text's pixels that show on the screen
    int whole = 0;      // the pixels the text draws whole
    int left = 0, top = 0;  // where the text's image lies on the screen

    // Whole up to one pixel in a hundred, for anti-aliasing at glyph edges
    // that something beside the text may tint.
    bool is_whole() const { return whole > 0 && 100 * (whole - drawn) <= whole; }
};

// Lays the image of the text alone (`text`, drawn on `ground`) at every place
// whose top-left lies within [left, right) × [top, bottom) of the screen, and
// keeps the place that shows the most of it.
inline count find_caption(const image& screen, const image& text, std::uint32_t ground, int left, int top, int right,
                          int bottom) {
    struct ink {
        int x, y;
        std::uint32_t colour;
    };
    std::vector<ink> inks;
    for (int y = 0; y < text.height; ++y)
        for (int x = 0; x < text.width; ++x)
            if (distance(text.at(x, y), ground) > ink_threshold) inks.push_back({x, y, text.at(x, y)});

    count best;
    best.whole = int(inks.size());
    best.left = left;
    best.top = top;
    for (int top_y = top; top_y < bottom; ++top_y)
        for (int left_x = left; left_x < right; ++left_x) {
            int found = 0, unseen = best.whole;
            for (const ink& p : inks) {
                --unseen;
                const int x = left_x + p.x, y = top_y + p.y;
                if (screen.holds(x, y) && distance(screen.at(x, y), p.colour) <= match_tolerance) ++found;
                if (found + unseen <= best.drawn) break;  // cannot beat the best place any more
            }
            if (found > best.drawn) {
                best.drawn = found;
                best.left = left_x;
                best.top = top_y;
            }
        }
    return best;
}

}  // namespace caption_pixels
