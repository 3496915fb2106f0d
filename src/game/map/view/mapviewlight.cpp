#include "game/map/view/mapview.h"

#include "app/core/eventdispatcher.h"
#include "game/base/gameconfig.h"
#include "game/map/view/lightview.h"
#include "game/map/core/map.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/painter/graphics.h"
#include "graphics/painter/painter.h"
#include "graphics/painter/paintershaderprogram.h"
#include "graphics/shaders/shadermanager.h"
#include "graphics/textures/texturemanager.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr int DarkBelow = 250;
constexpr uint8_t UndergroundColor = 215;

// Scripts may hand any number; NaN reads as no light.
float clampUnit(float value)
{
    if (std::isnan(value))
        return 0.0f;
    return std::clamp(value, 0.0f, 1.0f);
}

} // namespace

void MapView::setDrawLights(bool draw)
{
    m_drawLights = draw;
    if (draw) {
        m_lightView->resize(lightViewSize(), m_tileSize);
        m_tilesDirty = true;
    }
    updateLight();
}

bool MapView::isDrawingLights() const
{
    return m_drawLights && m_lightView->isDark();
}

void MapView::setMinimumAmbientLight(float intensity)
{
    m_minimumAmbientLight = clampUnit(intensity);
    updateLight();
}

void MapView::setShadowFloorIntensity(float intensity)
{
    m_shadowFloorIntensity = intensity;
    updateLight();
}

void MapView::updateLight()
{
    const int floor = getCameraPosition().z;
    const auto ambient = static_cast<uint8_t>(m_minimumAmbientLight * 255);
    uint8_t color = UndergroundColor;
    int intensity = ambient;
    if (floor <= g_gameConfig.getMapSeaFloor()) {
        const Light& world = g_map.getWorldLight();
        color = world.color;
        intensity = std::max<int>(ambient, world.intensity);
    }

    m_lightView->setDark(intensity < DarkBelow);
    if (color == 0 || color > 215) {
        m_lightView->setGlobalColor(Color::alpha);
    } else {
        const auto channel = [intensity](int level) { return static_cast<int>(level * 51 * (intensity / 255.0f)); };
        m_lightView->setGlobalColor(Color(channel(color / 36), channel((color / 6) % 6), channel(color % 6), 255));
    }
    m_lightView->setEnabled(m_lightView->isDark() && m_drawLights);
}

void MapView::setShader(std::string_view name, float fadeIn, float fadeOut)
{
    PainterShaderProgramPtr program = g_shaders.getShader(std::string(name));
    {
        std::lock_guard lock(m_shaderMutex);
        if (program == m_shader)
            return;
    }
    const auto view = self();
    if (!view)
        return;
    g_mainDispatcher.addEvent([view, program = std::move(program), fadeIn, fadeOut, camera = getCameraPosition()] {
        std::lock_guard lock(view->m_shaderMutex);
        if (fadeOut > 0 && view->m_shader) {
            view->m_nextShader = program;
            view->m_shaderSwitched = false;
        } else {
            view->m_shader = program;
            view->m_nextShader = nullptr;
            view->m_shaderSwitched = true;
        }
        view->m_shaderTimer.restart();
        view->m_shaderFadeIn = fadeIn;
        view->m_shaderFadeOut = fadeOut;
        if (program)
            view->m_shaderStartPosition = camera;
    });
}

PainterShaderProgramPtr MapView::getShader() const
{
    std::lock_guard lock(m_shaderMutex);
    return m_shader;
}

PainterShaderProgramPtr MapView::getNextShader() const
{
    std::lock_guard lock(m_shaderMutex);
    return m_nextShader;
}

bool MapView::isSwitchingShader() const
{
    std::lock_guard lock(m_shaderMutex);
    return !m_shaderSwitched;
}

