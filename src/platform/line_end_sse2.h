// The search for a line's end, 64 bytes at a time with SSE2;
// line_end_plain.h is its plain twin, for builds without SSE2 or with
// VOK_NO_SIMD.  Both give the same results; platform_posix.cpp includes
// one of them.  They hold no state.
#pragma once

#include <cstdint>
#include <emmintrin.h>

// Bit i set where p[i] is a LF, for the 64 bytes at p: lines are short, and
// one look at 64 bytes finds the ends of several.
inline std::uint64_t lf_mask(const char* p)
{
    const __m128i lf = _mm_set1_epi8('\n');
    auto bits = [&](int i) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        return std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf))));
    };
    return bits(0) | bits(16) << 16 | bits(32) << 32 | bits(48) << 48;
}
