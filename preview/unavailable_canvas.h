// Stands in for the canvas when the drawing library cannot be loaded: draws
// nothing, and its png() gives the reason.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "preview/canvas.h"

namespace tavirconv {

class unavailable_canvas final : public canvas {
public:
    explicit unavailable_canvas(std::string failure) : failure_(std::move(failure)) {}
    void fill(const colour&) override {}
    void disc(canvas_point, double, const colour&, double) override {}
    void lines(const std::vector<std::vector<canvas_point>>&, bool, double, const colour&, double) override {}
    void text(const std::string&, canvas_point, double, bool, const colour&, const colour&, double, double) override {}
    pixel_rows open_pixels() override { return {}; }
    void close_pixels() override {}
    std::string png(std::string& failure) override {
        failure = failure_;
        return {};
    }

private:
    std::string failure_;
};

}  // namespace tavirconv
