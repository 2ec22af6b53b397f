// The scanner's searches, 16 bytes at a time with SSE2; vector_plain.h is
// their plain twin, a byte at a time, for builds without SSE2 or with
// VOK_NO_SIMD.  Both give the same results; scan.cpp includes one of them.
// They hold no state.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <emmintrin.h>

// Internal to the file that includes it, as its own functions are, so
// that each is inlined where the scan gains by it.
namespace {

// Each search starts at or before the line's terminator, which stops it,
// so that no load begins past it: the SCAN_SLACK bytes after it are room
// enough.

using head_t = __m128i; // the 16 bytes at a word, loaded once

inline __m128i load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Bytes in [lo, lo + n], unsigned: the range moved to the bottom of the
// signed bytes, one addition and one comparison.
inline __m128i in_range(__m128i v, char lo, char n)
{
    __m128i t = _mm_add_epi8(v, _mm_set1_epi8(char(0x80 - static_cast<unsigned char>(lo))));
    return _mm_cmplt_epi8(t, _mm_set1_epi8(char(n - 127)));
}

inline __m128i is_byte(__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }

// Letters, digits, "_" and "$".
inline __m128i word_bytes(__m128i v)
{
    __m128i letter = in_range(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 25);
    __m128i digit = in_range(v, '0', 9);
    return _mm_or_si128(_mm_or_si128(letter, digit),
                        _mm_or_si128(is_byte(v, '_'), is_byte(v, '$')));
}

inline unsigned mask_of(__m128i v) { return unsigned(_mm_movemask_epi8(v)); }

inline const char* first(const char* p, unsigned m) { return p + __builtin_ctz(m); }

// The first byte at or after p that does not go on a word.
const char* word_end(const char* p)
{
    for (;; p += 16)
        if (unsigned m = ~mask_of(word_bytes(load(p))) & 0xffff) return first(p, m);
}

// Past the word that begins at p (its first byte, an identifier's or "#",
// is taken as it is); head is the 16 bytes at p.
inline const char* past_word(const char* p, __m128i head)
{
    unsigned m = ~mask_of(word_bytes(head)) & 0xfffe;
    return m ? first(p, m) : word_end(p + 16);
}

// The first byte at or after p that the scan does not step over: the
// start of a word, a number, a comment or a constant, a "#", a form feed,
// the end.
[[gnu::always_inline]] inline const char* plain_end(const char* p)
{
    for (;; p += 16) {
        __m128i v = load(p);
        __m128i stop = _mm_or_si128(word_bytes(v), in_range(v, '"', '#' - '"'));
        stop = _mm_or_si128(stop, _mm_or_si128(is_byte(v, '/'), is_byte(v, '\'')));
        stop = _mm_or_si128(stop, _mm_or_si128(is_byte(v, '\0'), is_byte(v, '\f')));
        if (unsigned m = mask_of(stop)) return first(p, m);
    }
}

// The bytes of the 64 at p as the scan of whole lines sees them: bit i of
// `word` set when p[i] goes on a word, of `stop` when that scan does not
// step over p[i]: a word's byte, "/", a quote, "#" or a line feed.  A
// window's bits serve every plain run and word within it.
struct window_bits {
    std::uint64_t word, stop;
};

inline window_bits window_at(const char* p)
{
    std::uint64_t word = 0, stop = 0;
    for (int i = 0; i < 64; i += 16) {
        const __m128i v = load(p + i);
        const __m128i w = word_bytes(v);
        __m128i other = _mm_or_si128(in_range(v, '"', '#' - '"'), is_byte(v, '\''));
        other = _mm_or_si128(other, _mm_or_si128(is_byte(v, '/'), is_byte(v, '\n')));
        word |= std::uint64_t(mask_of(w)) << i;
        stop |= std::uint64_t(mask_of(_mm_or_si128(w, other))) << i;
    }
    return {word, stop};
}

// The first byte at or after p that is no blank, tab or form feed.
inline const char* blank_end(const char* p)
{
    for (;; p += 16) {
        __m128i v = load(p);
        __m128i blank =
            _mm_or_si128(is_byte(v, ' '), _mm_or_si128(is_byte(v, '\t'), is_byte(v, '\f')));
        if (unsigned m = ~mask_of(blank) & 0xffff) return first(p, m);
    }
}

// The first "*" at or after p, or the terminator.
[[maybe_unused]] const char* star_or_end(const char* p)
{
    for (;; p += 16) {
        __m128i v = load(p);
        if (unsigned m = mask_of(_mm_or_si128(is_byte(v, '*'), is_byte(v, '\0'))))
            return first(p, m);
    }
}

// The first quote q, backslash or terminator at or after p.
[[maybe_unused]] const char* quote_stop(const char* p, char q)
{
    for (;; p += 16) {
        __m128i v = load(p);
        __m128i stop =
            _mm_or_si128(is_byte(v, q), _mm_or_si128(is_byte(v, '\\'), is_byte(v, '\0')));
        if (unsigned m = mask_of(stop)) return first(p, m);
    }
}

// Today's C reads many lines at a call: its searches stop at a line feed too.

// The first "*", line feed or terminator at or after p.
[[maybe_unused]] const char* star_lf_or_end(const char* p)
{
    for (;; p += 16) {
        __m128i v = load(p);
        __m128i stop =
            _mm_or_si128(is_byte(v, '*'), _mm_or_si128(is_byte(v, '\n'), is_byte(v, '\0')));
        if (unsigned m = mask_of(stop)) return first(p, m);
    }
}

// The first "*/", line feed or terminator at or after p: the "*" of a
// "*/" is found by the "/" in the vector one byte on, whose load ends at
// most SCAN_SLACK bytes past the terminator.
[[maybe_unused]] const char* close_lf_or_end(const char* p)
{
    for (;; p += 16) {
        __m128i v = load(p);
        __m128i close = _mm_and_si128(is_byte(v, '*'), is_byte(load(p + 1), '/'));
        __m128i stop = _mm_or_si128(close, _mm_or_si128(is_byte(v, '\n'), is_byte(v, '\0')));
        if (unsigned m = mask_of(stop)) return first(p, m);
    }
}

// The first line feed or terminator at or after p.
[[maybe_unused]] const char* lf_or_end(const char* p)
{
    for (;; p += 16) {
        __m128i v = load(p);
        if (unsigned m = mask_of(_mm_or_si128(is_byte(v, '\n'), is_byte(v, '\0'))))
            return first(p, m);
    }
}

// The first quote q, backslash, line feed or terminator at or after p.
[[maybe_unused]] const char* literal_stop(const char* p, char q)
{
    for (;; p += 16) {
        __m128i v = load(p);
        __m128i stop = _mm_or_si128(_mm_or_si128(is_byte(v, q), is_byte(v, '\\')),
                                    _mm_or_si128(is_byte(v, '\n'), is_byte(v, '\0')));
        if (unsigned m = mask_of(stop)) return first(p, m);
    }
}

// Byte i is 0xff for i < n: the first n bytes of a vector.
const auto head_masks = [] {
    std::array<std::array<char, 16>, 17> t{};
    for (std::size_t n = 0; n <= 16; ++n)
        for (std::size_t i = 0; i < n; ++i) t[n][i] = char(0xff);
    return t;
}();

inline __m128i head_or_blanks(__m128i v, std::size_t n)
{
    __m128i keep = load(head_masks[n].data());
    return _mm_or_si128(_mm_and_si128(keep, v), _mm_andnot_si128(keep, _mm_set1_epi8(' ')));
}

// Past the word that begins at p, as past_word goes, in fewer steps: a
// byte is out of a range when it is still above it after a saturating
// subtraction, and out of a word when out of both ranges and neither "_"
// nor "$".
inline const char* past_word_fast(const char* p, __m128i head)
{
    __m128i letter = _mm_sub_epi8(_mm_or_si128(head, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    __m128i digit = _mm_sub_epi8(head, _mm_set1_epi8('0'));
    __m128i out = _mm_min_epu8(_mm_subs_epu8(letter, _mm_set1_epi8(25)),
                               _mm_subs_epu8(digit, _mm_set1_epi8(9)));
    out = _mm_andnot_si128(_mm_or_si128(is_byte(head, '_'), is_byte(head, '$')), out);
    unsigned m = ~mask_of(_mm_cmpeq_epi8(out, _mm_setzero_si128())) & 0xfffe;
    if (__builtin_expect(m != 0, 1)) return p + unsigned(__builtin_ctz(m));
    return word_end(p + 16);
}

// The value v, hidden from the compiler's folding: a range moved to the
// bottom of the signed bytes is then compared as it is written, in one step,
// not turned back into the unsigned comparison that SSE2 lacks.
inline __m128i opaque(__m128i v)
{
    __asm__("" : "+x"(v));
    return v;
}

// The constants of past_ident, made once for a loop of many words, so that
// they may stay in registers.
struct ident_steps {
    __m128i to_lower, letter_base, letter_top, digit_base, digit_top, underscore, dollar;
};

inline ident_steps make_ident_steps()
{
    return {opaque(_mm_set1_epi8(0x20)),
            opaque(_mm_set1_epi8(char(0x80 - 'a'))),
            opaque(_mm_set1_epi8(char(0x80 + 25))),
            opaque(_mm_set1_epi8(char(0x80 - '0'))),
            opaque(_mm_set1_epi8(char(0x80 + 9))),
            opaque(_mm_set1_epi8('_')),
            opaque(_mm_set1_epi8('$'))};
}

// Bit i is set when byte i of v goes on no word: each range moved to the
// bottom of the signed bytes, a byte above it is out of it; out of a word
// when out of both and neither "_" nor "$".
inline unsigned ident_stops(__m128i v, const ident_steps& k)
{
    const __m128i letter = _mm_add_epi8(_mm_or_si128(v, k.to_lower), k.letter_base);
    const __m128i digit = _mm_add_epi8(v, k.digit_base);
    __m128i out =
        _mm_and_si128(_mm_cmpgt_epi8(letter, k.letter_top), _mm_cmpgt_epi8(digit, k.digit_top));
    out = _mm_andnot_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, k.underscore), _mm_cmpeq_epi8(v, k.dollar)), out);
    return mask_of(out);
}

