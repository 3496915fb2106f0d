#include "script/dialect/stopscan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dialect {

template<Look L>
uint64_t StopScan::candidatesBytewise(const char* text, uint32_t base, uint32_t size)
{
    bool before = base > 0 && nameByte(static_cast<unsigned char>(text[base - 1]));
    uint64_t mask = 0;
    for (uint32_t i = 0; i < 64 && base + i < size; ++i) {
        const auto c = static_cast<unsigned char>(text[base + i]);
        const bool name = nameByte(c);
        const bool looked = c != '.' || i == 63 || (base + i + 1 < size && dotFollower(static_cast<unsigned char>(text[base + i + 1])));
        if ((symbol(c) && looked) || lineEnd<L>(c) || (name && !before && wordStart<L>(c)))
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

template<Look L>
uint64_t StopScan::candidates(const char* text, uint32_t base, uint32_t size)
{
    if (size - base < 64)
        return candidatesBytewise<L>(text, base, size);
    uint64_t names = 0;
    uint64_t words = 0;
    uint64_t symbols = 0;
    uint64_t dots = 0;
    uint64_t followers = 0;
    for (unsigned k = 0; k < 64; k += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + base + k));
        const __m128i letter = inRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z');
        const __m128i digit = inRange(v, '0', '9');
        const __m128i dot = is(v, '.');
        dots |= bits(dot, k);
        followers |= bits(_mm_or_si128(digit, dot), k);
        const __m128i name = _mm_or_si128(_mm_or_si128(letter, digit),
                                          _mm_or_si128(is(v, '_'), _mm_cmplt_epi8(v, _mm_setzero_si128())));
        names |= bits(name, k);
        __m128i word;
        if constexpr (L == Look::Forms)
            word = is(v, 'c');
        else
            word = _mm_or_si128(_mm_or_si128(inRange(v, 'c', 'f'), is(v, 'i')), _mm_or_si128(is(v, 'r'), is(v, 'u')));
        words |= bits(word, k);
        const __m128i none = _mm_or_si128(_mm_or_si128(is(v, ')'), is(v, ',')), is(v, '='));
        __m128i sym = _mm_or_si128(_mm_andnot_si128(none, inRange(v, 0x21, 0x3F)),
                                   _mm_or_si128(is(v, '['), _mm_or_si128(is(v, '|'), is(v, '~'))));
        if constexpr (L == Look::Blocks)
            sym = _mm_or_si128(sym, _mm_or_si128(is(v, '\n'), is(v, '\r')));
        symbols |= bits(sym, k);
    }
    const uint64_t before = base > 0 && nameByte(static_cast<unsigned char>(text[base - 1])) ? 1 : 0;
    const uint64_t starts = names & ~((names << 1) | before);
    // The last byte's follower is in the next look: its point stays a candidate.
    const uint64_t idleDots = dots & ~((followers >> 1) | (uint64_t{ 1 } << 63));
    return (symbols & ~idleDots) | (starts & words);
}

#else

template<Look L>
uint64_t StopScan::candidates(const char* text, uint32_t base, uint32_t size)
{
    return candidatesBytewise<L>(text, base, size);
}

#endif

template uint64_t StopScan::candidates<Look::Forms>(const char*, uint32_t, uint32_t);
template uint64_t StopScan::candidates<Look::Blocks>(const char*, uint32_t, uint32_t);
template uint64_t StopScan::candidatesBytewise<Look::Forms>(const char*, uint32_t, uint32_t);
template uint64_t StopScan::candidatesBytewise<Look::Blocks>(const char*, uint32_t, uint32_t);

}
