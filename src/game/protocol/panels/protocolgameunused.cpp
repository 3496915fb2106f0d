#include "game/protocol/core/protocolgame.h"

#include "game/session/game.h"
#include "game/things/types/thingtypemanager.h"
#include "net/inputmessage.h"

// Messages the client has no use for. Each is read to its exact end, since
// the messages after it in the packet would be misread otherwise; nothing
// is kept, raised or logged.

namespace {

constexpr uint32_t U8 = 1;
constexpr uint32_t U16 = 2;
constexpr uint32_t U32 = 4;
constexpr uint32_t U64 = 8;

void skipString(const InputMessagePtr& message)
{
    message->getString();
}

// A flag byte, and the two bytes that follow it when it is set.
bool skipFlaggedPair(const InputMessagePtr& message)
{
    const bool set = message->getU8() != 0;
    if (set) {
        message->getU8();
        message->getU8();
    }
    return set;
}

bool hasTier(uint16_t itemId)
{
    return itemId != 0 && g_things.hasThingType(itemId, ThingCategoryItem)
           && g_things.getThingType(itemId, ThingCategoryItem)->getClassification() != 0;
}

} // namespace

void ProtocolGame::parsePremiumTrigger(const InputMessagePtr& message)
{
    skip(message, message->getU8() * U8);
    if (g_game.getClientVersion() <= 1096)
        message->getU8();
}

void ProtocolGame::parseItemsPrice(const InputMessagePtr& message)
{
    const bool tiers = g_game.getClientVersion() >= 1281;
    const uint16_t count = message->getU16();
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t itemId = message->getU16();
        if (!tiers) {
            message->getU32();
            continue;
        }
        if (hasTier(itemId))
            message->getU8();
        message->getU64();
    }
}

void ProtocolGame::parseBosstiaryData(const InputMessagePtr& message) { skip(message, 18 * U16); }

void ProtocolGame::parseTaskHuntingData(const InputMessagePtr& message)
{
    message->getU8();
    const uint8_t state = message->getU8();
    switch (state) {
        case 0:
            message->getU8();
            break;
        case 2:
        case 3:
            skip(message, message->getU16() * (U16 + U8));
            break;
        case 4:
            skip(message, U16 + U8 + U16 + U16 + U8);
            break;
        case 5:
            skip(message, U16 + U8 + U16 + U16);
            if (g_game.getClientVersion() >= 1285)
                message->getU8();
            break;
        default:
            break;
    }
    message->getU32();
}

void ProtocolGame::parseTaskHuntingBasics(const InputMessagePtr& message)
{
    skip(message, message->getU16() * (U16 + U8));
    skip(message, message->getU8() * (U8 + U8 + 4 * U16));
}

void ProtocolGame::parseCyclopediaHouseAuctionMessage(const InputMessagePtr& message)
{
    message->getU32();
    if (message->getU8() == 1)
        message->getU8();
    message->getU8();
}

void ProtocolGame::parseCyclopediaHousesInfo(const InputMessagePtr& message)
{
    skip(message, U32 + 7 * U8 + U32);
    skip(message, message->getU16() * U32);
}

void ProtocolGame::parseCyclopediaHouseList(const InputMessagePtr& message)
{
    const uint16_t count = message->getU16();
    for (uint16_t i = 0; i < count; ++i) {
        message->getU32();
        message->getU8();
        const uint8_t state = message->getU8();
        switch (state) {
            case 0: {
                const bool hasText = !message->getString().empty();
                const bool extra = message->getU8() != 0;
                message->getU8();
                if (hasText)
                    skip(message, U32 + U64 + (extra ? U64 : 0));
                break;
            }
            case 2:
                skipString(message);
                message->getU32();
                skipFlaggedPair(message);
                break;
            case 3: {
                skipString(message);
                message->getU32();
                const bool b = skipFlaggedPair(message);
                message->getU32();
                skipString(message);
                skip(message, U8 + U64);
                skipFlaggedPair(message);
                if (b)
                    message->getU8();
                break;
            }
            case 4:
                skipString(message);
                message->getU32();
                if (message->getU8() != 0)
                    skip(message, U8 + U8 + U32 + U8);
                else
                    message->getU32();
                break;
            default:
                break;
        }
    }
}
