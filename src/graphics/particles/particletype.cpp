#include "graphics/particles/particletype.h"

#include "app/core/eventdispatcher.h"
#include "app/stdext/exception.h"
#include "app/stdext/string.h"
#include "graphics/painter/glthread.h"
#include "graphics/painter/graphics.h"
#include "graphics/particles/particlelimits.h"
#include "graphics/textures/texturemanager.h"
#include "resources/kvml/kvmlnode.h"

#include <array>
#include <string_view>

namespace {

// Keys that set both bounds plainly and one bound with "min-" or "max-".
struct RangeKey
{
    std::string_view key;
    float ParticleType::*min;
    float ParticleType::*max;
    bool angle;
};

constexpr std::array<RangeKey, 7> RangeKeys{ {
    { "position-radius", &ParticleType::minPositionRadius, &ParticleType::maxPositionRadius, false },
    { "position-angle", &ParticleType::minPositionAngle, &ParticleType::maxPositionAngle, true },
    { "velocity", &ParticleType::minVelocity, &ParticleType::maxVelocity, false },
    { "velocity-angle", &ParticleType::minVelocityAngle, &ParticleType::maxVelocityAngle, true },
    { "acceleration", &ParticleType::minAcceleration, &ParticleType::maxAcceleration, false },
    { "acceleration-angle", &ParticleType::minAccelerationAngle, &ParticleType::maxAccelerationAngle, true },
    { "duration", &ParticleType::minDuration, &ParticleType::maxDuration, false },
} };

bool readRange(ParticleType& type, std::string_view tag, const KVMLNode& node)
{
    for (const RangeKey& range : RangeKeys) {
        const bool both = tag == range.key;
        const bool min = !both && tag.starts_with("min-") && tag.substr(4) == range.key;
        const bool max = !both && !min && tag.starts_with("max-") && tag.substr(4) == range.key;
        if (!both && !min && !max)
            continue;
        const bool time = range.min == &ParticleType::minDuration;
        const float bounded = time ? ParticleLimits::seconds(node) : ParticleLimits::magnitude(node);
        const float value = bounded * (range.angle ? ParticleType::DegreesToRadians : 1.0f);
        if (both || min)
            type.*range.min = value;
        if (both || max)
            type.*range.max = value;
        return true;
    }
    return false;
}

}

void ParticleType::load(const KVMLNodePtr& node)
{
    for (const auto& child : node->children()) {
        const std::string& tag = child->tag();
        if (tag == "name")
            name = child->value<std::string>();
        else if (readRange(*this, tag, *child))
            continue;
        else if (tag == "ignore-physics-after")
            ignorePhysicsAfter = ParticleLimits::seconds(*child);
        else if (tag == "size")
            startSize = finalSize = ParticleLimits::size(*child);
        else if (tag == "start-size")
            startSize = ParticleLimits::size(*child);
        else if (tag == "final-size")
            finalSize = ParticleLimits::size(*child);
        else if (tag == "random-size-multiplier")
            randomSizeMultiplier = ParticleLimits::sizeMultiplier(*child);
        else if (tag == "colors")
            colors = stdext::split<Color>(child->value<std::string>(), " ");
        else if (tag == "colors-stops")
            colorsStops = stdext::split<float>(child->value<std::string>(), " ");
        else if (tag == "texture")
            loadTexture(child->value<std::string>());
        else if (tag == "composition-mode") {
            const std::string mode = child->value<std::string>();
            if (mode == "normal")
                compositionMode = 0;
            else if (mode == "multiply")
                compositionMode = 1;
            else if (mode == "addition")
                compositionMode = 2;
        }
    }

    if (colors.empty())
        colors.emplace_back(0x80ffffffu);
    if (colorsStops.empty())
        colorsStops.push_back(0.0f);
    if (colors.size() != colorsStops.size())
        throw stdext::exception("particle colors must be equal to colorstops-1");

    if (!texture)
        return;
    // The GL steps need the context's thread; an import elsewhere hands them
    // over with the texture held until they ran.
    auto steps = [texture = texture] {
        texture->create();
        texture->setSmooth(true);
        texture->buildHardwareMipmaps();
    };
    if (GlThread::isGlThread())
        steps();
    else if (g_graphics.isReady())
        g_mainDispatcher.addEvent(std::move(steps));
    else
        texture->setSmooth(true);
}

void ParticleType::loadTexture(const std::string& path)
{
    texture = g_textures.getTexture(path);
    animatedTexture = texture && texture->isAnimatedTexture() ? std::static_pointer_cast<AnimatedTexture>(texture) : nullptr;
}
