#pragma once

#include "app/util/point.h"
#include "app/util/size.h"
#include "resources/kvml/declarations.h"

#include <string>
#include <string_view>

// What a particle file may ask for, so that a hostile or mistyped file
// costs at most a budget of particles per system. A value out of bounds is
// cut to the bound with one warning naming its file, line and key.
class ParticleLimits
{
public:
    static constexpr int MaxParticlesPerSystem = 100'000;
    static constexpr float MaxBurstRate = 1000.0f; // bursts per second
    static constexpr float MaxSeconds = 86'400.0f;
    static constexpr int MaxSide = 16384; // pixels
    static constexpr float MaxSizeMultiplier = 16.0f;
    // Radii, velocities, accelerations, angles in degrees, gravity.
    static constexpr float MaxMagnitude = 1'000'000.0f;

    static int count(const KVMLNode& node);
    static float rate(const KVMLNode& node);
    static float seconds(const KVMLNode& node);
    static float magnitude(const KVMLNode& node);
    static Size size(const KVMLNode& node);
    static PointF sizeMultiplier(const KVMLNode& node);

    // Once per place in a file (the node's source) and key.
    static void warnOnce(const std::string& source, std::string_view key, std::string_view message);
};
