#include "sound/soundmanager.h"

#include "app/core/clock.h"
#include "app/core/logger.h"
#include "app/stdext/format.h"
#include "net/gamehook.h"
#include "resources/resourcemanager.h"
#include "sound/soundbuffer.h"
#include "sound/soundeffect.h"
#include "sound/soundsource.h"

#include <AL/al.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

SoundManager g_sounds;

namespace {

// The device-reopen extension's entry point; the 1.19 headers do not declare it.
using ReopenDeviceFunction = ALCboolean(ALC_APIENTRY*)(ALCdevice*, const ALCchar*, const ALCint*);

const char* deviceArgument(const std::string& name) { return name.empty() ? nullptr : name.c_str(); }

std::string alcErrorText(ALCdevice* device)
{
    const ALCchar* text = alcGetString(device, alcGetError(device));
    return text ? text : "";
}

bool isHeadless()
{
    const char* value = std::getenv("QEN_HEADLESS");
    return value && std::strcmp(value, "1") == 0;
}

}

void SoundManager::ensureContext() const
{
    if (m_context)
        alcMakeContextCurrent(m_context);
}

void SoundManager::init()
{
    if (isHeadless()) {
        g_logger.info("audio disabled (QEN_HEADLESS=1)");
        return;
    }
    m_device = alcOpenDevice(deviceArgument(m_deviceName));
    if (!m_device && !m_deviceName.empty()) {
        g_logger.warning("Unable to open audio device '{}', falling back to default", m_deviceName);
        m_deviceName.clear();
        m_device = alcOpenDevice(nullptr);
    }
    if (!m_device) {
        g_logger.warning("Unable to open audio device (no sound card?); audio is off");
        return;
    }
    if (!openContext())
        return;
    refreshProtocolSoundSettings();
    m_rebuildPending = true;
}

bool SoundManager::openContext()
{
    m_context = alcCreateContext(m_device, nullptr);
    if (!m_context) {
        g_logger.error("unable to create audio context: {}", alcErrorText(m_device));
        alcCloseDevice(m_device);
        m_device = nullptr;
        return false;
    }
    if (alcMakeContextCurrent(m_context) != ALC_TRUE)
        g_logger.error("unable to make context current: {}", alcErrorText(m_device));
    return true;
}

void SoundManager::closeDevice()
{
    alcMakeContextCurrent(nullptr);
    if (m_context) {
        alcDestroyContext(m_context);
        m_context = nullptr;
    }
    if (m_device) {
        alcCloseDevice(m_device);
        m_device = nullptr;
    }
}

void SoundManager::terminate()
{
    ensureContext();
    m_sources.clear();
    m_buffers.clear();
    m_soundFolder.clear();
    m_soundFolderVersion = -1;
    m_audioEnabled = false;
    closeDevice();
}

void SoundManager::poll()
{
    const int64_t now = g_clock.millis();
    if (now - m_lastPoll <= 99)
        return;
    m_lastPoll = now;
    ensureContext();
    // Order is kept: the list is the order in which the sounds started.
    std::erase_if(m_sources, [](const SoundSourcePtr& source) {
        source->update();
        return !source->isPlaying();
    });
    if (m_context)
        alcProcessContext(m_context);
}

void SoundManager::setAudioEnabled(bool enabled)
{
    if (m_audioEnabled == enabled)
        return;
    m_audioEnabled = enabled;
    if (enabled) {
        m_rebuildPending = true;
        return;
    }
    ensureContext();
    for (const auto& source : m_sources)
        source->stop();
}

std::vector<std::string> SoundManager::getAudioDevices()
{
    const ALCchar* list = nullptr;
    if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT"))
        list = alcGetString(nullptr, ALC_ALL_DEVICES_SPECIFIER);
    else if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATION_EXT"))
        list = alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
    std::vector<std::string> devices;
    // NUL-separated names, ended by an empty one.
    for (const ALCchar* name = list; name && *name; name += std::strlen(name) + 1)
        devices.emplace_back(name);
    return devices;
}

bool SoundManager::setAudioDevice(const std::string& requested)
{
    std::string name = requested;
    if (name == "auto" || name == "(auto-select)")
        name.clear();

    if (!m_device) {
        m_deviceName = name;
        init();
        return m_device && m_context;
    }
    if (name == m_deviceName && m_context)
        return true;

    if (alcIsExtensionPresent(m_device, "ALC_SOFT_reopen_device")) {
        if (auto reopen = reinterpret_cast<ReopenDeviceFunction>(alcGetProcAddress(m_device, "alcReopenDeviceSOFT"))) {
            if (reopen(m_device, deviceArgument(name), nullptr)) {
                m_deviceName = name;
                return true;
            }
            g_logger.warning("alcReopenDeviceSOFT failed for device '{}'", requested);
        }
    }
    reopenDevice(name);
    return m_device && m_context;
}

void SoundManager::reopenDevice(const std::string& name)
{
    m_deviceName = name;
    stopAll();
    m_sources.clear();
    m_buffers.clear();
    closeDevice();

    m_device = alcOpenDevice(deviceArgument(m_deviceName));
    if (!m_device) {
        if (m_deviceName.empty()) {
            g_logger.error("Unable to open fallback audio device");
            return;
        }
        g_logger.warning("Unable to open audio device '{}', falling back to default", m_deviceName);
        m_deviceName.clear();
        m_device = alcOpenDevice(nullptr);
        if (!m_device) {
            g_logger.error("Unable to open fallback audio device");
            return;
        }
    }
    if (openContext())
        refreshProtocolSoundSettings();
}

void SoundManager::setPosition(const Point& pos)
{
    ensureContext();
    alListener3f(AL_POSITION, static_cast<float>(pos.x), static_cast<float>(pos.y), 0);
}

bool SoundManager::isEaxEnabled() { return alGetEnumValue("AL_EFFECT_EAXREVERB") != 0; }

SoundEffectPtr SoundManager::createSoundEffect()
{
    ensureContext();
    return std::make_shared<SoundEffect>(m_device);
}

void SoundManager::stopAll()
{
    ensureContext();
    for (const auto& source : m_sources)
        source->stop();
}

void SoundManager::stopAllExcept(int channelId)
{
    ensureContext();
    for (const auto& source : m_sources)
        if (source->getChannel() != channelId)
            source->stop();
}

std::string SoundManager::resolveSoundFile(const std::string& name) const
{
    return g_resources.resolvePath(g_resources.guessFilePath(name, "ogg"));
}

void SoundManager::updateSoundFolder()
{
    const int32_t version = g_gameHook.getProtocolVersion();
    if (version == m_soundFolderVersion)
        return;
    m_soundFolderVersion = version;
    m_soundFolder = version == 0 ? std::string() : stdext::format("/sounds/{}/", version);
}

std::string SoundManager::getSoundFilePath(const std::string& fileName)
{
    updateSoundFolder();
    return m_soundFolder.empty() ? fileName : m_soundFolder + fileName;
}
