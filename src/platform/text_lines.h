// The lines of a block that text_peek_lines() gave, handed out one at a
// time inline: a reader that takes them so makes no call a line.  A
// block_lines is its reader's own; only the functions here change it.
#pragma once

#include "platform/platform.h"

#include <cstdint>

// The line-end search a vector at a time, or its plain twin.
#if defined(__SSE2__) && !defined(VOK_NO_SIMD)
#include "platform/line_end_sse2.h"
#else
#include "platform/line_end_plain.h"
#endif

// The line feeds of 64 bytes are found at once and kept, so that most lines
// take no search of their own.  Each line handed out is ended by a NUL
// written over the first byte of the next, which is put back when the next
// line is asked for.
struct block_lines {
    char* at;           // the next line's first byte
    char* end;          // the block's end, after its last LF
    char* bits_at;      // the 64 bytes whose line feeds bits holds
    std::uint64_t bits; // those not yet handed out, one bit each
    char* held_at;      // where the last line's NUL was written, over held
    char held;          // the byte it covers
};

// The block's lines, none handed out yet.  Every line of the block ends in
// a LF and holds no NUL; TEXT_LINE_SLACK bytes past its end may be read.
inline block_lines block_lines_of(const text_line& block)
{
    return {block.text, block.text + block.size, block.text, lf_mask(block.text), nullptr, 0};
}

// The next line of the block, with its LF; as text_line, text[size] is a
// NUL and TEXT_LINE_SLACK bytes more may be read.  False when every line
// has been handed out: the block is then as it was given.
inline bool next_block_line(block_lines& b, text_line& line)
{
    if (b.held_at) *b.held_at = b.held;
    if (b.at == b.end) return false;
    // The block ends with a LF: the search stops within its last 64 bytes.
    while (!b.bits) {
        b.bits_at += 64;
        b.bits = lf_mask(b.bits_at);
    }
    char* const stop = b.bits_at + __builtin_ctzll(b.bits) + 1;
    b.bits &= b.bits - 1;
    line.text = b.at;
    line.size = line.nul = std::size_t(stop - b.at);
    b.held_at = stop;
    b.held = *stop;
    *stop = '\0';
    b.at = stop;
    return true;
}
