#pragma once

#include "game/kit/fixturetypes.h"
#include "game/kit/spritewriter.h"
#include "game/kit/thingstest.h"

#include "game/base/gameconfig.h"
#include "net/gamefeature.h"

#include <optional>
#include <vector>

namespace qentest {

// A things test whose registry holds fixture types, read as a version-1100
// .dat with enhanced animations, and a fresh game configuration.
class GameTest : public ThingsTest
{
protected:
    void SetUp() override
    {
        ThingsTest::SetUp();
        g_gameConfig = GameConfig();
    }
    void TearDown() override
    {
        g_gameConfig = GameConfig();
        ThingsTest::TearDown();
    }

    void loadTypes(const FixtureTypes& types, std::initializer_list<int> features = {})
    {
        setVersion(FixtureTypes::Version, { Kvc::GameEnhancedAnimations });
        for (int feature : features)
            g_gameHook.setFeature(feature, true);
        writeFile("fixtures.dat", types.dat());
        ASSERT_TRUE(g_things.loadDat("/fixtures.dat"));
    }

    // Sprites 1 to count, each a whole 32 x 32 sprite of its own colour
    // (k, 0x40, 0x80), so every cell a type draws can be told apart.
    void loadSprites(int count)
    {
        std::vector<std::optional<std::string>> sprites;
        for (int k = 1; k <= count; ++k)
            sprites.emplace_back(SprPixels().solid(0, 1024, { static_cast<uint8_t>(k), 0x40, 0x80, 255 }).bytes());
        writeFile("fixtures.spr", sprFile(1, sprites, g_gameHook.getFeature(Kvc::GameSpritesU32)));
        ASSERT_TRUE(g_sprites.loadSpr("/fixtures"));
    }
};

} // namespace qentest
