// The window of the scan of whole lines and its search for a comment's
// end, 32 bytes at a time with AVX2, for processors that have it: scan.cpp
// builds that scan a second time for them and chooses one build as the
// program starts.  They give what window_at() and close_lf_or_end() of
// vector_sse2.h give.  They hold no state.
#pragma once

#include <cstdint>
#include <immintrin.h>

namespace {

// A byte's classes are the bits its low and its high half each allow, by
// one table lookup each: a word's bytes have a bit of 0x08 to 0x80 (letters
// "A" to "O" and "a" to "o", "P" to "Z" and "p" to "z", "_", digits, "$"),
// the other bytes the scan stops at one of 0x01 ('"', "#", "'", "/") and
// 0x02 (the line feed).  A byte of 0x80 or more is in none: the lookup by
// its low half gives 0.
[[gnu::target("avx2,bmi,bmi2")]] inline __m256i byte_classes(__m256i v)
{
    const __m256i by_low =
        _mm256_setr_epi8(0x50, 0x58, 0x59, 0x59, char(0xd8), 0x58, 0x58, 0x59, 0x58, 0x58, 0x1a,
                         0x08, 0x08, 0x08, 0x08, 0x29, 0x50, 0x58, 0x59, 0x59, char(0xd8), 0x58,
                         0x58, 0x59, 0x58, 0x58, 0x1a, 0x08, 0x08, 0x08, 0x08, 0x29);
    const __m256i by_high =
        _mm256_setr_epi8(0x02, 0, char(0x81), 0x40, 0x08, 0x30, 0x08, 0x10, 0, 0, 0, 0, 0, 0, 0, 0,
                         0x02, 0, char(0x81), 0x40, 0x08, 0x30, 0x08, 0x10, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0f));
    return _mm256_and_si256(_mm256_shuffle_epi8(by_low, v), _mm256_shuffle_epi8(by_high, high));
}

// The top bit of each byte of c after a saturating addition of at.
[[gnu::target("avx2,bmi,bmi2")]] inline std::uint64_t top_bits(__m256i c, __m256i at)
{
    return std::uint32_t(_mm256_movemask_epi8(_mm256_adds_epu8(c, at)));
}

[[gnu::target("avx2,bmi,bmi2")]] inline window_bits window_at_avx2(const char* p)
{
    const __m256i c0 = byte_classes(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    const __m256i c1 = byte_classes(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)));
    // A class of 8 or more is a word's byte, of 1 or more a stop.
    const __m256i word_at = _mm256_set1_epi8(0x78), stop_at = _mm256_set1_epi8(0x7f);
    return {top_bits(c0, word_at) | top_bits(c1, word_at) << 32,
            top_bits(c0, stop_at) | top_bits(c1, stop_at) << 32};
}

// The first "*/", line feed or terminator at or after p, as
// close_lf_or_end() finds it, 32 bytes at a time.
[[gnu::target("avx2,bmi,bmi2")]] inline const char* close_lf_or_end_avx2(const char* p)
{
    const __m256i star = _mm256_set1_epi8('*'), slash = _mm256_set1_epi8('/');
    const __m256i lf = _mm256_set1_epi8('\n'), nul = _mm256_setzero_si256();
    for (;; p += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
        const __m256i close =
            _mm256_and_si256(_mm256_cmpeq_epi8(v, star), _mm256_cmpeq_epi8(next, slash));
        const __m256i stop = _mm256_or_si256(
            close, _mm256_or_si256(_mm256_cmpeq_epi8(v, lf), _mm256_cmpeq_epi8(v, nul)));
        if (const unsigned m = unsigned(_mm256_movemask_epi8(stop))) return p + __builtin_ctz(m);
    }
}

} // namespace
