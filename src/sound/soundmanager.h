#pragma once

#include "app/util/point.h"
#include "sound/declarations.h"

#include <AL/alc.h>

#include <boost/unordered/unordered_flat_map.hpp>

#include <cstdint>
#include <string>
#include <vector>

// The hub of the sound system: the output device and context, the audio
// switch, the live sources and the buffer cache.
class SoundManager
{
public:
    void init();
    void terminate();
    void poll();

    // Audio counts as on when device, context and switch are all set.
    bool isAudioEnabled() const { return m_device && m_context && m_audioEnabled; }
    void enableAudio() { setAudioEnabled(true); }
    void disableAudio() { setAudioEnabled(false); }
    void setAudioEnabled(bool enabled);

    std::vector<std::string> getAudioDevices();
    std::string getAudioDevice() const { return m_deviceName; }
    bool setAudioDevice(const std::string& name);
    void reopenDevice(const std::string& name);

    void setPosition(const Point& pos);
    bool isEaxEnabled();
    SoundEffectPtr createSoundEffect();

    void stopAll();
    void stopAllExcept(int channelId);

    void toggleDebugMode() { m_debugMode = !m_debugMode; }
    bool isDebugMode() const { return m_debugMode; }

    // Folds the player's sound options into the protocol sound switches.
    void refreshProtocolSoundSettings() {}

    std::string resolveSoundFile(const std::string& name) const;
    std::string getSoundFilePath(const std::string& fileName);

    // Makes this manager's context current, where it has one: other code may
    // have changed it between two calls.
    void ensureContext() const;

    ALCdevice* getDevice() const { return m_device; }
    ALCcontext* getContext() const { return m_context; }
    const std::vector<SoundSourcePtr>& getSources() const { return m_sources; }
    bool isRebuildPending() const { return m_rebuildPending; }

private:
    // Opens a context on the open device and makes it current; a failed
    // creation closes the device again.
    bool openContext();
    void closeDevice();
    void updateSoundFolder();

    ALCdevice* m_device{ nullptr };
    ALCcontext* m_context{ nullptr };
    std::string m_deviceName;
    bool m_audioEnabled{ true };
    bool m_debugMode{ false };
    bool m_rebuildPending{ false };

    std::vector<SoundSourcePtr> m_sources;
    boost::unordered_flat_map<std::string, SoundBufferPtr> m_buffers;

    int64_t m_lastPoll{ 0 };

    std::string m_soundFolder;
    int32_t m_soundFolderVersion{ -1 };
};

extern SoundManager g_sounds;
