#include "net/gamehook.h"

GameHook g_gameHook;

void GameHook::setFeature(int feature, bool enabled)
{
    if (feature < 0 || feature >= FeatureCount)
        return;
    m_features.set(static_cast<size_t>(feature), enabled);
}