// Past the word that begins at p, as past_word goes, in fewer steps still.
inline const char* past_ident(const char* p, __m128i head, const ident_steps& k)
{
    const unsigned m = ident_stops(head, k) & 0xfffe;
    if (__builtin_expect(m != 0, 1)) return p + unsigned(__builtin_ctz(m));
    return word_end(p + 16);
}

// The length of the word that begins at p, as past_ident finds its end,
// when it is under 16; else 0.  head is the 16 bytes at p.
inline std::size_t short_ident_length(const char*, __m128i head, const ident_steps& k)
{
    const unsigned m = ident_stops(head, k) & 0xfffe;
    return __builtin_expect(m != 0, 1) ? unsigned(__builtin_ctz(m)) : 0;
}

// The length of a word of 16 characters or more that begins at p: its
// second vector with the same constants.
inline std::size_t long_ident_length(const char* p, const ident_steps& k)
{
    if (const unsigned m = ident_stops(load(p + 16), k)) return 16 + unsigned(__builtin_ctz(m));
    return std::size_t(word_end(p + 32) - p);
}

// A key's first 16 bytes are (head & keep) | pad, with keep[i] 0xff for
// i < n and pad[i] a blank for i >= n (0 below): the two side by side, so
// that one place in the tables serves both.
struct alignas(16) key_mask {
    std::array<char, 16> keep, pad;
};
const auto key_masks = [] {
    std::array<key_mask, 34> t{};
    for (std::size_t n = 0; n < t.size(); ++n)
        for (std::size_t i = 0; i < 16; ++i) {
            t[n].keep[i] = i < n ? char(0xff) : 0;
            t[n].pad[i] = i < n ? 0 : ' ';
        }
    return t;
}();

