#include "game/protocol/core/protocolgame.h"

#include "game/session/game.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"

#include <vector>

namespace {

constexpr uint8_t StoreState = 1;

// A store entry carries four more bytes the window does not show.
uint8_t readState(const InputMessagePtr& message)
{
    const uint8_t state = message->getU8();
    if (state == StoreState)
        message->getU32();
    return state;
}

std::vector<OutfitEntry> readOutfits(const InputMessagePtr& message, bool withState)
{
    std::vector<OutfitEntry> outfits;
    if (!g_game.getFeature(Kvc::GameNewOutfitProtocol)) {
        const bool wide = g_game.getFeature(Kvc::GameLooktypeU16);
        const int first = wide ? message->getU16() : message->getU8();
        const int last = wide ? message->getU16() : message->getU8();
        // An int counter, so that a range ending at 65535 ends.
        for (int lookType = first; lookType <= last; ++lookType)
            outfits.emplace_back(static_cast<uint16_t>(lookType), std::string(), uint8_t{ 0 }, uint8_t{ 0 });
        return outfits;
    }
    const uint16_t count = withState ? message->getU16() : message->getU8();
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t lookType = message->getU16();
        std::string name = message->getString();
        const uint8_t addons = message->getU8();
        const uint8_t state = withState ? readState(message) : uint8_t{ 0 };
        outfits.emplace_back(lookType, std::move(name), addons, state);
    }
    return outfits;
}

std::vector<MountEntry> readMounts(const InputMessagePtr& message, bool withState)
{
    std::vector<MountEntry> mounts;
    const uint16_t count = withState ? message->getU16() : message->getU8();
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t lookType = message->getU16();
        std::string name = message->getString();
        const uint8_t state = withState ? readState(message) : uint8_t{ 0 };
        mounts.emplace_back(lookType, std::move(name), state);
    }
    return mounts;
}

std::vector<NamedLook> readFamiliars(const InputMessagePtr& message)
{
    std::vector<NamedLook> familiars;
    const uint16_t count = message->getU16();
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t lookType = message->getU16();
        std::string name = message->getString();
        readState(message);
        familiars.emplace_back(lookType, std::move(name));
    }
    return familiars;
}

std::vector<NamedLook> readNamedLooks(const InputMessagePtr& message)
{
    std::vector<NamedLook> looks;
    const uint8_t count = message->getU8();
    for (uint8_t i = 0; i < count; ++i) {
        const uint16_t id = message->getU16();
        looks.emplace_back(id, message->getString());
    }
    return looks;
}

} // namespace

void ProtocolGame::parseChooseOutfit(const InputMessagePtr& message)
{
    const bool from1281 = g_game.getClientVersion() >= 1281;
    const Outfit current = getOutfit(message);
    if (from1281) {
        // The reader skips the mount colours only for a mount.
        if (current.getMount() == 0)
            skip(message, 4);
        skip(message, 2);
    }

    OutfitChoices choices;
    choices.outfits = readOutfits(message, from1281);
    if (g_game.getFeature(Kvc::GamePlayerMounts))
        choices.mounts = readMounts(message, from1281);
    if (g_game.getFeature(Kvc::GamePlayerFamiliars))
        choices.familiars = readFamiliars(message);
    if (from1281)
        skip(message, 3);
    if (g_game.getFeature(Kvc::GameWingsAurasEffectsShader)) {
        choices.wings = readNamedLooks(message);
        choices.auras = readNamedLooks(message);
        choices.effects = readNamedLooks(message);
        choices.shaders = readNamedLooks(message);
    }
    g_game.processOpenOutfitWindow(current, choices);
}
