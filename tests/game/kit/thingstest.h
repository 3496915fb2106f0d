#pragma once

#include "app/core/graphicalapplication.h"
#include "game/things/sprites/spriteappearances.h"
#include "game/things/sprites/spritemanager.h"
#include "game/things/types/thingtype.h"
#include "game/things/types/thingtypemanager.h"
#include "net/gamehook.h"
#include "resources/filestream.h"
#include "resources/resourcemanager.h"
#include "resources/resources_support.h"
#include "script/luainterface.h"
#include "script/scriptthread.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace qentest {

// A fresh file system over a temporary folder, a fresh script state, the
// game's version and features cleared, and an initialised registry.
class ThingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_resources.init(nullptr);
        ASSERT_TRUE(g_resources.addSearchPath(m_data.str(), true));
        g_lua.init();
        g_gameHook = GameHook();
        g_things.init();
    }
    void TearDown() override
    {
        g_sprites.unload();
        g_spriteAppearances.unload();
        g_app.setLoadingAsyncTexture(false);
        g_things.clear();
        g_gameHook = GameHook();
        g_scriptThread.clear();
        g_lua.terminate();
        g_resources.terminate();
    }

    void setVersion(uint16_t version, std::initializer_list<int> features = {})
    {
        g_gameHook.setClientVersion(version);
        for (int feature : features)
            g_gameHook.setFeature(feature, true);
    }

    // Field by field, as a test of one reader against another sees them.
    static void expectSameType(const ThingType& a, const ThingType& b)
    {
        EXPECT_EQ(a.isNull(), b.isNull());
        EXPECT_EQ(a.getId(), b.getId());
        EXPECT_EQ(a.getCategory(), b.getCategory());
        EXPECT_EQ(a.getFlags(), b.getFlags());
        EXPECT_EQ(a.getSize(), b.getSize());
        EXPECT_EQ(a.getRealSize(), b.getRealSize());
        EXPECT_EQ(a.getLayers(), b.getLayers());
        EXPECT_EQ(a.getNumPatternX(), b.getNumPatternX());
        EXPECT_EQ(a.getNumPatternY(), b.getNumPatternY());
        EXPECT_EQ(a.getNumPatternZ(), b.getNumPatternZ());
        EXPECT_EQ(a.getAnimationPhases(), b.getAnimationPhases());
        EXPECT_EQ(a.getTextures().size(), b.getTextures().size());
        EXPECT_EQ(a.getDisplacement(), b.getDisplacement());
        EXPECT_EQ(a.getLight().intensity, b.getLight().intensity);
        EXPECT_EQ(a.getLight().color, b.getLight().color);
        EXPECT_EQ(a.getGroundSpeed(), b.getGroundSpeed());
        EXPECT_EQ(a.getMaxTextLength(), b.getMaxTextLength());
        EXPECT_EQ(a.getElevation(), b.getElevation());
        EXPECT_EQ(a.getMinimapColor(), b.getMinimapColor());
        EXPECT_EQ(a.getClothSlot(), b.getClothSlot());
        EXPECT_EQ(a.getDefaultAction(), b.getDefaultAction());
        EXPECT_EQ(a.getLensHelp(), b.getLensHelp());
        EXPECT_EQ(a.getMarketData(), b.getMarketData());
        EXPECT_EQ(a.getAnimator() != nullptr, b.getAnimator() != nullptr);
        EXPECT_EQ(a.getIdleAnimator() != nullptr, b.getIdleAnimator() != nullptr);
        EXPECT_EQ(std::vector<uint32_t>(a.getSpriteIds().begin(), a.getSpriteIds().end()), b.getSprites());
    }

    // The bytes as a file of the virtual file system ("/<name>").
    void writeFile(const std::string& name, const std::string& bytes) { writeDiskFile(m_data.path() / name, bytes); }

    FileStreamPtr streamOf(const std::string& bytes)
    {
        const std::string name = "record" + std::to_string(m_streams++) + ".bin";
        writeFile(name, bytes);
        FileStreamPtr stream = g_resources.openFile("/" + name);
        stream->cache();
        return stream;
    }

    TempDir m_data;
    int m_streams{ 0 };
};

}
