#include "catalogue/catalogue_source.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "catalogue/gzip_inflater.h"

namespace tavirconv {

namespace {

// Reads until `size` bytes are in or the file ends.
file_transfer read_fully(file& f, unsigned char* data, std::size_t size) {
    file_transfer total;
    while (total.count < size) {
        const file_transfer t = f.read(data + total.count, size - total.count);
        if (t.error != 0) return {total.count, t.error};
        if (t.count == 0) break;
        total.count += t.count;
    }
    return total;
}

constexpr std::size_t compressed_buffer_size = 256 * 1024;

}  // namespace

bool is_gzip_header(const unsigned char* bytes, std::size_t size) {
    constexpr unsigned char deflate = 8;
    constexpr unsigned char reserved_flags = 0xE0;
    return size >= 4 && bytes[0] == 0x1f && bytes[1] == 0x8b && bytes[2] == deflate && (bytes[3] & reserved_flags) == 0;
}

struct catalogue_source::inflater {
    gzip_inflater engine;
    std::unique_ptr<unsigned char[]> input{new unsigned char[compressed_buffer_size]};
    // The compressed bytes read and not yet taken by the engine.
    const unsigned char* next = nullptr;
    std::size_t available = 0;
    bool input_ended = false;
    // A member has ended; another may follow.
    bool between_members = false;
    bool finished = false;
};

catalogue_source::catalogue_source() = default;
catalogue_source::~catalogue_source() = default;

int catalogue_source::open(const std::string& name, bool from_standard_input, compression how) {
    compression_ = how;
    int error = 0;
    file_ = from_standard_input ? file::standard_input() : file::open_for_reading(name, error);
    return error;
}

file_transfer catalogue_source::fill(char* data, std::size_t size) {
    if (!started_) {
        started_ = true;
        const file_transfer head = read_fully(file_, head_, sizeof head_);
        bytes_read_ += head.count;
        if (head.error != 0) return {0, head.error};
        head_size_ = head.count;
        const bool gzip = compression_ == compression::gzip ||
                          (compression_ == compression::by_header && is_gzip_header(head_, head_size_));
        if (gzip) {
            inflater_ = std::make_unique<inflater>();
            std::memcpy(inflater_->input.get(), head_, head_size_);
            inflater_->next = inflater_->input.get();
            inflater_->available = head_size_;
            head_size_ = 0;
        }
    }
    return inflater_ ? fill_inflated(data, size) : fill_plain(data, size);
}

file_transfer catalogue_source::fill_plain(char* data, std::size_t size) {
    std::size_t from_head = std::min(size, head_size_);
    std::memcpy(data, head_, from_head);
    std::memmove(head_, head_ + from_head, head_size_ - from_head);
    head_size_ -= from_head;
    file_transfer rest = read_fully(file_, reinterpret_cast<unsigned char*>(data) + from_head, size - from_head);
    bytes_read_ += rest.count;
    rest.count += from_head;
    return rest;
}

file_transfer catalogue_source::fill_inflated(char* data, std::size_t size) {
    inflater& z = *inflater_;
    std::size_t filled = 0;
    while (filled < size && !z.finished) {
        if (z.available == 0 && !z.input_ended) {
            const file_transfer t = file_.read(z.input.get(), compressed_buffer_size);
            bytes_read_ += t.count;
            if (t.error != 0) return {filled, t.error};
            z.input_ended = t.count == 0;
            z.next = z.input.get();
            z.available = t.count;
            continue;
        }
        if (z.between_members) {
            if (z.available == 0) {
                z.finished = true;  // the input ended after a whole member
                break;
            }
            // Bytes after a member must be another member.
            z.engine.start_member();
            z.between_members = false;
        }
        const gzip_inflater::step s = z.engine.inflate(z.next, z.available, data + filled, size - filled);
        z.next += s.consumed;
        z.available -= s.consumed;
        filled += s.produced;
        switch (s.result) {
        case gzip_inflater::outcome::member_ended: z.between_members = true; break;
        case gzip_inflater::outcome::corrupt: return {filled, corrupt_data_error()};
        case gzip_inflater::outcome::out_of_memory: return {filled, out_of_memory_error()};
        case gzip_inflater::outcome::going:
            // No progress, and no more input to give: the member is cut short.
            if (s.consumed == 0 && s.produced == 0 && z.available == 0 && z.input_ended)
                return {filled, corrupt_data_error()};
            break;
        }
    }
    return {filled, 0};
}

}  // namespace tavirconv
