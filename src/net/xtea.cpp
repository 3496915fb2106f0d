#include "net/xtea.h"

#include <cstring>
#include <type_traits>

namespace xtea {
namespace {

constexpr uint32_t Delta = 0x9e3779b9;
constexpr int Rounds = 32;
// Blocks are independent: many at a time, as vectors of 32-bit lanes,
// share every round's key word and keep the pipeline full. Short messages
// take the narrow form, the last blocks one by one.
constexpr size_t WideLanes = 32;
constexpr size_t NarrowLanes = 4;
using WideWords = uint32_t __attribute__((vector_size(WideLanes * 4)));
using NarrowWords = uint32_t __attribute__((vector_size(NarrowLanes * 4)));
template<size_t N>
using Words = std::conditional_t<N == WideLanes, WideWords, NarrowWords>;

template<size_t N>
void load(const uint8_t* data, uint32_t* v0, uint32_t* v1)
{
    for (size_t i = 0; i < N; ++i) {
        std::memcpy(&v0[i], data + i * 8, 4);
        std::memcpy(&v1[i], data + i * 8 + 4, 4);
    }
}

template<size_t N>
void store(uint8_t* data, const uint32_t* v0, const uint32_t* v1)
{
    for (size_t i = 0; i < N; ++i) {
        std::memcpy(data + i * 8, &v0[i], 4);
        std::memcpy(data + i * 8 + 4, &v1[i], 4);
    }
}

// One block in each lane of V, which is uint32_t or Words.
template<typename V>
void encryptRounds(V& v0, V& v1, const Key& key)
{
    uint32_t sum = 0;
    for (int round = 0; round < Rounds; ++round) {
        const uint32_t k0 = sum + key[sum & 3];
        sum += Delta;
        const uint32_t k1 = sum + key[(sum >> 11) & 3];
        v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ k0;
        v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ k1;
    }
}

template<typename V>
void decryptRounds(V& v0, V& v1, const Key& key)
{
    uint32_t sum = Delta * static_cast<uint32_t>(Rounds);
    for (int round = 0; round < Rounds; ++round) {
        const uint32_t k1 = sum + key[(sum >> 11) & 3];
        sum -= Delta;
        const uint32_t k0 = sum + key[sum & 3];
        v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ k1;
        v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ k0;
    }
}

template<size_t N, bool Encrypt>
void cipherBlocks(uint8_t* data, const Key& key)
{
    uint32_t w0[N], w1[N];
    load<N>(data, w0, w1);
    if constexpr (N == 1) {
        if constexpr (Encrypt)
            encryptRounds(w0[0], w1[0], key);
        else
            decryptRounds(w0[0], w1[0], key);
    } else {
        using V = Words<N>;
        static_assert(sizeof(V) == sizeof(w0));
        V v0, v1;
        std::memcpy(&v0, w0, sizeof(v0));
        std::memcpy(&v1, w1, sizeof(v1));
        if constexpr (Encrypt)
            encryptRounds(v0, v1, key);
        else
            decryptRounds(v0, v1, key);
        std::memcpy(w0, &v0, sizeof(v0));
        std::memcpy(w1, &v1, sizeof(v1));
    }
    store<N>(data, w0, w1);
}

template<bool Encrypt>
void cipher(uint8_t* data, size_t size, const Key& key)
{
    size_t offset = 0;
    for (; offset + WideLanes * 8 <= size; offset += WideLanes * 8)
        cipherBlocks<WideLanes, Encrypt>(data + offset, key);
    for (; offset + NarrowLanes * 8 <= size; offset += NarrowLanes * 8)
        cipherBlocks<NarrowLanes, Encrypt>(data + offset, key);
    for (; offset + 8 <= size; offset += 8)
        cipherBlocks<1, Encrypt>(data + offset, key);
}

}

void encrypt(uint8_t* data, size_t size, const Key& key)
{
    cipher<true>(data, size, key);
}

void decrypt(uint8_t* data, size_t size, const Key& key)
{
    cipher<false>(data, size, key);
}

}
