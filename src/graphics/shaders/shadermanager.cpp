#include "graphics/shaders/shadermanager.h"

#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/shaders/shader.h"
#include "graphics/shaders/shadersources.h"
#include "resources/resourcemanager.h"

#include <mutex>

ShaderManager g_shaders;

namespace {

std::string builtinVertexSource()
{
    return std::string(shadersources::BuiltinVertexPartOne) + shadersources::BuiltinVertexPartTwo;
}

PainterShaderProgramPtr newProgram(bool useFramebuffer)
{
    auto program = std::make_shared<PainterShaderProgram>();
    program->setUseFramebuffer(useFramebuffer);
    return program;
}

}

void ShaderManager::init()
{
    ShaderProgram::release();
}

void ShaderManager::terminate()
{
    clear();
}

void ShaderManager::clear()
{
    g_drawPool.setScreenShader(nullptr);
    // Released outside the lock: the last holder's destructor posts GL work.
    decltype(m_shaderRegistry) registry;
    std::vector<PainterShaderProgramPtr> programs;
    {
        std::unique_lock lock(m_mutex);
        registry.swap(m_shaderRegistry);
        programs.reserve(registry.size());
        for (auto& program : m_shaderList) {
            if (program)
                programs.push_back(std::move(program));
        }
    }
}

uint8_t ShaderManager::takeId(const std::string& name)
{
    if (const auto it = m_nameIds.find(name); it != m_nameIds.end() && !m_shaderList[it->second - 1u])
        return it->second;
    // A free id, best one no program still holds and no other name had.
    size_t best = MaxShaders;
    int bestCost = 2;
    for (size_t i = 0; i < MaxShaders && bestCost > 0; ++i) {
        if (m_shaderList[i] || !m_lastPrograms[i].expired())
            continue;
        const int cost = m_idNames[i].empty() ? 0 : 1;
        if (cost < bestCost) {
            best = i;
            bestCost = cost;
        }
    }
    if (best == MaxShaders)
        return 0;
    if (!m_idNames[best].empty())
        m_nameIds.erase(m_idNames[best]);
    m_idNames[best] = name;
    const auto id = static_cast<uint8_t>(best + 1);
    m_nameIds[name] = id;
    return id;
}

bool ShaderManager::registerShader(const std::string& name, PainterShaderProgramPtr program)
{
    {
        std::unique_lock lock(m_mutex);
        if (m_shaderRegistry.contains(name))
            return false;
        if (const uint8_t id = takeId(name)) {
            program->setShaderId(id);
            m_shaderList[id - 1u] = program;
            m_lastPrograms[id - 1u] = program;
            m_shaderRegistry.emplace(name, std::move(program));
            return true;
        }
    }
    g_logger.error("Unable to register shader '{}': all {} shader ids are in use", name, MaxShaders);
    return false;
}

bool ShaderManager::unregisterShader(const std::string& name)
{
    PainterShaderProgramPtr program;
    {
        std::unique_lock lock(m_mutex);
        const auto it = m_shaderRegistry.find(name);
        if (it == m_shaderRegistry.end())
            return false;
        program = std::move(it->second);
        m_shaderRegistry.erase(it);
        m_shaderList[program->getShaderId() - 1u].reset();
    }
    return true;
}

PainterShaderProgramPtr ShaderManager::getShader(const std::string& name) const
{
    std::shared_lock lock(m_mutex);
    const auto it = m_shaderRegistry.find(name);
    return it == m_shaderRegistry.end() ? nullptr : it->second;
}

PainterShaderProgramPtr ShaderManager::getShaderById(uint8_t id) const
{
    std::shared_lock lock(m_mutex);
    if (id == 0)
        return nullptr;
    return m_shaderList[id - 1u];
}

void ShaderManager::createShader(const std::string& name, bool useFramebuffer)
{
    g_mainDispatcher.addEvent([this, name, useFramebuffer] { registerShader(name, newProgram(useFramebuffer)); });
}

void ShaderManager::createFragmentShader(const std::string& name, const std::string& file, bool useFramebuffer)
{
    const std::string path = g_resources.resolvePath(file);
    g_mainDispatcher.addEvent([this, name, path, useFramebuffer] {
        auto program = newProgram(useFramebuffer);
        const std::string fragmentPath = g_resources.guessFilePath(path, "frag");
        program->addShaderFromSourceCode(Shader::Vertex, builtinVertexSource());
        if (!program->addShaderFromSourceFile(Shader::Fragment, fragmentPath)) {
            g_logger.error("Unable to load fragment shader '{}' from source file '{}'", name, fragmentPath);
            return;
        }
        if (!program->link()) {
            g_logger.error("Unable to link shader '{}' from file '{}'", name, fragmentPath);
            return;
        }
        registerShader(name, std::move(program));
    });
}

void ShaderManager::createFragmentShaderFromCode(const std::string& name, const std::string& code, bool useFramebuffer)
{
    g_mainDispatcher.addEvent([this, name, code, useFramebuffer] {
        auto program = newProgram(useFramebuffer);
        program->addShaderFromSourceCode(Shader::Vertex, builtinVertexSource());
        if (!program->addShaderFromSourceCode(Shader::Fragment, code)) {
            g_logger.error("Unable to load fragment shader '{}'", name);
            return;
        }
        if (!program->link()) {
            g_logger.error("Unable to link shader '{}'", name);
            return;
        }
        registerShader(name, std::move(program));
    });
}

void ShaderManager::setupMapShader(const std::string& name)
{
    g_mainDispatcher.addEvent([this, name] {
        if (const auto program = getShader(name)) {
            program->bindUniformLocation(MapCenterCoordUniform, "u_MapCenterCoord");
            program->bindUniformLocation(MapGlobalCoordUniform, "u_MapGlobalCoord");
            program->bindUniformLocation(MapWalkOffsetUniform, "u_WalkOffset");
            program->bindUniformLocation(MapZoomUniform, "u_MapZoom");
        }
    });
}

void ShaderManager::setupTextShader(const std::string& name)
{
    g_mainDispatcher.addEvent([this, name] {
        if (const auto program = getShader(name)) {
            program->bindUniformLocation(TextOffsetUniform, "u_Offset");
            program->bindUniformLocation(TextCenterUniform, "u_Center");
        }
    });
}

void ShaderManager::setupItemShader(const std::string& name)
{
    g_mainDispatcher.addEvent([this, name] {
        if (const auto program = getShader(name))
            program->bindUniformLocation(ItemIdUniform, "u_ItemId");
    });
}

void ShaderManager::setupOutfitShader(const std::string& name)
{
    g_mainDispatcher.addEvent([this, name] {
        if (const auto program = getShader(name))
            program->bindUniformLocation(OutfitIdUniform, "u_OutfitId");
    });
}

void ShaderManager::setupMountShader(const std::string& name)
{
    g_mainDispatcher.addEvent([this, name] {
        if (const auto program = getShader(name))
            program->bindUniformLocation(MountIdUniform, "u_MountId");
    });
}

void ShaderManager::addMultiTexture(const std::string& name, const std::string& file)
{
    const std::string path = g_resources.resolvePath(file);
    g_mainDispatcher.addEvent([this, name, path] {
        if (const auto program = getShader(name))
            program->addMultiTexture(path);
    });
}

void ShaderManager::setScreenShader(const std::string& name)
{
    g_mainDispatcher.addEvent([this, name] { g_drawPool.setScreenShader(name.empty() ? nullptr : getShader(name)); });
}

void ShaderManager::clearLater()
{
    g_mainDispatcher.addEvent([this] { clear(); });
}
