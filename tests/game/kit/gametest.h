#pragma once

#include "game/kit/fixturetypes.h"
#include "game/kit/thingstest.h"

#include "game/gameconfig.h"
#include "net/gamefeature.h"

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
};

} // namespace qentest
