#include "game/protocol/core/protocolgame.h"
#include "game/protocol/world/eightbitcolor.h"

#include "app/core/logger.h"
#include "app/stdext/exception.h"
#include "app/stdext/format.h"
#include "game/objects/animatedtext.h"
#include "game/session/game.h"
#include "game/creatures/localplayer.h"
#include "game/map/core/map.h"
#include "game/records/messagemode.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"
#include "script/luaglobalfield.h"

#include <string>
#include <vector>

namespace {

using Kvc::MessageMode;

// Screenshot types above this one are numbered client events.
constexpr uint8_t LastScreenshotType = 8;

MessageMode translatedMode(uint8_t serverMode)
{
    const int mode = translateMessageModeFromServer(serverMode);
    return mode < 0 ? MessageMode::Invalid : static_cast<MessageMode>(mode);
}

enum class TalkPlace
{
    Position,
    Channel,
    Nowhere,
    Report,
    Unknown
};

TalkPlace talkPlaceOf(MessageMode mode)
{
    switch (mode) {
        case MessageMode::Say:
        case MessageMode::Whisper:
        case MessageMode::Yell:
        case MessageMode::Spell:
        case MessageMode::NpcTo:
        case MessageMode::BarkLow:
        case MessageMode::BarkLoud:
        case MessageMode::MonsterYell:
        case MessageMode::MonsterSay:
        case MessageMode::NpcFromStartBlock:
        case MessageMode::Potion:
            return TalkPlace::Position;
        case MessageMode::ChannelManagement:
        case MessageMode::Channel:
        case MessageMode::ChannelHighlight:
        case MessageMode::GamemasterChannel:
            return TalkPlace::Channel;
        case MessageMode::PrivateFrom:
        case MessageMode::PrivateTo:
        case MessageMode::NpcFrom:
        case MessageMode::GamemasterBroadcast:
        case MessageMode::GamemasterPrivateFrom:
        case MessageMode::RVRAnswer:
        case MessageMode::RVRContinue:
            return TalkPlace::Nowhere;
        case MessageMode::RVRChannel:
            return TalkPlace::Report;
        default:
            return TalkPlace::Unknown;
    }
}

// 1 to 215 index a 6 x 6 x 6 cube; every other byte is invisible.
struct FloatingNumber
{
    uint64_t value{ 0 };
    uint8_t color{ 0 };
};

FloatingNumber readNumber(const InputMessagePtr& message, bool wide)
{
    FloatingNumber number;
    number.value = wide ? message->getU64() : message->getU32();
    number.color = message->getU8();
    return number;
}

void showNumber(const FloatingNumber& number, const Position& position)
{
    const AnimatedTextPtr text = AnimatedText::create();
    text->setText(std::to_string(number.value));
    text->setColor(eightBitColor(number.color));
    g_map.addAnimatedText(text, position);
}

} // namespace

void ProtocolGame::parseTalk(const InputMessagePtr& message)
{
    const uint32_t statementId = g_game.getFeature(Kvc::GameMessageStatements) ? message->getU32() : 0;
    const std::string name = g_game.formatCreatureName(message->getString());
    if (statementId != 0 && g_game.getClientVersion() > 1280)
        message->getU8();
    const uint16_t level = g_game.getFeature(Kvc::GameMessageLevel) ? message->getU16() : 0;
    const uint8_t rawMode = message->getU8();
    const MessageMode mode = translatedMode(rawMode);

    Position position;
    uint16_t channelId = 0;
    switch (talkPlaceOf(mode)) {
        case TalkPlace::Position:
            position = getPosition(message);
            break;
        case TalkPlace::Channel:
            channelId = message->getU16();
            break;
        case TalkPlace::Nowhere:
            break;
        case TalkPlace::Report:
            message->getU32();
            break;
        case TalkPlace::Unknown:
            throw stdext::exception(stdext::format("ProtocolGame::parseTalk: unknown message mode {}", rawMode));
    }
    const std::string text = message->getString();
    g_game.processTalk(name, level, mode, text, channelId, position);
}

