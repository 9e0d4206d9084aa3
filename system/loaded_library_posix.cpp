// Libraries opened with the dynamic linker.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "system/loaded_library.h"

namespace tavirconv {

// The dynamic linker searches only the folders the system and the program's
// own RUNPATH name.
void restrict_library_search() {}

std::string program_folder(std::string& failure) {
    std::vector<char> path(256);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) {
            failure = std::string("cannot tell where the program is: ") + std::strerror(errno);
            return {};
        }
        if (static_cast<std::size_t>(n) < path.size()) {
            const std::string file(path.data(), static_cast<std::size_t>(n));
            return file.substr(0, file.rfind('/') + 1);
        }
        path.resize(path.size() * 2);
    }
}

void* load_library_function(const std::string& path, const char* name, std::string& failure) {
    // Its own libraries are bound at once, so that a missing one shows here
    // and not in the middle of the drawing.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = ::dlerror();
        failure = reason != nullptr ? reason : path + ": cannot be loaded";
        return nullptr;
    }
    void* function = ::dlsym(library, name);
    if (function == nullptr) {
        const char* reason = ::dlerror();
        failure = reason != nullptr ? reason : path + ": no " + name;
        ::dlclose(library);
    }
    return function;
}

}  // namespace tavirconv
