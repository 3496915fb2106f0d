#pragma once

#include "game/session/gamesoundhooks.h"

#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace qentest {

// Records what the model asks of the sound manager, one line a call
// ("onPositionChange 101,100,7 100,100,7"); installs itself for its lifetime.
class FakeSoundHooks : public GameSoundHooks
{
public:
    FakeSoundHooks() { setGameSoundHooks(this); }
    ~FakeSoundHooks() override { setGameSoundHooks(nullptr); }
    FakeSoundHooks(const FakeSoundHooks&) = delete;
    FakeSoundHooks& operator=(const FakeSoundHooks&) = delete;

    void onPositionChange(const Position& newPosition, const Position& oldPosition) override
    {
        m_calls.push_back(fmt::format("onPositionChange {} {}", newPosition, oldPosition));
    }
    void addItemAmbientPosition(const Position& position) override { m_calls.push_back(fmt::format("addItemAmbientPosition {}", position)); }
    void requestItemAmbientReevaluation() override { m_calls.emplace_back("requestItemAmbientReevaluation"); }
    void clearItemAmbients() override { m_calls.emplace_back("clearItemAmbients"); }
    void resetAtGameEnd(int keptChannelId) override { m_calls.push_back(fmt::format("resetAtGameEnd {}", keptChannelId)); }
    void playMainSoundEffect(uint8_t source, uint16_t effectId, const Position& position) override
    {
        m_calls.push_back(fmt::format("playMainSoundEffect {} {} {}", source, effectId, position));
    }
    void playSecondarySoundEffect(uint8_t source, uint16_t effectId, const Position& position) override
    {
        m_calls.push_back(fmt::format("playSecondarySoundEffect {} {} {}", source, effectId, position));
    }
    bool isDebugMode() const override { return debugMode; }
    std::string getAudioDevice() const override { return audioDevice; }

    const std::vector<std::string>& calls() const { return m_calls; }
    std::vector<std::string> takeCalls() { return std::exchange(m_calls, {}); }

    bool debugMode{ false };
    std::string audioDevice;

private:
    std::vector<std::string> m_calls;
};

} // namespace qentest
