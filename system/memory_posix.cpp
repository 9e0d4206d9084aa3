// Large buffers over anonymous mappings, aligned to the large-page size and
// offered to the kernel for transparent large pages; those little used, from
// the heap.
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include "system/memory.h"

namespace tavirconv {

namespace {

std::size_t mapped_size(std::size_t bytes) { return (bytes + large_buffer::large_page - 1) / large_buffer::large_page * large_buffer::large_page; }

}  // namespace

large_buffer::large_buffer(std::size_t bytes, std::size_t used) : size_(bytes) {
    if (bytes == 0) return;
    if (std::min(bytes, used) < small_use) {
        data_ = static_cast<char*>(::operator new(bytes));
        return;
    }
    mapped_ = true;
    const std::size_t length = mapped_size(bytes);
    // Map a large page more than needed, and give back what lies outside
    // the aligned part.
    void* raw = ::mmap(nullptr, length + large_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + large_page - 1) / large_page * large_page;
    if (aligned > start) ::munmap(raw, aligned - start);
    if (const std::size_t tail = start + length + large_page - (aligned + length); tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + length), tail);
    data_ = reinterpret_cast<char*>(aligned);
#ifdef MADV_HUGEPAGE
    ::madvise(data_, length, MADV_HUGEPAGE);  // a hint: without it, small pages serve
#endif
}

large_buffer::~large_buffer() {
    if (data_ == nullptr) return;
    if (mapped_) ::munmap(data_, mapped_size(size_));
    else ::operator delete(data_);
}

}  // namespace tavirconv
