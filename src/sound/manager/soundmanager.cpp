#include "sound/manager/soundmanager.h"

#include "app/core/clock.h"
#include "app/core/graphicalapplication.h"
#include "app/core/logger.h"
#include "app/core/statsscope.h"
#include "app/core/threadpool.h"
#include "app/stdext/format.h"
#include "net/gamehook.h"
#include "resources/resourcemanager.h"
#include "sound/sources/soundbuffer.h"
#include "sound/manager/soundchannel.h"
#include "sound/sources/soundeffect.h"
#include "sound/sources/soundfile.h"
#include "sound/sources/soundsource.h"
#include "sound/sources/streamsoundsource.h"

#include <AL/al.h>

#include <algorithm>
#include <chrono>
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
    m_device = openDeviceOrDefault();
    if (!m_device) {
        g_logger.warning("Unable to open audio device (no sound card?); audio is off");
        return;
    }
    if (!openContext())
        return;
    refreshProtocolSoundSettings();
    m_itemAmbients.requestRebuild();
}

ALCdevice* SoundManager::openDeviceOrDefault()
{
    ALCdevice* device = alcOpenDevice(deviceArgument(m_deviceName));
    if (!device && !m_deviceName.empty()) {
        g_logger.warning("Unable to open audio device '{}', falling back to default", m_deviceName);
        m_deviceName.clear();
        device = alcOpenDevice(nullptr);
    }
    return device;
}

bool SoundManager::openContext()
{
    m_context = alcCreateContext(m_device, nullptr);
    ++m_contextGeneration;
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
    m_itemAmbients.clear();
    waitForStreamFiles();
    m_sources.clear();
    m_buffers.clear();
    m_channels.clear();
    m_catalogue.clearObjectStreams();
    m_protocolSounds.clear();
    m_soundFolder.clear();
    m_soundFolderVersion = -1;
    m_audioEnabled = false;
    closeDevice();
}

void SoundManager::waitForStreamFiles()
{
    for (auto& [stream, file] : m_streamFiles)
        file.wait();
    m_streamFiles.clear();
}

void SoundManager::poll()
{
    StatsScope scope(1, "PollSounds");
    const int64_t now = g_clock.millis();
    if (now - m_lastPoll <= 99)
        return;
    m_lastPoll = now;
    ensureContext();
    m_itemAmbients.poll();
    pollStreamFiles();

    // Order is kept: the list is the order in which the sounds started.
    const size_t before = m_sources.size();
    const auto streams = std::count_if(m_sources.begin(), m_sources.end(),
                                       [](const SoundSourcePtr& source) { return source->getKind() == SoundSource::StreamKind; });
    StreamSoundSource::setRefillBudget(
        std::max(StreamRefillsPerPoll, static_cast<int>((streams + PollsPerStreamBuffer - 1) / PollsPerStreamBuffer)));
    std::erase_if(m_sources, [](const SoundSourcePtr& source) {
        source->update();
        return !source->isPlaying();
    });
    StreamSoundSource::setRefillBudget(-1);
    const size_t removed = before - m_sources.size();
    m_removedSinceCollect = static_cast<uint8_t>(std::min<size_t>(m_removedSinceCollect + removed, 255));

    for (const auto& [id, channel] : m_channels)
        channel->update();

    if (m_context)
        alcProcessContext(m_context);

    // Sources that only collected script values still hold go with them.
    if (m_removedSinceCollect > 25) {
        m_removedSinceCollect = 0;
        if (const auto& collect = g_app.getServices().collectScriptGarbage)
            collect();
    }
}

