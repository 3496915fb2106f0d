#include "game/kit/modeldigest.h"
#include "game/kit/protocolgametest.h"
#include "game/kit/worldtypes.h"

#include "game/map/core/map.h"
#include "game/things/types/thingtypemanager.h"
#include "net/connection.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "net/packetrecordfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qentest {
namespace {

// What a play left: the model (tiles, things, creatures, containers, VIPs
// and the player), the hooks raised and the lines logged.
struct PlayOutcome
{
    std::string model;
    std::string hooks;
    std::vector<std::string> lines;
    uint32_t messages{ 0 };
};

// The 772 plays recorded against the loopback server
// (scripts/record-protocol-plays.sh), replayed over the world's thing types
// and the real map.
class RecordedPlaysTest : public ProtocolGameTest
{
protected:
    void SetUp() override
    {
        ProtocolGameTest::SetUp();
        g_things.init();
        ASSERT_TRUE(g_resources.addSearchPath(m_types.str(), true));
        ASSERT_TRUE(loadWorldTypes(m_types.path()));
        g_map.init();
        // The end of the play ends the game, which empties the map: its
        // state is taken as the game ends.
        g_lua.bindGlobalFunction("notePlayEnd", [this](LuaInterface*) {
            m_endModel = modelDigest();
            return 0;
        });
        ASSERT_EQ(m_script.run(R"(
            g_game.onGameEnd = function() record('onGameEnd') notePlayEnd() end
            local plainShow = show
            function show(value)
                if type(value) == 'userdata' then return value:getName() end
                return plainShow(value)
            end
        )"),
                  "");
        listenAll({ "onGameStart", "onTalk", "onTextMessage", "onPing", "onPingBack", "onMapKnown",
                    "onMapDescription", "onWalk", "onCancelWalk", "onTeleport" });
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove(packetrecordfile::path(RecordName), ignored);
        // The folder goes too when nothing else is in it.
        std::filesystem::remove(std::string(packetrecordfile::Folder), ignored);
        g_map.shutdown();
        ProtocolGameTest::TearDown();
        g_things.clear();
    }

    // Plays the record at 772 until every message it received has been read.
    PlayOutcome play(const std::filesystem::path& record)
    {
        std::filesystem::create_directories(std::string(packetrecordfile::Folder));
        std::filesystem::copy_file(record, packetrecordfile::path(RecordName), std::filesystem::copy_options::overwrite_existing);
        std::ifstream file(record);
        uint32_t received = 0;
        for (std::string line; std::getline(file, line);)
            received += line.rfind("< ", 0) == 0 ? 1 : 0;

        useShape(ProtocolShape::client772());
        m_endModel.clear();
        g_game.playRecord(RecordName);
        const std::shared_ptr<CapturingProtocolGame> protocol = m_game;
        for (int step = 0; step < 1000 && m_endModel.empty(); ++step) {
            m_clock.advance(100);
            Connection::poll();
        }
        PlayOutcome outcome{ m_endModel, hooks(), takeLog(), protocol ? protocol->getReceivedPacketsCount() : 0 };
        EXPECT_EQ(outcome.messages, received);
        return outcome;
    }

    static constexpr const char* RecordName = "replayed772";
    TempDir m_types;
    std::string m_endModel;
};

TEST_F(RecordedPlaysTest, EachPlayReplaysTwiceToTheSameMapPlayerAndHooksReadingEveryMessageWhole)
{
    const std::filesystem::path folder = std::filesystem::path(QEN_TEST_DATA_DIR) / "protocol";
    std::vector<std::filesystem::path> records;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".record")
            records.push_back(entry.path());
    }
    ASSERT_FALSE(records.empty());
    for (const std::filesystem::path& record : records) {
        SCOPED_TRACE(record.filename().string());
        const PlayOutcome first = play(record);
        const PlayOutcome second = play(record);
        // A message read past its end or with bytes left over logs a line.
        EXPECT_EQ(first.lines, std::vector<std::string>{});
        EXPECT_EQ(first.model.rfind("0 tiles", 0), std::string::npos) << first.model;
        EXPECT_NE(first.hooks.find("onGameStart"), std::string::npos) << first.hooks;
        EXPECT_EQ(second.model, first.model);
        EXPECT_EQ(second.hooks, first.hooks);
        EXPECT_EQ(second.lines, first.lines);
    }
}

}
}
