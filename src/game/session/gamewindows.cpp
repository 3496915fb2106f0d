#include "game/session/game.h"

#include "game/objects/attachedeffect.h"
#include "game/creatures/creature.h"
#include "game/objects/item.h"
#include "game/creatures/localplayer.h"
#include "game/base/outfit.h"
#include "net/gamefeature.h"
#include "script/luaglobalfield.h"

namespace {

template<typename... T>
void raise(std::string_view hook, const T&... values)
{
    g_lua.callGlobalField("g_game", hook, values...);
}

// A creature for the window to show, facing the viewer.
CreaturePtr displayCreature(const Outfit& outfit)
{
    const CreaturePtr creature = Creature::create();
    creature->setDirection(Kvc::South);
    creature->setOutfit(outfit);
    return creature;
}

} // namespace

void Game::processOpenNpcTrade(const std::vector<NpcTradeEntry>& items) { raise("onOpenNpcTrade", items); }

void Game::processOwnTrade(const std::string& traderName, const std::vector<ItemPtr>& items)
{
    raise("onOwnTrade", traderName, items);
}

void Game::processCounterTrade(const std::string& traderName, const std::vector<ItemPtr>& items)
{
    raise("onCounterTrade", traderName, items);
}

void Game::processModalDialog(uint32_t id, const std::string& title, const std::string& message,
                              const std::vector<ModalDialogOption>& buttons, uint8_t enterButton, uint8_t escapeButton,
                              const std::vector<ModalDialogOption>& choices, bool priority)
{
    raise("onModalDialog", id, title, message, buttons, enterButton, escapeButton, choices, priority);
}

void Game::processOpenOutfitWindow(const Outfit& current, const OutfitChoices& choices)
{
    const CreaturePtr outfitCreature = displayCreature(current);
    // The preview wears what the player wears around it, each effect its own copy.
    if (m_localPlayer) {
        for (const AttachedEffectPtr& effect : m_localPlayer->getAttachedEffects())
            outfitCreature->attachEffect(effect->clone());
    }
    CreaturePtr mountCreature;
    if (getFeature(Kvc::GamePlayerMounts)) {
        Outfit mount;
        mount.setId(current.getMount());
        mountCreature = displayCreature(mount);
    }
    raise("onOpenOutfitWindow", outfitCreature, choices.outfits, mountCreature, choices.mounts, choices.familiars,
          choices.wings, choices.auras, choices.effects, choices.shaders);
}
