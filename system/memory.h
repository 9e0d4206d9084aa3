// Memory for what grows with a catalogue, in blocks that the system may back
// with large pages. On some machines the first touch of every fresh page is
// costly; one large page is touched once where 512 small ones are touched
// one by one. But a large page costs as much as some ten small ones (it is
// cleared whole, and finding one may first need memory moved): a block of
// which little is used takes small pages.
#pragma once

#include <cstddef>
#include <utility>

namespace tavirconv {

class large_buffer {
public:
    // The granule of large pages: sizes are best a multiple of it.
    static constexpr std::size_t large_page = std::size_t{2} << 20;
    // Below this many bytes used, small pages cost less than a large one.
    static constexpr std::size_t small_use = std::size_t{64} << 10;

    large_buffer() = default;
    // Uninitialised memory of `bytes` bytes, of which about `used` will be
    // touched: large pages back it only when that is at least small_use.
    // Throws std::bad_alloc.
    explicit large_buffer(std::size_t bytes) : large_buffer(bytes, bytes) {}
    large_buffer(std::size_t bytes, std::size_t used);
    ~large_buffer();
    large_buffer(large_buffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          mapped_(std::exchange(other.mapped_, false)) {}
    large_buffer& operator=(large_buffer&& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(mapped_, other.mapped_);
        return *this;
    }
    large_buffer(const large_buffer&) = delete;
    large_buffer& operator=(const large_buffer&) = delete;

    char* data() const { return data_; }
    std::size_t size() const { return size_; }
    template <class T>
    T* as() const {
        return reinterpret_cast<T*>(data_);
    }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;  // mapped for large pages, not from the heap
};

}  // namespace tavirconv
