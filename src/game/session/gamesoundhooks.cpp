#include "game/session/gamesoundhooks.h"

#include "game/session/installedservice.h"

namespace {

InstalledService<GameSoundHooks> g_soundHooks;

} // namespace

void setGameSoundHooks(GameSoundHooks* hooks)
{
    g_soundHooks.install(hooks);
}

GameSoundHooks& gameSoundHooks()
{
    return g_soundHooks.get();
}
