// Finding the lines of a catalogue's text.
//
// A line ends at CR, at LF or at the pair CR LF; a break at the very end of
// the text adds no line. In the fixed-column layouts a NUL byte ends the text:
// the part of its line before it, if any, is the last line. Tycho-2's records
// take a NUL as any other byte, so that a damaged record is reported, not the
// rest of its file dropped.
#pragma once

#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavirconv {

// The first CR, LF or (when `nul_too`) NUL in [p, end), or end. Every one of
// them is a byte of at most 13 (CR), and 32 bytes with none (most of a line)
// are passed over with one test; only a block with such a byte is looked at
// for the three.
template <bool nul_too = true>
inline const char* find_line_end(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i nul = _mm_setzero_si128();
    const __m128i thirteen = _mm_set1_epi8(13);
    const auto breaks = [&](__m128i v) {
        __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf));
        if constexpr (nul_too) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, nul));
        return static_cast<unsigned>(_mm_movemask_epi8(hit));
    };
    const auto low = [&](__m128i v) { return _mm_cmpeq_epi8(_mm_min_epu8(v, thirteen), v); };
    for (; end - p >= 32; p += 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        if (_mm_movemask_epi8(_mm_or_si128(low(a), low(b))) == 0) continue;
        if (const unsigned m = breaks(a)) return p + __builtin_ctz(m);
        if (const unsigned m = breaks(b)) return p + 16 + __builtin_ctz(m);
    }
    for (; end - p >= 16; p += 16) {
        const unsigned m = breaks(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        if (m != 0) return p + __builtin_ctz(m);
    }
#endif
    for (; p < end; ++p)
        if (*p == '\r' || *p == '\n' || (nul_too && *p == '\0')) return p;
    return end;
}

inline const char* find_line_end(const char* p, const char* end, bool nul_too) {
    return nul_too ? find_line_end<true>(p, end) : find_line_end<false>(p, end);
}

// Walks the lines of a block of text.
class line_splitter {
public:
    line_splitter(const char* begin, const char* end, bool nul_ends_text = true)
        : pos_(begin), end_(end), nul_ends_text_(nul_ends_text) {
        stop_at_nul();
    }

    // No line is left: the text is used up, or a NUL ended it.
    bool done() const { return pos_ >= end_; }
    // Whether a NUL ended the text.
    bool ended_by_nul() const { return ended_by_nul_; }
    // Where the next line starts.
    const char* position() const { return pos_; }

    std::string_view next() {
        const char* brk = find_line_end(pos_, end_, nul_ends_text_);
        const std::string_view line(pos_, static_cast<std::size_t>(brk - pos_));
        if (brk == end_ || *brk == '\0') {
            ended_by_nul_ = brk != end_;
            pos_ = end_;
            return line;
        }
        pos_ = brk + 1;
        if (*brk == '\r' && pos_ < end_ && *pos_ == '\n') ++pos_;
        stop_at_nul();
        return line;
    }

private:
    // A NUL at the start of a line leaves nothing of that line.
    void stop_at_nul() {
        if (nul_ends_text_ && pos_ < end_ && *pos_ == '\0') {
            ended_by_nul_ = true;
            pos_ = end_;
        }
    }

    const char* pos_;
    const char* end_;
    bool nul_ends_text_;
    bool ended_by_nul_ = false;
};

}  // namespace tavirconv
