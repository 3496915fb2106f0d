#include "game/protocol/core/protocolgame.h"

#include "app/core/logger.h"
#include "game/objects/animatedtext.h"
#include "game/objects/effect.h"
#include "game/session/game.h"
#include "game/session/gamesoundhooks.h"
#include "game/map/core/map.h"
#include "game/map/core/tile.h"
#include "game/objects/missile.h"
#include "game/protocol/world/eightbitcolor.h"
#include "game/things/types/thingtypemanager.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"
#include "script/luaglobalfield.h"

#include <algorithm>
#include <array>

namespace {

namespace entry {
constexpr uint8_t End = 0;
constexpr uint8_t SkipOne = 1;
constexpr uint8_t SkipOneToo = 2;
constexpr uint8_t Effect = 3;
constexpr uint8_t MissileOut = 4;
constexpr uint8_t MissileIn = 5;
constexpr uint8_t MainSound = 6;
constexpr uint8_t SecondarySound = 7;
}

// Login, framing and encryption stay as the client chose them: switching
// them mid-session would break the connection.
constexpr std::array<uint8_t, 11> ClientOwnedFeatures = {
    Kvc::GameProtocolChecksum,      Kvc::GameAccountNames, Kvc::GameChallengeOnLogin, Kvc::GameMessageSizeCheck,
    Kvc::GamePreviewState,          Kvc::GameLoginPacketEncryption, Kvc::GameClientVersion, Kvc::GameContentRevision,
    Kvc::GameAuthenticator,         Kvc::GameSessionKey, Kvc::GameSequencedPackets,
};

bool isValidId(uint16_t id, ThingCategory category)
{
    return id != 0 && id < g_things.getThingTypes(category).size();
}

uint16_t readEffectId(const InputMessagePtr& message)
{
    return g_game.getFeature(Kvc::GameEffectU16) ? message->getU16() : message->getU8();
}

uint8_t readSource(const InputMessagePtr& message)
{
    return g_game.getFeature(Kvc::GameEffectSource) ? message->getU8() : 0;
}

void placeEffect(uint16_t id, uint8_t source, const Position& position)
{
    if (!isValidId(id, ThingCategoryEffect)) {
        g_logger.error("invalid effect id {}", id);
        return;
    }
    const EffectPtr effect = Effect::create();
    effect->setId(id);
    effect->setSource(source);
    g_map.addThing(effect, position, -1);
}

void placeMissile(uint16_t id, uint8_t source, const Position& from, const Position& to)
{
    if (!isValidId(id, ThingCategoryMissile)) {
        g_logger.error("invalid missile id {}", id);
        return;
    }
    const MissilePtr missile = Missile::create();
    missile->setId(id);
    missile->setSource(source);
    missile->setPath(from, to);
    g_map.addThing(missile, from, -1);
}

}

void ProtocolGame::parseGraphicalEffect(const InputMessagePtr& message)
{
    const Position position = getPosition(message);
    if (g_game.getProtocolVersion() >= 1203) {
        parseEffectList(message, position);
        return;
    }
    uint16_t id = g_game.getFeature(Kvc::GameMagicEffectU16) ? message->getU16() : message->getU8();
    // Old servers count effects from 0, the client's types from 1.
    if (g_game.getClientVersion() <= 750)
        ++id;
    placeEffect(id, 0, position);
}

// An invalid id drops only its own entry: the list still says where the
// next one starts.
void ProtocolGame::parseEffectList(const InputMessagePtr& message, const Position& position)
{
    for (uint8_t type = message->getU8(); type != entry::End; type = message->getU8()) {
        switch (type) {
            case entry::SkipOne:
            case entry::SkipOneToo: skip(message, 1); break;
            case entry::Effect: {
                const uint16_t id = readEffectId(message);
                placeEffect(id, readSource(message), position);
                break;
            }
            case entry::MissileOut:
            case entry::MissileIn: {
                const uint16_t id = readEffectId(message);
                const auto dx = static_cast<int8_t>(message->getU8());
                const auto dy = static_cast<int8_t>(message->getU8());
                const uint8_t source = readSource(message);
                const Position other(position.x + dx, position.y + dy, position.z);
                if (type == entry::MissileOut)
                    placeMissile(id, source, position, other);
                else
                    placeMissile(id, source, other, position);
                break;
            }
            case entry::MainSound: {
                const uint8_t source = message->getU8();
                const uint16_t id = message->getU16();
                gameSoundHooks().playMainSoundEffect(source, id, position);
                break;
            }
            case entry::SecondarySound: {
                skip(message, 1);
                const uint8_t source = message->getU8();
                const uint16_t id = message->getU16();
                gameSoundHooks().playSecondarySoundEffect(source, id, position);
                break;
            }
            default: break;
        }
    }
}

