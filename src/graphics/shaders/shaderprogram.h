#pragma once

#include "graphics/shaders/shader.h"
#include "script/luaobject.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Matrix3;

// One GL program object: owns its attached shaders, links them, becomes the
// current program and keeps uniform locations by slot.
class ShaderProgram : public LuaObject
{
public:
    static constexpr size_t MaxUniforms = 30;

    ShaderProgram();
    ~ShaderProgram() override;

    bool addShader(const ShaderPtr& shader);
    bool addShaderFromSourceCode(uint32_t type, const std::string& source);
    bool addShaderFromSourceFile(uint32_t type, const std::string& fileName);
    void removeShader(const ShaderPtr& shader);
    void removeAllShaders();
    // A failed link is not tried again until a shader is added, removed or
    // compiled again.
    virtual bool link();
    // False when already current or when linking fails.
    bool bind();
    bool linkFailedUnchanged() const;
    static void release();
    std::string log() const;

    int getAttributeLocation(const char* name) const;
    void bindAttributeLocation(int location, const char* name);
    void bindUniformLocation(int slot, const char* name);
    int getUniformLocation(int slot) const { return m_uniformLocations[static_cast<size_t>(slot)]; }

    void setUniformValue(int slot, int value);
    void setUniformValue(int slot, float value);
    void setUniformValue(int slot, float x, float y);
    void setUniformValue(int slot, float x, float y, float z, float w);
    void setUniformValue(int slot, const Matrix3& matrix);

    uint32_t getProgramId() const { return m_programId; }
    bool isLinked() const { return m_linked; }
    uint64_t getHash() const { return m_hash; }
    const std::vector<ShaderPtr>& getShaders() const { return m_shaders; }

    static uint32_t getCurrentProgramId();

private:
    uint64_t shaderRevisions() const;

    bool m_linked{ false };
    bool m_linkFailed{ false };
    uint64_t m_failedRevisions{ 0 };
    uint32_t m_programId;
    uint64_t m_hash{ 0 };
    std::vector<ShaderPtr> m_shaders;
    std::array<int, MaxUniforms> m_uniformLocations;
};

using ShaderProgramPtr = std::shared_ptr<ShaderProgram>;
