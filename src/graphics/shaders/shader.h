#pragma once

#include <cstdint>
#include <memory>
#include <string>

// One GL shader object compiled from GLSL text. The precision qualifiers
// of GLSL ES compile to nothing through a prefix.
class Shader
{
public:
    static constexpr uint32_t Vertex = 0x8B31;
    static constexpr uint32_t Fragment = 0x8B30;
    static constexpr const char* Prefix = "#define lowp\n#define mediump\n#define highp\n";

    explicit Shader(uint32_t type);
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    bool compileSourceCode(const std::string& source);
    bool compileSourceFile(const std::string& fileName);
    // Logs an unreadable file; false then.
    static bool readSourceFile(const std::string& fileName, std::string& source);
    std::string log() const;

    uint32_t getShaderId() const { return m_shaderId; }
    uint32_t getShaderType() const { return m_shaderType; }
    // Goes up at every compile, so programs see a changed shader.
    uint64_t getRevision() const { return m_revision; }

private:
    uint32_t m_shaderId;
    uint32_t m_shaderType;
    uint64_t m_revision{ 0 };
};

using ShaderPtr = std::shared_ptr<Shader>;