void ProtocolGame::parseTextMessage(const InputMessagePtr& message)
{
    const uint8_t rawMode = message->getU8();
    const MessageMode mode = translatedMode(rawMode);
    g_logger.debug(stdext::format("[ProtocolGame::parseTextMessage] code: {}, mode: {}", rawMode, static_cast<int>(mode)));

    Position position;
    std::vector<FloatingNumber> numbers;
    switch (mode) {
        case MessageMode::ChannelManagement:
        case MessageMode::Guild:
        case MessageMode::PartyManagement:
        case MessageMode::Party:
            message->getU16();
            break;
        case MessageMode::DamageDealed:
        case MessageMode::DamageReceived:
        case MessageMode::DamageOthers: {
            position = getPosition(message);
            const FloatingNumber first = readNumber(message, false);
            const FloatingNumber second = readNumber(message, false);
            for (const FloatingNumber& number : { first, second }) {
                if (number.value != 0)
                    numbers.push_back(number);
            }
            break;
        }
        case MessageMode::Heal:
        case MessageMode::HealOthers:
        case MessageMode::Mana:
            position = getPosition(message);
            numbers.push_back(readNumber(message, false));
            break;
        case MessageMode::Exp:
        case MessageMode::ExpOthers:
            position = getPosition(message);
            numbers.push_back(readNumber(message, g_game.getClientVersion() > 1331));
            break;
        case MessageMode::Invalid:
            throw stdext::exception(stdext::format("ProtocolGame::parseTextMessage: unknown message mode {}", rawMode));
        default:
            break;
    }
    const std::string text = message->getString();
    for (const FloatingNumber& number : numbers)
        showNumber(number, position);
    g_game.processTextMessage(mode, text);
}

void ProtocolGame::parseServerError(const InputMessagePtr& message)
{
    const uint8_t code = message->getU8();
    const std::string text = message->getString();
    g_lua.callGlobalField("g_game", "onServerError", code, text);
}

void ProtocolGame::parseClientEvent(const InputMessagePtr& message)
{
    if (g_game.getClientVersion() > 1520) {
        parseNumberedClientEvent(message);
        return;
    }
    const uint8_t type = message->getU8();
    if (m_localPlayer)
        m_localPlayer->takeScreenshot(type);
}

void ProtocolGame::parseNumberedClientEvent(const InputMessagePtr& message)
{
    const uint8_t type = message->getU8();
    const auto raise = [type](const auto&... values) { g_lua.callGlobalField("g_game", "onClientEvent", type, values...); };
    switch (type) {
        case 1: {
            const uint8_t screenshot = message->getU8();
            if (screenshot > LastScreenshotType)
                raise(screenshot);
            else if (m_localPlayer)
                m_localPlayer->takeScreenshot(screenshot);
            break;
        }
        case 2:
        case 3:
            raise(message->getString());
            break;
        case 4:
        case 11:
        case 12:
            raise(message->getU16());
            break;
        case 5: {
            const uint8_t first = message->getU8();
            raise(first, message->getU16());
            break;
        }
        case 6:
        case 7: {
            const uint16_t first = message->getU16();
            raise(first, message->getU8());
            break;
        }
        case 8: {
            const std::string first = message->getString();
            raise(first, message->getU8());
            break;
        }
        case 9: {
            const uint16_t first = message->getU16();
            const std::string second = message->getString();
            raise(first, second, message->getU8());
            break;
        }
        case 10: {
            const uint16_t first = message->getU16();
            raise(first, message->getString());
            break;
        }
        case 13:
            raise(message->getU32());
            break;
        default:
            g_logger.warning(stdext::format("[ProtocolGame::parseClientEvent] Unknown event type {}", type));
            // The body of an unknown event is no opcode.
            skipRest(message);
            break;
    }
}
