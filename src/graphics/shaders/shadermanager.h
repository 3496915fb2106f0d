#pragma once

#include "graphics/painter/paintershaderprogram.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <array>
#include <cstddef>
#include <memory>
#include <cstdint>
#include <shared_mutex>
#include <string>
#include <vector>

// Named painter programs for the game's draws. The create, set-up and
// screen operations post their GL work to the main thread and return at
// once; getShader reads on any thread under the lock.
class ShaderManager
{
public:
    // Shader ids fit 8 bits, 0 meaning none. A clear or an unregister frees
    // ids; a name registered again gets the id it had, and no other name
    // gets an id whose last program is still alive somewhere.
    static constexpr size_t MaxShaders = 255;

    // Slots past the painter's own (0..10, the transform matrix in 10).
    enum Uniform
    {
        ItemIdUniform = 11,
        OutfitIdUniform = 12,
        MountIdUniform = 13,
        MapZoomUniform = 14,
        MapWalkOffsetUniform = 15,
        MapCenterCoordUniform = 16,
        MapGlobalCoordUniform = 17,
        TextOffsetUniform = 18,
        TextCenterUniform = 19
    };

    void init();
    void terminate();
    // Main thread: also clears the screen shader.
    void clear();

    void createShader(const std::string& name, bool useFramebuffer);
    void createFragmentShader(const std::string& name, const std::string& file, bool useFramebuffer);
    void createFragmentShaderFromCode(const std::string& name, const std::string& code, bool useFramebuffer);
    void setupMapShader(const std::string& name);
    void setupTextShader(const std::string& name);
    void setupItemShader(const std::string& name);
    void setupOutfitShader(const std::string& name);
    void setupMountShader(const std::string& name);
    void addMultiTexture(const std::string& name, const std::string& file);
    void setScreenShader(const std::string& name);
    void clearLater();

    PainterShaderProgramPtr getShader(const std::string& name) const;
    // What a thing holding the id draws with; none after a clear.
    PainterShaderProgramPtr getShaderById(uint8_t id) const;

    // Main thread. False when the name is taken or no id is left; the
    // program is then dropped.
    bool registerShader(const std::string& name, PainterShaderProgramPtr program);
    // Main thread. False when the name is not registered.
    bool unregisterShader(const std::string& name);

private:
    // Under the lock; 0 when every id is taken.
    uint8_t takeId(const std::string& name);

    mutable std::shared_mutex m_mutex;
    boost::unordered_flat_map<std::string, PainterShaderProgramPtr> m_shaderRegistry;
    // Indexed by id - 1: the registered program, empty for a free id.
    std::array<PainterShaderProgramPtr, MaxShaders> m_shaderList;
    // Indexed by id - 1: the last program given the id and the name it had.
    std::array<std::weak_ptr<PainterShaderProgram>, MaxShaders> m_lastPrograms;
    std::array<std::string, MaxShaders> m_idNames;
    boost::unordered_flat_map<std::string, uint8_t> m_nameIds;
};

extern ShaderManager g_shaders;
