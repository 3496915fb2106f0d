#include "app/stdext/random.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace stdext {

std::mt19937& random_engine()
{
    thread_local std::mt19937 engine = [] {
        std::random_device device("default");
        std::array<std::random_device::result_type, 8> seeds;
        std::generate(seeds.begin(), seeds.end(), std::ref(device));
        std::seed_seq sequence(seeds.begin(), seeds.end());
        return std::mt19937(sequence);
    }();
    return engine;
}

int random_range(int a, int b)
{
    std::uniform_int_distribution<int> distribution(std::min(a, b), std::max(a, b));
    return distribution(random_engine());
}

float random_range(float a, float b)
{
    const float lo = std::min(a, b);
    const float hi = std::max(a, b);
    float u = static_cast<float>(random_engine()()) * 0x1p-32f;
    if (u >= 1.0f)
        u = 0.99999994f;
    return lo + (hi - lo) * u;
}

int normal_random_range(int a, int b)
{
    thread_local std::normal_distribution<double> distribution(0.5, 0.25);
    double c;
    do {
        c = distribution(random_engine());
    } while (c < 0.0 || c > 1.0);
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    return static_cast<int>(std::round(lo + (hi - lo) * c));
}

bool random_bool(double probability)
{
    if (probability < 0.0 || probability > 1.0)
        throw std::invalid_argument("Probability must be between 0 and 1");
    auto& engine = random_engine();
    const uint64_t low = engine();
    const uint64_t high = engine();
    // The top 53 bits keep u below 1, so probability 1 always holds.
    const double u = static_cast<double>((high << 32 | low) >> 11) * 0x1p-53;
    return u < probability;
}

}