MapView::ShaderUniforms MapView::computeShaderUniforms(const Rect& sourceRect, const Position& camera) const
{
    Position start;
    {
        std::lock_guard lock(m_shaderMutex);
        start = m_shaderStartPosition;
    }
    ShaderUniforms uniforms;
    const auto bufferWidth = static_cast<float>(m_bufferRect.width());
    const auto bufferHeight = static_cast<float>(m_bufferRect.height());
    if (bufferWidth <= 0 || bufferHeight <= 0)
        return uniforms;
    const float tile = m_tileSize;
    uniforms.centerX = (sourceRect.left() + sourceRect.right()) / 2.0f / bufferWidth;
    uniforms.centerY = 1.0f - (sourceRect.top() + sourceRect.bottom()) / 2.0f / bufferHeight;
    uniforms.globalX = (camera.x - m_drawDimension.width / 2) * tile / bufferHeight;
    uniforms.globalY = (m_drawDimension.height / 2 - camera.y) * tile / bufferHeight;
    uniforms.zoom = m_mapPool ? m_mapPool->getScaleFactor() : m_placement.scaleFactor;
    const int dz = start.z - camera.z;
    uniforms.walkX = (camera.x - start.x + m_centerOffset.x - dz) * tile / bufferWidth;
    uniforms.walkY = (dz - (camera.y - start.y + m_centerOffset.y)) * tile / bufferHeight;
    return uniforms;
}

void MapView::captureShaderFrame(const Rect& sourceRect, const Position& camera)
{
    const ShaderUniforms uniforms = computeShaderUniforms(sourceRect, camera);
    std::lock_guard lock(m_shaderMutex);
    m_shaderFrame = uniforms;
}

void MapView::beginShaderDraw()
{
    PainterShaderProgramPtr program;
    float opacity = 1.0f;
    ShaderUniforms uniforms;
    {
        std::lock_guard lock(m_shaderMutex);
        const float seconds = m_shaderTimer.ticksElapsed() / 1000.0f;
        if (!m_shaderSwitched && m_shaderFadeOut > 0) {
            opacity = 1.0f - seconds / m_shaderFadeOut;
            if (opacity < 0) {
                // The frame that ends the fade draws nothing of the old shader.
                opacity = 0;
                m_shader = std::move(m_nextShader);
                m_nextShader = nullptr;
                m_shaderSwitched = true;
                m_shaderTimer.restart();
            }
        }
        if (m_shader && m_shaderSwitched && m_shaderFadeIn > 0)
            opacity = std::min(1.0f, m_shaderTimer.ticksElapsed() / 1000.0f / m_shaderFadeIn);
        program = m_shader;
        uniforms = m_shaderFrame;
    }
    if (!g_painter)
        return;
    g_painter->setOpacity(opacity);
    if (!program)
        return;
    program->bind();
    program->setUniformValue(ShaderManager::MapCenterCoordUniform, uniforms.centerX, uniforms.centerY);
    program->setUniformValue(ShaderManager::MapGlobalCoordUniform, uniforms.globalX, uniforms.globalY);
    program->setUniformValue(ShaderManager::MapZoomUniform, uniforms.zoom);
    program->setUniformValue(ShaderManager::MapWalkOffsetUniform, uniforms.walkX, uniforms.walkY);
    g_painter->setShaderProgram(program.get());
}

void MapView::endShaderDraw()
{
    if (!g_painter)
        return;
    g_painter->resetShaderProgram();
    g_painter->resetOpacity();
}

void MapView::setAntiAliasingMode(Kvc::AntialiasingMode mode)
{
    m_antiAliasingMode = mode;
    if (const auto view = self()) {
        g_mainDispatcher.addEvent([view, smooth = mode != Kvc::AntialiasingNone] {
            if (!g_graphics.isReady() || !view->m_mapPool)
                return;
            if (FrameBuffer* frameBuffer = view->m_mapPool->getOwnFrameBuffer()) {
                frameBuffer->setSmooth(smooth);
                // The texture in use takes the new filter at once.
                if (const TexturePtr& texture = frameBuffer->getTexture())
                    texture->setSmooth(smooth);
            }
        });
    }
    if (m_visibleDimension.width > 0 && m_visibleDimension.height > 0)
        updateGeometry(m_visibleDimension);
}

void MapView::setCrosshairTexture(const std::string& path)
{
    m_crosshairTexture = path.empty() ? nullptr : g_textures.getTexture(path, false);
}
