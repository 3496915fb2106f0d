#include "net/xtea.h"

#include <cstring>

namespace xtea {
namespace {

constexpr uint32_t Delta = 0x9e3779b9;
constexpr int Rounds = 32;
// Blocks are independent: four at a time keep the pipeline full.
constexpr size_t Lanes = 4;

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

template<size_t N>
void encryptBlocks(uint8_t* data, const Key& key)
{
    uint32_t v0[N], v1[N];
    load<N>(data, v0, v1);
    uint32_t sum = 0;
    for (int round = 0; round < Rounds; ++round) {
        const uint32_t k0 = sum + key[sum & 3];
        sum += Delta;
        const uint32_t k1 = sum + key[(sum >> 11) & 3];
        for (size_t i = 0; i < N; ++i)
            v0[i] += (((v1[i] << 4) ^ (v1[i] >> 5)) + v1[i]) ^ k0;
        for (size_t i = 0; i < N; ++i)
            v1[i] += (((v0[i] << 4) ^ (v0[i] >> 5)) + v0[i]) ^ k1;
    }
    store<N>(data, v0, v1);
}

template<size_t N>
void decryptBlocks(uint8_t* data, const Key& key)
{
    uint32_t v0[N], v1[N];
    load<N>(data, v0, v1);
    uint32_t sum = Delta * static_cast<uint32_t>(Rounds);
    for (int round = 0; round < Rounds; ++round) {
        const uint32_t k1 = sum + key[(sum >> 11) & 3];
        sum -= Delta;
        const uint32_t k0 = sum + key[sum & 3];
        for (size_t i = 0; i < N; ++i)
            v1[i] -= (((v0[i] << 4) ^ (v0[i] >> 5)) + v0[i]) ^ k1;
        for (size_t i = 0; i < N; ++i)
            v0[i] -= (((v1[i] << 4) ^ (v1[i] >> 5)) + v1[i]) ^ k0;
    }
    store<N>(data, v0, v1);
}

}

void encrypt(uint8_t* data, size_t size, const Key& key)
{
    size_t offset = 0;
    for (; offset + Lanes * 8 <= size; offset += Lanes * 8)
        encryptBlocks<Lanes>(data + offset, key);
    for (; offset + 8 <= size; offset += 8)
        encryptBlocks<1>(data + offset, key);
}

void decrypt(uint8_t* data, size_t size, const Key& key)
{
    size_t offset = 0;
    for (; offset + Lanes * 8 <= size; offset += Lanes * 8)
        decryptBlocks<Lanes>(data + offset, key);
    for (; offset + 8 <= size; offset += 8)
        decryptBlocks<1>(data + offset, key);
}

}
