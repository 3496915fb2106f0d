#pragma once

#include <string>

// One reverb preset in the layout of OpenAL's published EFX presets.
struct ReverbProperties
{
    float density;
    float diffusion;
    float gain;
    float gainHf;
    float gainLf;
    float decayTime;
    float decayHfRatio;
    float decayLfRatio;
    float reflectionsGain;
    float reflectionsDelay;
    float reflectionsPan[3];
    float lateReverbGain;
    float lateReverbDelay;
    float lateReverbPan[3];
    float echoTime;
    float echoDepth;
    float modulationTime;
    float modulationDepth;
    float airAbsorptionGainHf;
    float hfReference;
    float lfReference;
    float roomRolloffFactor;
    int decayHfLimit;
};

// The named presets, looked up by exact name; nullptr for an unknown one.
const ReverbProperties* findReverbPreset(const std::string& name);
