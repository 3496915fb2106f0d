#include "game/protocol/core/protocolgame.h"

#include "game/session/game.h"
#include "game/objects/item.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"

#include <vector>

namespace {

// Each option is its text, then its id.
std::vector<ModalDialogOption> readOptions(const InputMessagePtr& message)
{
    const uint8_t count = message->getU8();
    std::vector<ModalDialogOption> options;
    for (uint8_t i = 0; i < count; ++i) {
        std::string text = message->getString();
        options.emplace_back(message->getU8(), std::move(text));
    }
    return options;
}

} // namespace

void ProtocolGame::parseEditText(const InputMessagePtr& message)
{
    const uint16_t version = g_game.getClientVersion();
    const uint32_t windowId = message->getU32();
    uint16_t itemId = 0;
    if (version >= 1010 || g_game.getFeature(Kvc::GameItemShader))
        itemId = getItem(message)->getId();
    else
        itemId = message->getU16();
    const uint16_t maxLength = message->getU16();
    const std::string text = message->getString();
    const std::string writer = message->getString();
    if (version >= 1281)
        skip(message, 1);
    const std::string date = g_game.getFeature(Kvc::GameWritableDate) ? message->getString() : std::string();
    g_game.processEditText(windowId, itemId, maxLength, text, writer, date);
}

void ProtocolGame::parseEditList(const InputMessagePtr& message)
{
    const uint8_t doorId = message->getU8();
    const uint32_t windowId = message->getU32();
    const std::string text = message->getString();
    g_game.processEditList(windowId, doorId, text);
}

void ProtocolGame::parseModalDialog(const InputMessagePtr& message)
{
    const uint32_t windowId = message->getU32();
    const std::string title = message->getString();
    const std::string text = message->getString();
    const std::vector<ModalDialogOption> buttons = readOptions(message);
    const std::vector<ModalDialogOption> choices = readOptions(message);
    uint8_t enterButton = message->getU8();
    uint8_t escapeButton = message->getU8();
    if (g_game.getClientVersion() >= 971)
        std::swap(enterButton, escapeButton);
    const bool priority = message->getU8() != 0;
    g_game.processModalDialog(windowId, title, text, buttons, enterButton, escapeButton, choices, priority);
}
