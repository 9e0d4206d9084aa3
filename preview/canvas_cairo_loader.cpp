// The Cairo canvas, from its module: opened the first time a picture is
// drawn, so that converting and inspecting never load Cairo, nor the font,
// picture and X libraries it draws on.
#include <memory>
#include <string>

#include "preview/canvas.h"
#include "preview/unavailable_canvas.h"
#include "system/loaded_library.h"

namespace tavirconv {

namespace {

// Where the module lies, from the program's folder: the private library
// folder of the installation, as the build tree mirrors it.
constexpr const char* module_from_program = TAVIRCONV_CAIRO_CANVAS_MODULE;

struct cairo_module {
    make_cairo_canvas_function make = nullptr;
    std::string failure;
};

const cairo_module& module() {
    static const cairo_module loaded = [] {
        cairo_module m;
        std::string failure;
        const std::string folder = program_folder(failure);
        if (!folder.empty()) {
            m.make = reinterpret_cast<make_cairo_canvas_function>(
                load_library_function(folder + module_from_program, make_cairo_canvas_name, failure));
        }
        if (m.make == nullptr) m.failure = "the drawing library Cairo cannot be loaded: " + failure;
        return m;
    }();
    return loaded;
}

}  // namespace

bool drawing_library_ready(std::string& failure) {
    const cairo_module& m = module();
    failure = m.failure;
    return m.make != nullptr;
}

std::unique_ptr<canvas> make_canvas(int width, int height) {
    const cairo_module& m = module();
    if (m.make == nullptr) return std::make_unique<unavailable_canvas>(m.failure);
    std::unique_ptr<canvas> made(m.make(width, height));
    if (!made) return std::make_unique<unavailable_canvas>("the Cairo canvas could not be made");
    return made;
}

}  // namespace tavirconv