void ProtocolGame::parseMissileEffect(const InputMessagePtr& message)
{
    const Position from = getPosition(message);
    const Position to = getPosition(message);
    const uint16_t id = g_game.getFeature(Kvc::GameDistanceEffectU16) ? message->getU16() : message->getU8();
    placeMissile(id, 0, from, to);
}

void ProtocolGame::parseAnimatedTextOrRemoveEffect(const InputMessagePtr& message)
{
    if (g_game.getClientVersion() >= 1320)
        parseRemoveMagicEffect(message);
    else
        parseAnimatedText(message);
}

void ProtocolGame::parseAnimatedText(const InputMessagePtr& message)
{
    const Position position = getPosition(message);
    const uint8_t color = message->getU8();
    const std::string text = message->getString();
    const AnimatedTextPtr animated = AnimatedText::create();
    animated->setText(text);
    animated->setColor(eightBitColor(color));
    g_map.addAnimatedText(animated, position);
}

void ProtocolGame::parseRemoveMagicEffect(const InputMessagePtr& message)
{
    const Position position = getPosition(message);
    const uint16_t id = readEffectId(message);
    if (!isValidId(id, ThingCategoryEffect)) {
        g_logger.warning("[ProtocolGame::parseRemoveMagicEffect] - Invalid effectId type {}", id);
        return;
    }
    const TilePtr tile = g_map.getTile(position);
    if (!tile)
        return;
    if (const EffectPtr effect = tile->getEffect(id))
        g_map.removeThing(effect);
}

void ProtocolGame::parseMapShader(const InputMessagePtr& message)
{
    const std::string shader = message->getString();
    const std::vector<MapViewPtr>& views = g_map.getMapViews();
    if (!views.empty())
        views.front()->setShader(shader, 0, 0);
}

void ProtocolGame::parseAmbient(const InputMessagePtr& message)
{
    const uint8_t intensity = message->getU8();
    const uint8_t color = message->getU8();
    const Light light(intensity, color);
    const Light old = g_map.getWorldLight();
    g_map.setWorldLight(light);
    if (light != old)
        g_lua.callGlobalField("g_game", "onWorldLightChange", light, old);
}

void ProtocolGame::parseWorldTime(const InputMessagePtr& message)
{
    const uint8_t hour = message->getU8();
    const uint8_t minute = message->getU8();
    g_lua.callGlobalField("g_game", "onChangeWorldTime", hour, minute);
}

// An even range has one tile less on the left and top than on the right
// and bottom: the centre tile sits right of and below the middle.
void ProtocolGame::parseChangeMapAwareRange(const InputMessagePtr& message)
{
    const uint8_t width = message->getU8();
    const uint8_t height = message->getU8();
    AwareRange range;
    range.left = static_cast<uint8_t>(width / 2 - (width % 2 == 0 ? 1 : 0));
    range.top = static_cast<uint8_t>(height / 2 - (height % 2 == 0 ? 1 : 0));
    range.right = static_cast<uint8_t>(width / 2);
    range.bottom = static_cast<uint8_t>(height / 2);
    g_map.applyAwareRange(range);
    g_lua.callGlobalField("g_game", "onMapChangeAwareRange", width, height);
}

// Pairs are applied as read: a message cut short keeps the earlier ones.
void ProtocolGame::parseFeatures(const InputMessagePtr& message)
{
    const uint16_t count = message->getU16();
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t feature = message->getU8();
        const bool enabled = message->getU8() != 0;
        if (feature >= Game::FeatureCount) {
            g_logger.error("ProtocolGame::parseFeatures: invalid feature {}", feature);
            continue;
        }
        if (std::find(ClientOwnedFeatures.begin(), ClientOwnedFeatures.end(), feature) != ClientOwnedFeatures.end()) {
            g_logger.warning("ProtocolGame::parseFeatures: feature {} is not switched by the server", feature);
            continue;
        }
        g_game.setFeature(feature, enabled);
    }
}
