#include "graphics/particles/particlelimits.h"

#include "app/core/logger.h"
#include "app/stdext/format.h"
#include "resources/kvml/kvmlnode.h"

#include <boost/unordered/unordered_flat_set.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

std::mutex g_warnedMutex;
boost::unordered_flat_set<std::string> g_warned;

void warnCut(const KVMLNode& node, std::string_view bounds)
{
    ParticleLimits::warnOnce(node.source(), node.tag(),
                             stdext::format("value '{}' is out of bounds, cut to {}", node.rawValue(), bounds));
}

// NaN counts as out of bounds and becomes the value within them nearest 0.
float bounded(float value, float min, float max, bool& cut)
{
    const float result = std::isnan(value) ? std::clamp(0.0f, min, max) : std::clamp(value, min, max);
    if (result != value)
        cut = true;
    return result;
}

float boundedValue(const KVMLNode& node, float min, float max)
{
    bool cut = false;
    const float result = bounded(node.value<float>(), min, max, cut);
    if (cut)
        warnCut(node, stdext::format("{}", result));
    return result;
}

}

void ParticleLimits::warnOnce(const std::string& source, std::string_view key, std::string_view message)
{
    {
        std::lock_guard lock(g_warnedMutex);
        if (!g_warned.insert(source + '\n' + std::string(key)).second)
            return;
    }
    g_logger.warning("Particle file {}: '{}': {}", source, key, message);
}

int ParticleLimits::count(const KVMLNode& node)
{
    const int value = node.value<int>();
    const int result = std::clamp(value, 0, MaxParticlesPerSystem);
    if (result != value)
        warnCut(node, stdext::format("{}", result));
    return result;
}

float ParticleLimits::rate(const KVMLNode& node)
{
    return boundedValue(node, 0.0f, MaxBurstRate);
}

float ParticleLimits::seconds(const KVMLNode& node)
{
    return boundedValue(node, -MaxSeconds, MaxSeconds);
}

float ParticleLimits::magnitude(const KVMLNode& node)
{
    return boundedValue(node, -MaxMagnitude, MaxMagnitude);
}

Size ParticleLimits::size(const KVMLNode& node)
{
    const Size value = node.value<Size>();
    const Size result(std::clamp(value.width, 0, MaxSide), std::clamp(value.height, 0, MaxSide));
    if (result != value)
        warnCut(node, stdext::format("{} {}", result.width, result.height));
    return result;
}

PointF ParticleLimits::sizeMultiplier(const KVMLNode& node)
{
    const PointF value = node.value<PointF>();
    bool cut = false;
    const PointF result(bounded(value.x, 0.0f, MaxSizeMultiplier, cut), bounded(value.y, 0.0f, MaxSizeMultiplier, cut));
    if (cut)
        warnCut(node, stdext::format("{} {}", result.x, result.y));
    return result;
}
