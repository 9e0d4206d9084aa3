// Memory for what grows with a catalogue, in blocks that the system may back
// with large pages. On some machines the first touch of every fresh page is
// costly; one large page is touched once where 512 small ones are touched
// one by one.
#pragma once

#include <cstddef>
#include <utility>

namespace tavirconv {

class large_buffer {
public:
    // The granule of large pages: sizes are best a multiple of it.
    static constexpr std::size_t large_page = std::size_t{2} << 20;

    large_buffer() = default;
    // Uninitialised memory of `bytes` bytes; throws std::bad_alloc.
    explicit large_buffer(std::size_t bytes);
    ~large_buffer();
    large_buffer(large_buffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    large_buffer& operator=(large_buffer&& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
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
};

}  // namespace tavirconv
