#include "game/gamesoundhooks.h"

#include <atomic>

namespace {

GameSoundHooks g_noSoundHooks;
std::atomic<GameSoundHooks*> g_installedSoundHooks{ &g_noSoundHooks };

} // namespace

void setGameSoundHooks(GameSoundHooks* hooks)
{
    g_installedSoundHooks.store(hooks ? hooks : &g_noSoundHooks, std::memory_order_release);
}

GameSoundHooks& gameSoundHooks()
{
    return *g_installedSoundHooks.load(std::memory_order_acquire);
}
