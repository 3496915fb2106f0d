#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// A 3 × 3 float matrix stored row-major and handed to GL as stored, so
// transforms are kept transposed (a translation sits in m[6], m[7]). The
// hash of the nine values is kept current so states compare cheaply.
class Matrix3
{
public:
    static const Matrix3 identity;

    Matrix3() : Matrix3(1, 0, 0, 0, 1, 0, 0, 0, 1) {}
    Matrix3(float a, float b, float c, float d, float e, float f, float g, float h, float i) :
        m_values{ a, b, c, d, e, f, g, h, i }
    {
        updateHash();
    }

    Matrix3 operator*(const Matrix3& other) const;
    Matrix3 transposed() const;

    const float* data() const { return m_values.data(); }
    float operator[](size_t index) const { return m_values[index]; }
    uint64_t hash() const { return m_hash; }
    bool operator==(const Matrix3& other) const { return m_values == other.m_values; }

private:
    void updateHash();

    std::array<float, 9> m_values;
    uint64_t m_hash{ 0 };
};