void SoundManager::pollStreamFiles()
{
    if (m_streamFiles.empty())
        return;
    std::vector<StreamSoundSourcePtr> ready;
    for (auto& [stream, file] : m_streamFiles)
        if (file.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            ready.push_back(stream);
    for (const auto& stream : ready) {
        const auto it = m_streamFiles.find(stream);
        std::future<SoundFilePtr> file = std::move(it->second);
        m_streamFiles.erase(it);
        if (SoundFilePtr loaded = file.get())
            stream->receiveSoundFile(loaded);
        else
            stream->stop();
    }
}

void SoundManager::preload(std::string name)
{
    name = resolveSoundFile(name);
    if (m_buffers.contains(name))
        return;
    ensureContext();
    const SoundFilePtr file = SoundFile::loadSoundFile(name);
    if (!file || file->getSize() > MaxBufferedSize)
        return;
    auto buffer = std::make_shared<SoundBuffer>();
    if (buffer->fillBuffer(file))
        m_buffers.emplace(name, std::move(buffer));
}

SoundSourcePtr SoundManager::createSoundSource(const std::string& name)
{
    try {
        const std::string path = resolveSoundFile(name);
        if (const auto it = m_buffers.find(path); it != m_buffers.end()) {
            auto source = std::make_shared<SoundSource>();
            source->setBuffer(it->second);
            return source;
        }
        auto stream = std::make_shared<StreamSoundSource>();
        // The first chunks are decoded along with the opening, so that the
        // poll that hands the file over starts it without decoding.
        auto open = [path, decoder = stream->getDecoder()]() -> SoundFilePtr {
            try {
                SoundFilePtr file = SoundFile::loadSoundFile(path);
                if (file) {
                    decoder->setFile(file, false);
                    decoder->decodeAhead();
                }
                return file;
            } catch (const std::exception& e) {
                g_logger.error(e.what());
                return nullptr;
            }
        };
        std::future<SoundFilePtr> file;
        if (g_threadPool) {
            file = g_threadPool->submit(std::move(open));
        } else {
            // No pool (before start-up or after shut-down): opened here.
            std::promise<SoundFilePtr> opened;
            opened.set_value(open());
            file = opened.get_future();
        }
        m_streamFiles.emplace(stream, std::move(file));
        return stream;
    } catch (const std::exception& e) {
        g_logger.error("Failed to load sound source: '{}'", e.what());
        return nullptr;
    }
}

SoundSourcePtr SoundManager::play(const std::string& name, float fadeTime, float gain, float pitch)
{
    // Sources made without a device would never sound nor end.
    if (!isAudioEnabled())
        return nullptr;
    ensureContext();
    const std::string path = resolveSoundFile(name);
    const SoundSourcePtr source = createSoundSource(path);
    if (!source) {
        g_logger.error("Unable to play '{}'", path);
        return nullptr;
    }
    source->setName(path);
    source->setRelative(true);
    source->setGain(gain);
    source->setPitch(pitch);
    if (fadeTime > 0)
        source->setFading(SoundSource::FadeIn, fadeTime);
    source->play();
    m_sources.push_back(source);
    return source;
}

void SoundManager::setAudioEnabled(bool enabled)
{
    if (m_audioEnabled == enabled)
        return;
    m_audioEnabled = enabled;
    if (enabled) {
        m_itemAmbients.requestRebuild();
        return;
    }
    ensureContext();
    for (const auto& source : m_sources)
        source->stop();
    forgetPlayback();
}

void SoundManager::forgetPlayback()
{
    m_itemAmbients.clear();
    m_protocolSounds.clear();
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
    waitForStreamFiles();
    m_sources.clear();
    m_buffers.clear();
    closeDevice();

    m_device = openDeviceOrDefault();
    if (!m_device) {
        g_logger.error("Unable to open fallback audio device");
        return;
    }
    if (openContext())
        refreshProtocolSoundSettings();
}

void SoundManager::setPosition(const Point& pos)
{
    ensureContext();
    alListener3f(AL_POSITION, static_cast<float>(pos.x), static_cast<float>(pos.y), 0);
}

bool SoundManager::isEaxEnabled()
{
    if (m_eaxForTesting)
        return *m_eaxForTesting;
    return alGetEnumValue("AL_EFFECT_EAXREVERB") != 0;
}

SoundEffectPtr SoundManager::createSoundEffect()
{
    ensureContext();
    return std::make_shared<SoundEffect>(m_device);
}

void SoundManager::stopAll()
{
    ensureContext();
    forgetPlayback();
    for (const auto& source : m_sources)
        source->stop();
    for (const auto& [id, channel] : m_channels)
        channel->reset();
}

void SoundManager::stopAllExcept(int channelId)
{
    ensureContext();
    forgetPlayback();
    for (const auto& [id, channel] : m_channels)
        if (id != channelId)
            channel->reset();
    for (const auto& source : m_sources)
        if (source->getChannel() != channelId)
            source->stop();
}

bool SoundManager::loadClientFiles(const std::string& directory)
{
    const bool loaded = m_catalogue.loadClientFiles(directory);
    // New tables: the item ambients are rebuilt at the next poll.
    if (m_catalogue.takeReloaded()) {
        m_itemAmbients.clear();
        m_itemAmbients.requestRebuild();
        const uint32_t reach = m_catalogue.getMaxObjectStreamDistance();
        if (reach > ItemAmbientCounter::MaxRange)
            g_logger.warning("item ambient distance {} of '{}' is cut to {} tiles", reach, directory, ItemAmbientCounter::MaxRange);
    }
    return loaded;
}

SoundChannelPtr SoundManager::getChannel(int channelId)
{
    ensureContext();
    auto& channel = m_channels[channelId];
    if (!channel)
        channel = std::make_shared<SoundChannel>(channelId);
    return channel;
}

SoundChannelPtr SoundManager::findChannel(int channelId) const
{
    const auto it = m_channels.find(channelId);
    return it == m_channels.end() ? nullptr : it->second;
}

SoundSourcePtr SoundManager::playOnChannel(int channelId, const std::string& path, float fadeTime, float gain, float pitch)
{
    const SoundChannelPtr channel = getChannel(channelId);
    if (!channel->isEnabled())
        return nullptr;
    const float g = gain == 0 ? 1.0f : gain;
    const float p = pitch == 0 ? 1.0f : pitch;
    const SoundSourcePtr source = play(path, fadeTime, g * channel->getGain(), p * channel->getPitch());
    if (source) {
        source->setChannel(channelId);
        source->setPosition(channel->getPosition());
    }
    return source;
}

void SoundManager::stopChannelSources(int channelId, const SoundSourcePtr& except)
{
    ensureContext();
    for (const auto& source : m_sources)
        if (source->getChannel() == channelId && source != except)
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

std::string SoundManager::getAudioFileNameById(int id) const
{
    return m_catalogue.getAudioFileName(static_cast<uint32_t>(id));
}

std::vector<unsigned> SoundManager::getRandomSoundIds(unsigned id) const
{
    const NumericSoundEffectEntry* effect = m_catalogue.getNumericSoundEffect(id);
    if (!effect)
        return {};
    if (!effect->randomSoundIds.empty())
        return { effect->randomSoundIds.begin(), effect->randomSoundIds.end() };
    if (effect->simpleSoundId != 0)
        return { effect->simpleSoundId };
    return {};
}

ClientSoundType SoundManager::getSoundEffectType(unsigned id) const
{
    const NumericSoundEffectEntry* effect = m_catalogue.getNumericSoundEffect(id);
    return effect ? effect->type : NUMERIC_SOUND_TYPE_UNKNOWN;
}

void SoundManager::playProtocolMainSound(uint8_t soundSource, uint16_t soundEffectId, const Position& position)
{
    m_protocolSounds.play(soundSource, soundEffectId, position, false);
}

void SoundManager::playProtocolSecondarySound(uint8_t /*ignored*/, uint8_t soundSource, uint16_t soundEffectId, const Position& position)
{
    m_protocolSounds.play(soundSource, soundEffectId, position, true);
}

void SoundManager::playUISound(int soundId)
{
    if (soundId <= 0)
        return;
    std::string name = getAudioFileNameById(soundId);
    if (name.empty()) {
        const std::vector<unsigned> ids = getRandomSoundIds(static_cast<unsigned>(soundId));
        if (!ids.empty())
            name = getAudioFileNameById(static_cast<int>(ids.front()));
    }
    if (!name.empty())
        playOnChannel(UIChannel, getSoundFilePath(name), 0, 1.0f, 1.0f);
}

SoundDebugSnapshot SoundManager::getDebugSnapshot()
{
    return buildSoundDebugSnapshot(*this);
}
