#include "game/protocol/core/protocolgame.h"

#include "app/stdext/exception.h"
#include "app/stdext/format.h"
#include "game/session/game.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"

void ProtocolGame::parseAutomapFlag(const InputMessagePtr& message)
{
    if (g_game.getClientVersion() >= 1200) {
        const uint8_t subtype = message->getU8();
        if (subtype != 0)
            throw stdext::exception(stdext::format("ProtocolGame::parseAutomapFlag: unhandled cyclopedia map data subtype {}", subtype));
    }
    const Position position = getPosition(message);
    const uint8_t icon = message->getU8();
    const std::string description = message->getString();
    bool remove = false;
    if (g_game.getFeature(Kvc::GameMinimapRemove))
        remove = message->getU8() != 0;
    if (remove)
        g_game.processRemoveAutomapFlag(position, icon, description);
    else
        g_game.processAddAutomapFlag(position, icon, description);
}
