// Large buffers on Windows: plain heap memory. Large pages there need a
// privilege that ordinary accounts lack.
#include <new>

#include "system/memory.h"

namespace tavirconv {

large_buffer::large_buffer(std::size_t bytes, std::size_t) : size_(bytes) {
    if (bytes > 0) data_ = static_cast<char*>(::operator new(bytes));
}

large_buffer::~large_buffer() { ::operator delete(data_); }

}  // namespace tavirconv
