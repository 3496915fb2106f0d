#pragma once

#include "app/util/color.h"
#include "app/util/point.h"
#include "app/util/size.h"
#include "graphics/textures/animatedtexture.h"
#include "graphics/textures/texture.h"
#include "resources/kvml/declarations.h"

#include <memory>
#include <numbers>
#include <string>
#include <vector>

// How the particles of one "Particle" node look, move and fade. Filled once
// by load and read-only afterwards, so emitters and their particles share it.
class ParticleType
{
public:
    static constexpr float DegreesToRadians = 0.017453292f;
    static constexpr float FullTurn = 360.0f * DegreesToRadians;

    // Throws stdext::exception or the node's cast exception.
    void load(const KVMLNodePtr& node);

    std::string name;
    std::vector<Color> colors;
    std::vector<float> colorsStops;
    TexturePtr texture;
    AnimatedTexturePtr animatedTexture;
    uint32_t compositionMode{ 0 };
    Size startSize{ 32, 32 };
    Size finalSize{ 32, 32 };
    PointF randomSizeMultiplier{ 1.0f, 1.0f };
    float minPositionRadius{ 0.0f };
    float maxPositionRadius{ 3.0f };
    float minPositionAngle{ 0.0f };
    float maxPositionAngle{ FullTurn };
    float minVelocity{ 32.0f };
    float maxVelocity{ 64.0f };
    float minVelocityAngle{ 0.0f };
    float maxVelocityAngle{ FullTurn };
    float minAcceleration{ 32.0f };
    float maxAcceleration{ 64.0f };
    float minAccelerationAngle{ 0.0f };
    float maxAccelerationAngle{ FullTurn };
    float minDuration{ 0.0f };
    float maxDuration{ 10.0f };
    float ignorePhysicsAfter{ -1.0f };

private:
    void loadTexture(const std::string& path);
};

using ParticleTypePtr = std::shared_ptr<ParticleType>;
