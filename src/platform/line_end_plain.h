// The search for a line's end with memchr: the plain twin of
// line_end_sse2.h, for builds without SSE2 or with VOK_NO_SIMD.  Both give
// the same results; platform_posix.cpp includes one of them.  It holds no
// state.
#pragma once

#include <cstddef>
#include <cstring>

// The next LF in b[from, end), or end.
inline std::size_t next_lf(const char* b, std::size_t from, std::size_t end)
{
    const void* nl = end > from ? std::memchr(b + from, '\n', end - from) : nullptr;
    return nl ? std::size_t(static_cast<const char*>(nl) - b) : end;
}
