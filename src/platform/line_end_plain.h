// The search for a line's end a byte at a time: the plain twin of
// line_end_sse2.h, for builds without SSE2 or with VOK_NO_SIMD.  Both give
// the same results; platform_posix.cpp includes one of them.  It holds no
// state.
#pragma once

#include <cstdint>

// Bit i set where p[i] is a LF, for the 64 bytes at p.
inline std::uint64_t lf_mask(const char* p)
{
    std::uint64_t m = 0;
    for (int i = 0; i < 64; ++i) m |= std::uint64_t(p[i] == '\n') << i;
    return m;
}
