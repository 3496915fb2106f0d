#include "game/session/gameprotocol.h"

namespace {

GameProtocolFactory g_gameProtocolFactory;

} // namespace

void setGameProtocolFactory(GameProtocolFactory factory)
{
    g_gameProtocolFactory = std::move(factory);
}

GameProtocolPtr createGameProtocol()
{
    return g_gameProtocolFactory ? g_gameProtocolFactory() : nullptr;
}
