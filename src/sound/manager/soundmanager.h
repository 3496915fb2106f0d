#pragma once

#include "app/util/point.h"
#include "game/base/position.h"
#include "sound/declarations.h"
#include "sound/manager/itemambients.h"
#include "sound/manager/protocolsounds.h"
#include "sound/manager/soundcatalogue.h"
#include "sound/manager/sounddebugsnapshot.h"
#include "sound/manager/soundsettings.h"

#include <AL/alc.h>

#include <boost/unordered/unordered_flat_map.hpp>

#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <vector>

class SoundChannel;
class StreamSoundSource;
using SoundChannelPtr = std::shared_ptr<SoundChannel>;
using StreamSoundSourcePtr = std::shared_ptr<StreamSoundSource>;

// The hub of the sound system: the output device and context, the audio
// switch, the live sources and the buffer cache.
class SoundManager
{
public:
    // Decoded sizes up to this are kept in memory by preload; the rest stream.
    static constexpr int MaxBufferedSize = 100000;
    static constexpr int UIChannel = 10;
    // Stream buffers a poll refills ahead of need, at least; one that is
    // about to run dry is refilled whatever the count. Streams started
    // together empty a buffer each in the same poll: their refills are
    // spread over the polls before the next ones empty.
    static constexpr int StreamRefillsPerPoll = 4;
    // Whole polls a full buffer of 44.1 kHz stereo plays for: the count
    // grows with the streams so that the spread keeps up with them.
    static constexpr int PollsPerStreamBuffer = 5;

    void init();
    void terminate();
    void poll();

    // Decodes a short sound into the buffer cache; throws what opening the
    // file throws.
    void preload(std::string name);
    // A plain source over a preloaded buffer, else a stream whose file opens
    // on the worker pool; empty on failure.
    SoundSourcePtr createSoundSource(const std::string& name);
    // Empty unless audio is on. Gain and pitch are used as given: the
    // scripts' "0 means 1.0" is theirs (the script binding maps it).
    SoundSourcePtr play(const std::string& name, float fadeTime = 0, float gain = 1.0f, float pitch = 1.0f);

    // Made on first use; the same object for an id until terminate.
    SoundChannelPtr getChannel(int channelId);
    // Looked up only: empty while the channel was never asked for.
    SoundChannelPtr findChannel(int channelId) const;
    // Plays at the channel's gain and pitch, in its place; empty while the
    // channel is off. Gain and pitch 0 stand for 1.0.
    SoundSourcePtr playOnChannel(int channelId, const std::string& path, float fadeTime, float gain, float pitch);
    // Stops the live sources of the channel, all but `except`.
    void stopChannelSources(int channelId, const SoundSourcePtr& except);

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
    // Tests reach the standard reverb, which OpenAL Soft never needs: a set
    // value answers isEaxEnabled in place of the library.
    void setEaxEnabledForTesting(std::optional<bool> enabled) { m_eaxForTesting = enabled; }
    // The next poll runs whatever the clock says: benchmarks move between a
    // pinned clock and the real one.
    void resetPollTimeForTesting() { m_lastPoll = 0; }
    SoundEffectPtr createSoundEffect();

    void stopAll();
    void stopAllExcept(int channelId);

    void toggleDebugMode() { m_debugMode = !m_debugMode; }
    bool isDebugMode() const { return m_debugMode; }

    // Reads the player's sound options again.
    void refreshProtocolSoundSettings() { m_settings.refresh(); }
    const SoundSettings& getSettings() const { return m_settings; }

    // Reads the catalogue of a sound directory (ending in "/").
    bool loadClientFiles(const std::string& directory);
    const SoundCatalogue& getCatalogue() const { return m_catalogue; }
    std::string getAudioFileNameById(int id) const;
    // The effect's random files, else its simple one; empty for an unknown effect.
    std::vector<unsigned> getRandomSoundIds(unsigned id) const;
    ClientSoundType getSoundEffectType(unsigned id) const;

    // The game server's sounds: the main ones on channel 3, the secondary on 12.
    void playProtocolMainSound(uint8_t soundSource, uint16_t soundEffectId, const Position& position);
    void playProtocolSecondarySound(uint8_t ignored, uint8_t soundSource, uint16_t soundEffectId, const Position& position);
    // A widget's sound on channel 10; a catalogue sound wins over an effect of the same id.
    void playUISound(int soundId);
    ProtocolSounds& getProtocolSounds() { return m_protocolSounds; }

    void addItemAmbientPosition(const Position& position) { m_itemAmbients.addPosition(position); }
    void clearItemAmbients() { m_itemAmbients.clear(); }
    void onLocalPlayerPositionChange(const Position& newPosition, const Position& oldPosition)
    {
        m_itemAmbients.onLocalPlayerPositionChange(newPosition, oldPosition);
    }
    void requestItemAmbientRebuild() { m_itemAmbients.requestRebuild(); }
    void rebuildItemAmbients() { m_itemAmbients.rebuild(); }
    const ItemAmbients& getItemAmbients() const { return m_itemAmbients; }

    SoundDebugSnapshot getDebugSnapshot();

    std::string resolveSoundFile(const std::string& name) const;
    std::string getSoundFilePath(const std::string& fileName);

    // Makes this manager's context current, where it has one: other code may
    // have changed it between two calls.
    void ensureContext() const;

    ALCdevice* getDevice() const { return m_device; }
    ALCcontext* getContext() const { return m_context; }
    // Counts the contexts opened: a new one may reuse a closed one's address.
    uint32_t getContextGeneration() const { return m_contextGeneration; }
    const std::vector<SoundSourcePtr>& getSources() const { return m_sources; }
    const boost::unordered_flat_map<std::string, SoundBufferPtr>& getBuffers() const { return m_buffers; }
    size_t getPendingStreamCount() const { return m_streamFiles.size(); }
    bool isRebuildPending() const { return m_itemAmbients.isRebuildPending(); }

private:
    // The named device, else (said in a warning, the name cleared) the default one.
    ALCdevice* openDeviceOrDefault();
    // Opens a context on the open device and makes it current; a failed
    // creation closes the device again.
    bool openContext();
    void closeDevice();
    void updateSoundFolder();
    void waitForStreamFiles();
    void pollStreamFiles();
    // What stopping everything and audio off forget besides the sources.
    void forgetPlayback();

    ALCdevice* m_device{ nullptr };
    ALCcontext* m_context{ nullptr };
    uint32_t m_contextGeneration{ 0 };
    std::string m_deviceName;
    bool m_audioEnabled{ true };
    bool m_debugMode{ false };
    std::optional<bool> m_eaxForTesting;

    std::vector<SoundSourcePtr> m_sources;
    boost::unordered_flat_map<std::string, SoundBufferPtr> m_buffers;
    boost::unordered_flat_map<StreamSoundSourcePtr, std::future<SoundFilePtr>> m_streamFiles;
    boost::unordered_flat_map<int, SoundChannelPtr> m_channels;
    SoundCatalogue m_catalogue;
    SoundSettings m_settings;
    ItemAmbients m_itemAmbients;
    ProtocolSounds m_protocolSounds;

    int64_t m_lastPoll{ 0 };
    uint8_t m_removedSinceCollect{ 0 };

    std::string m_soundFolder;
    int32_t m_soundFolderVersion{ -1 };
};

extern SoundManager g_sounds;
