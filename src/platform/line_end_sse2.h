// The search for a line's end, 64 bytes at a time with SSE2;
// line_end_plain.h is its plain twin, for builds without SSE2 or with
// VOK_NO_SIMD.  Both give the same results; platform_posix.cpp includes
// one of them.  They hold no state.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <emmintrin.h>

// The next LF in b[from, end), or end: lines are short, and a call of
// memchr for each costs more than the search.  64 bytes at a time, so
// that most lines take one step and the loop's exit is foreseen; the slack
// after the data (TEXT_LINE_SLACK) lets the last step run past its end.
inline std::size_t next_lf(const char* b, std::size_t from, std::size_t end)
{
    const __m128i lf = _mm_set1_epi8('\n');
    auto bits = [&](std::size_t i) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        return std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf))));
    };
    for (std::size_t i = from; i < end; i += 64) {
        std::uint64_t m = bits(i) | bits(i + 16) << 16 | bits(i + 32) << 32 | bits(i + 48) << 48;
        if (m) return std::min(i + std::size_t(__builtin_ctzll(m)), end);
    }
    return end;
}
