#include "net/xtea.h"

#include <cstring>
#include <type_traits>
#include <utility>

namespace xtea {
namespace {

constexpr uint32_t Delta = 0x9e3779b9;
constexpr int Rounds = 32;

// Blocks are independent, but each one is a chain of 64 dependent steps:
// that chain, more than the number of blocks, sets the time of a pass. So
// a pass takes many blocks side by side, in several registers of the
// machine's own width, and a short rest still goes as one padded pass.
using Vector16 = uint32_t __attribute__((vector_size(16)));
using Vector32 = uint32_t __attribute__((vector_size(32)));
using Vector64 = uint32_t __attribute__((vector_size(64)));
template<size_t Bytes>
using Vector = std::conditional_t<Bytes == 16, Vector16, std::conditional_t<Bytes == 32, Vector32, Vector64>>;

// Registers per word in one pass: enough chains to keep the machine busy.
constexpr size_t Groups = 8;

#define QEN_XTEA_INLINE inline __attribute__((always_inline))

// Two vectors of whole blocks into the first and the second words.
template<typename V, size_t... I>
QEN_XTEA_INLINE void split(const V& a, const V& b, V& v0, V& v1, std::index_sequence<I...>)
{
    v0 = __builtin_shufflevector(a, b, (2 * I)...);
    v1 = __builtin_shufflevector(a, b, (2 * I + 1)...);
}

template<typename V, size_t... I>
QEN_XTEA_INLINE void join(const V& v0, const V& v1, V& a, V& b, std::index_sequence<I...>)
{
    constexpr size_t N = sizeof...(I);
    a = __builtin_shufflevector(v0, v1, (I % 2 == 0 ? I / 2 : N + I / 2)...);
    b = __builtin_shufflevector(v0, v1, (I % 2 == 0 ? N / 2 + I / 2 : N + N / 2 + I / 2)...);
}

// One block in each lane of V, which is uint32_t or a vector.
template<typename V, size_t G>
QEN_XTEA_INLINE void encryptRounds(V (&v0)[G], V (&v1)[G], const Key& key)
{
    uint32_t sum = 0;
    for (int round = 0; round < Rounds; ++round) {
        const uint32_t k0 = sum + key[sum & 3];
        sum += Delta;
        const uint32_t k1 = sum + key[(sum >> 11) & 3];
#pragma GCC unroll 16
        for (size_t g = 0; g < G; ++g)
            v0[g] += (((v1[g] << 4) ^ (v1[g] >> 5)) + v1[g]) ^ k0;
#pragma GCC unroll 16
        for (size_t g = 0; g < G; ++g)
            v1[g] += (((v0[g] << 4) ^ (v0[g] >> 5)) + v0[g]) ^ k1;
    }
}

template<typename V, size_t G>
QEN_XTEA_INLINE void decryptRounds(V (&v0)[G], V (&v1)[G], const Key& key)
{
    uint32_t sum = Delta * static_cast<uint32_t>(Rounds);
    for (int round = 0; round < Rounds; ++round) {
        const uint32_t k1 = sum + key[(sum >> 11) & 3];
        sum -= Delta;
        const uint32_t k0 = sum + key[sum & 3];
#pragma GCC unroll 16
        for (size_t g = 0; g < G; ++g)
            v1[g] -= (((v0[g] << 4) ^ (v0[g] >> 5)) + v0[g]) ^ k1;
#pragma GCC unroll 16
        for (size_t g = 0; g < G; ++g)
            v0[g] -= (((v1[g] << 4) ^ (v1[g] >> 5)) + v1[g]) ^ k0;
    }
}

template<bool Encrypt>
QEN_XTEA_INLINE void cipherBlock(uint8_t* data, const Key& key)
{
    uint32_t v0[1], v1[1];
    std::memcpy(v0, data, 4);
    std::memcpy(v1, data + 4, 4);
    if constexpr (Encrypt)
        encryptRounds(v0, v1, key);
    else
        decryptRounds(v0, v1, key);
    std::memcpy(data, v0, 4);
    std::memcpy(data + 4, v1, 4);
}

// G registers of Bytes per word: Bytes / 4 * G blocks.
template<size_t Bytes, size_t G, bool Encrypt>
QEN_XTEA_INLINE void pass(uint8_t* data, const Key& key)
{
    using V = Vector<Bytes>;
    constexpr auto lanes = std::make_index_sequence<Bytes / 4>{};
    V v0[G], v1[G];
#pragma GCC unroll 16
    for (size_t g = 0; g < G; ++g) {
        V a, b;
        std::memcpy(&a, data + g * 2 * Bytes, Bytes);
        std::memcpy(&b, data + g * 2 * Bytes + Bytes, Bytes);
        split(a, b, v0[g], v1[g], lanes);
    }
    if constexpr (Encrypt)
        encryptRounds(v0, v1, key);
    else
        decryptRounds(v0, v1, key);
#pragma GCC unroll 16
    for (size_t g = 0; g < G; ++g) {
        V a, b;
        join(v0[g], v1[g], a, b, lanes);
        std::memcpy(data + g * 2 * Bytes, &a, Bytes);
        std::memcpy(data + g * 2 * Bytes + Bytes, &b, Bytes);
    }
}

// A rest shorter than a full pass, as one padded pass of the fewest
// registers that hold it; a single block needs no vector.
template<size_t Bytes, size_t G, bool Encrypt>
QEN_XTEA_INLINE void padded(uint8_t* data, size_t size, const Key& key)
{
    if (size == 8)
        return cipherBlock<Encrypt>(data, key);
    constexpr size_t Span = Bytes * 2 * G;
    if constexpr (G > 1) {
        if (size <= Span / 2)
            return padded<Bytes, G / 2, Encrypt>(data, size, key);
    }
    alignas(64) uint8_t blocks[Span] = {};
    std::memcpy(blocks, data, size);
    pass<Bytes, G, Encrypt>(blocks, key);
    std::memcpy(data, blocks, size);
}

template<size_t Bytes, bool Encrypt>
QEN_XTEA_INLINE void cipher(uint8_t* data, size_t size, const Key& key)
{
    constexpr size_t Span = Bytes * 2 * Groups;
    size -= size % 8;
    size_t offset = 0;
    for (; offset + Span <= size; offset += Span)
        pass<Bytes, Groups, Encrypt>(data + offset, key);
    if (offset < size)
        padded<Bytes, Groups, Encrypt>(data + offset, size - offset, key);
}

using Function = void (*)(uint8_t*, size_t, const Key&);

template<bool Encrypt>
__attribute__((target("avx512f"))) void cipher512(uint8_t* data, size_t size, const Key& key)
{
    cipher<64, Encrypt>(data, size, key);
}

template<bool Encrypt>
__attribute__((target("avx2"))) void cipher256(uint8_t* data, size_t size, const Key& key)
{
    cipher<32, Encrypt>(data, size, key);
}

template<bool Encrypt>
void cipher128(uint8_t* data, size_t size, const Key& key)
{
    cipher<16, Encrypt>(data, size, key);
}

Function pick(Width width, bool encrypt)
{
    switch (width) {
    case Width::Bits512: return encrypt ? cipher512<true> : cipher512<false>;
    case Width::Bits256: return encrypt ? cipher256<true> : cipher256<false>;
    case Width::Bits128: break;
    }
    return encrypt ? cipher128<true> : cipher128<false>;
}

// The widest registers the machine has, chosen once. Every width computes
// the same blocks.
Width widest()
{
    if (supports(Width::Bits512))
        return Width::Bits512;
    if (supports(Width::Bits256))
        return Width::Bits256;
    return Width::Bits128;
}

}

bool supports(Width width)
{
    __builtin_cpu_init();
    switch (width) {
    case Width::Bits512: return __builtin_cpu_supports("avx512f");
    case Width::Bits256: return __builtin_cpu_supports("avx2");
    case Width::Bits128: break;
    }
    return true;
}

void encrypt(uint8_t* data, size_t size, const Key& key)
{
    static const Function chosen = pick(widest(), true);
    chosen(data, size, key);
}

void decrypt(uint8_t* data, size_t size, const Key& key)
{
    static const Function chosen = pick(widest(), false);
    chosen(data, size, key);
}

void encrypt(Width width, uint8_t* data, size_t size, const Key& key) { pick(supports(width) ? width : Width::Bits128, true)(data, size, key); }

void decrypt(Width width, uint8_t* data, size_t size, const Key& key) { pick(supports(width) ? width : Width::Bits128, false)(data, size, key); }

}
