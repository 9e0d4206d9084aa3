// What the file layer does the same way on every system.
#include "system/file.h"

#include <utility>

namespace tavirconv {

namespace {
file_step_check step_check = nullptr;
}  // namespace

void set_file_step_check(file_step_check check) { step_check = check; }

int file_step_fault(file_step step) { return step_check == nullptr ? 0 : step_check(step); }

file::~file() { close_quietly(); }

file::file(file&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), owned_(std::exchange(other.owned_, false)) {}

file& file::operator=(file&& other) noexcept {
    if (this != &other) {
        close_quietly();
        handle_ = std::exchange(other.handle_, -1);
        owned_ = std::exchange(other.owned_, false);
    }
    return *this;
}

file_transfer file::write_all(const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    file_transfer total;
    while (total.count < size) {
        const file_transfer t = write(bytes + total.count, size - total.count);
        total.count += t.count;
        if (t.error != 0 || t.count == 0) {
            total.error = t.error != 0 ? t.error : disk_full_error();
            break;
        }
    }
    return total;
}

}  // namespace tavirconv
