#include "script/dialect/stopscan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dialect {

uint64_t StopScan::candidatesBytewise(const char* text, uint32_t base, uint32_t size)
{
    bool before = base > 0 && nameByte(static_cast<unsigned char>(text[base - 1]));
    uint64_t mask = 0;
    for (uint32_t i = 0; i < 64 && base + i < size; ++i) {
        const auto c = static_cast<unsigned char>(text[base + i]);
        const bool name = nameByte(c);
        const bool looked = c != '.' || i == 63 || (base + i + 1 < size && dotFollower(static_cast<unsigned char>(text[base + i + 1])));
        const bool inName = before && c >= '0' && c <= '9';
        const bool word = wordStart(c) && base + i + 1 < size && static_cast<unsigned char>(text[base + i + 1]) == secondOfWord(c);
        if ((symbol(c) && looked && !inName) || (!before && word))
            mask |= uint64_t{ 1 } << i;
        before = name;
    }
    return mask;
}

#if defined(__SSE2__)

namespace {

// Bytes from lo to hi, as signed bytes offset to start at -128.
inline __m128i inRange(__m128i v, char lo, char hi)
{
    const __m128i shifted = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x80 - lo)));
    return _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + (hi - lo) + 1)));
}

inline __m128i is(__m128i v, char c)
{
    return _mm_cmpeq_epi8(v, _mm_set1_epi8(c));
}

inline uint64_t bits(__m128i v, unsigned shift)
{
    return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v))) << shift;
}

}

uint64_t StopScan::candidates(const char* text, uint32_t base, uint32_t size)
{
    // The wide look reads the byte after the 64 too.
    if (size - base <= 64)
        return candidatesBytewise(text, base, size);
    uint64_t names = 0;
    uint64_t words = 0;
    uint64_t symbols = 0;
    uint64_t dots = 0;
    uint64_t digits = 0;
    for (unsigned k = 0; k < 64; k += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + base + k));
        const __m128i letter = inRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z');
        const __m128i digit = inRange(v, '0', '9');
        dots |= bits(is(v, '.'), k);
        digits |= bits(digit, k);
        const __m128i name = _mm_or_si128(_mm_or_si128(letter, digit),
                                          _mm_or_si128(is(v, '_'), _mm_cmplt_epi8(v, _mm_setzero_si128())));
        names |= bits(name, k);
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + base + k + 1));
        const __m128i o = _mm_and_si128(_mm_or_si128(is(v, 'c'), is(v, 'd')), is(second, 'o'));
        const __m128i n = _mm_and_si128(_mm_or_si128(is(v, 'e'), is(v, 'u')), is(second, 'n'));
        const __m128i rest = _mm_or_si128(_mm_and_si128(is(v, 'f'), is(second, 'u')),
                                          _mm_or_si128(_mm_and_si128(is(v, 'i'), is(second, 'f')), _mm_and_si128(is(v, 'r'), is(second, 'e'))));
        words |= bits(_mm_or_si128(_mm_or_si128(o, n), rest), k);
        const __m128i none = _mm_or_si128(_mm_or_si128(is(v, ')'), is(v, ',')), is(v, '='));
        const __m128i sym = _mm_or_si128(_mm_andnot_si128(none, inRange(v, 0x21, 0x3F)),
                                         _mm_or_si128(is(v, '['), _mm_or_si128(is(v, '|'), is(v, '~'))));
        symbols |= bits(sym, k);
    }
    const uint64_t before = base > 0 && nameByte(static_cast<unsigned char>(text[base - 1])) ? 1 : 0;
    const uint64_t inNames = (names << 1) | before;
    // The last byte's follower is in the next look: its point stays a candidate.
    const uint64_t idleDots = dots & ~(((digits | dots) >> 1) | (uint64_t{ 1 } << 63));
    return (symbols & ~idleDots & ~(digits & inNames)) | (words & ~inNames);
}

#else

uint64_t StopScan::candidates(const char* text, uint32_t base, uint32_t size)
{
    return candidatesBytewise(text, base, size);
}

#endif

bool StopScan::lineFeedsOnly(const char* text, uint32_t size, int& lines)
{
    int feeds = 0;
    uint32_t i = 0;
#if defined(__SSE2__)
    __m128i returns = _mm_setzero_si128();
    while (i + 16 <= size) {
        // Each byte of `counts` adds the feeds of its column, up to 255 rows.
        __m128i counts = _mm_setzero_si128();
        for (int rows = 0; rows < 255 && i + 16 <= size; ++rows, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
            counts = _mm_sub_epi8(counts, is(v, '\n'));
            returns = _mm_or_si128(returns, is(v, '\r'));
        }
        const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        feeds += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    }
    if (_mm_movemask_epi8(returns) != 0)
        return false;
#endif
    for (; i < size; ++i) {
        if (text[i] == '\r')
            return false;
        feeds += text[i] == '\n';
    }
    lines += feeds;
    return true;
}

}
