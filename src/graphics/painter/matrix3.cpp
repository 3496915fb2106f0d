#include "graphics/painter/matrix3.h"

#include <functional>

const Matrix3 Matrix3::identity;

void Matrix3::updateHash()
{
    uint64_t h = 0;
    for (const float v : m_values) {
        // libstdc++ hashes both zeros to 0 and other values by their bits.
        const uint64_t value = v == 0.0f ? 0 : std::hash<float>{}(v);
        h ^= value + 0x9E3779B9 + (h << 6) + (h >> 2);
    }
    m_hash = h;
}

Matrix3 Matrix3::operator*(const Matrix3& other) const
{
    const auto& a = m_values;
    const auto& b = other.m_values;
    Matrix3 product;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            product.m_values[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
    }
    product.updateHash();
    return product;
}

Matrix3 Matrix3::transposed() const
{
    const auto& m = m_values;
    return Matrix3(m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]);
}
