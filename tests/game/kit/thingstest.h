#pragma once

#include "app/core/graphicalapplication.h"
#include "game/things/spriteappearances.h"
#include "game/things/spritemanager.h"
#include "game/things/thingtypemanager.h"
#include "net/gamehook.h"
#include "resources/filestream.h"
#include "resources/resourcemanager.h"
#include "resources/resources_support.h"
#include "script/luainterface.h"
#include "script/scriptthread.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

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