// Writes a key of `width` characters (width at most 33) to key: the word's
// first n characters (n at most width - 2), blanks after them, and a NUL at
// key[width].  One store when the key fits in a vector; key has room for 34
// bytes.  head is the 16 bytes at word.
inline void put_key(char* key, const char* word, __m128i head, std::size_t n, std::size_t width)
{
    const key_mask& m = key_masks[n];
    __m128i first16 = _mm_and_si128(head, load(m.keep.data()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(key), _mm_or_si128(first16, load(m.pad.data())));
    if (width >= 16) {
        __m128i tail = n > 16 ? head_or_blanks(load(word + 16), n - 16) : _mm_set1_epi8(' ');
        _mm_storeu_si128(reinterpret_cast<__m128i*>(key + 16), tail);
        key[32] = ' ';
    }
    key[width] = '\0';
}

// The same for keys 10 wide, the default's (n at most 8): the NUL at key[10]
// is in the pad, so that the key is one store.
const auto short_key_masks = [] {
    std::array<key_mask, 9> t{};
    for (std::size_t n = 0; n < t.size(); ++n)
        for (std::size_t i = 0; i < 16; ++i) {
            t[n].keep[i] = i < n ? char(0xff) : 0;
            t[n].pad[i] = i < n || i == 10 ? 0 : ' ';
        }
    return t;
}();

inline void put_short_key(char* key, const char*, __m128i head, std::size_t n)
{
    const key_mask& m = short_key_masks[n];
    __m128i first16 = _mm_and_si128(head, load(m.keep.data()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(key), _mm_or_si128(first16, load(m.pad.data())));
}

// Keys 10 wide for a word of n characters, n at most 15: the word's
// first eight characters at most, blanks after them and the NUL at key[10],
// as put_short_key writes them, with no clamp.
const auto word_key_masks = [] {
    std::array<key_mask, 16> t{};
    for (std::size_t n = 0; n < t.size(); ++n) t[n] = short_key_masks[std::min<std::size_t>(n, 8)];
    return t;
}();

inline void put_word_key(char* key, const char*, __m128i head, std::size_t n)
{
    const key_mask& m = word_key_masks[n];
    __m128i first16 = _mm_and_si128(head, load(m.keep.data()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(key), _mm_or_si128(first16, load(m.pad.data())));
}

// A word's first n bytes (n at most 16) and zeros after them, one value
// by which two words are compared.
struct alignas(16) head_mask {
    std::array<char, 16> keep;
};
const auto word_head_masks = [] {
    std::array<head_mask, 17> t{};
    for (std::size_t n = 0; n < t.size(); ++n)
        for (std::size_t i = 0; i < 16; ++i) t[n].keep[i] = i < n ? char(0xff) : 0;
    return t;
}();

inline __m128i word_head(const char*, __m128i head, std::size_t n)
{
    return _mm_and_si128(head,
                         _mm_load_si128(reinterpret_cast<const __m128i*>(&word_head_masks[n])));
}

// Its first eight bytes, as one number.
inline std::uint64_t head_low(__m128i word) { return std::uint64_t(_mm_cvtsi128_si64(word)); }

// Its last eight bytes, as one number.
inline std::uint64_t head_high(__m128i word)
{
    return std::uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(word, word)));
}

// Whether it is the 16 bytes at text, which is aligned to 16.
inline bool same_head(__m128i word, const char* text)
{
    return mask_of(_mm_cmpeq_epi8(word, _mm_load_si128(reinterpret_cast<const __m128i*>(text)))) ==
           0xffff;
}

// The word's first eight bytes, as one number.
inline std::uint64_t first_word(const char*, __m128i head)
{
    return std::uint64_t(_mm_cvtsi128_si64(head));
}

} // namespace
