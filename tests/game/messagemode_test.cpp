#include "game/records/messagemode.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Kvc::MessageMode;

int toServer(MessageMode mode)
{
    return translateMessageModeToServer(static_cast<uint8_t>(mode));
}

int fromServer(int server)
{
    return translateMessageModeFromServer(static_cast<uint8_t>(server));
}

class MessageModes : public ::testing::Test
{
protected:
    void TearDown() override { buildMessageModesMap(0); }
};

TEST_F(MessageModes, EachVersionTakesItsColumnUpToTheEdges)
{
    // Four modes whose server values tell the seven columns apart.
    using Probe = std::array<int, 4>; // ChannelHighlight, NpcFrom, NpcTo, Failure
    const Probe none{ -1, -1, -1, -1 };
    const Probe columns[] = {
        { 12, -1, -1, 23 }, // 740
        { 15, -1, 4, 26 },  // 840
        { 12, 5, 4, 20 },   // 861
        { 8, 10, 11, 19 },  // 900
        { 8, 10, 12, 20 },  // 1036
        { 8, 11, 12, 20 },  // 1041
        { 8, 11, 12, 21 },  // 1055
    };
    struct Case
    {
        int version;
        Probe expected;
    };
    const Case cases[] = {
        { 0, none },           { 739, none },          { 740, columns[0] }, { 839, columns[0] }, { 840, columns[1] },
        { 860, columns[1] },   { 861, columns[2] },    { 899, columns[2] }, { 900, columns[3] }, { 1035, columns[3] },
        { 1036, columns[4] },  { 1040, columns[4] },   { 1041, columns[5] }, { 1054, columns[5] }, { 1055, columns[6] },
        { 1412, columns[6] },
    };
    for (const auto& [version, expected] : cases) {
        buildMessageModesMap(version);
        const Probe got{ toServer(MessageMode::ChannelHighlight), toServer(MessageMode::NpcFrom), toServer(MessageMode::NpcTo),
                         toServer(MessageMode::Failure) };
        EXPECT_EQ(got, expected) << version;
    }
}

TEST_F(MessageModes, Version772SharesServerValues)
{
    buildMessageModesMap(772);
    EXPECT_EQ(toServer(MessageMode::PrivateFrom), 4);
    EXPECT_EQ(toServer(MessageMode::PrivateTo), 4);
    EXPECT_EQ(fromServer(4), static_cast<int>(MessageMode::PrivateFrom));
    EXPECT_EQ(fromServer(11), static_cast<int>(MessageMode::GamemasterPrivateTo));
    EXPECT_EQ(fromServer(16), static_cast<int>(MessageMode::MonsterSay));
    EXPECT_EQ(fromServer(5), static_cast<int>(MessageMode::Channel));
    EXPECT_EQ(toServer(MessageMode::Spell), -1);
    EXPECT_EQ(toServer(MessageMode::RVRContinue), 8);
    EXPECT_EQ(fromServer(26), -1);
    EXPECT_EQ(fromServer(255), -1);
}

TEST_F(MessageModes, Version1100)
{
    buildMessageModesMap(1100);
    EXPECT_EQ(toServer(MessageMode::Say), 1);
    EXPECT_EQ(toServer(MessageMode::NpcFromStartBlock), 10);
    EXPECT_EQ(toServer(MessageMode::GameHighlight), 20);
    EXPECT_EQ(toServer(MessageMode::Potion), 52);
    EXPECT_EQ(fromServer(44), static_cast<int>(MessageMode::BeyondLast));
    EXPECT_EQ(fromServer(10), static_cast<int>(MessageMode::NpcFromStartBlock));
    EXPECT_EQ(toServer(MessageMode::MonsterSay), -1);
    buildMessageModesMap(1041);
    EXPECT_EQ(toServer(MessageMode::TutorialHint), 49);
    EXPECT_EQ(toServer(MessageMode::Mana), -1);
}

TEST_F(MessageModes, ModesBeyondTheTableNeverTranslate)
{
    for (int version : { 0, 772, 860, 1100 }) {
        buildMessageModesMap(version);
        EXPECT_EQ(toServer(MessageMode::ValuableLoot), -1) << version;
        EXPECT_EQ(toServer(MessageMode::Invalid), -1) << version;
        EXPECT_EQ(translateMessageModeToServer(200), -1) << version;
    }
}

TEST_F(MessageModes, ANewVersionReplacesTheWholeTable)
{
    buildMessageModesMap(772);
    ASSERT_EQ(toServer(MessageMode::RVRChannel), 6);
    buildMessageModesMap(1100);
    EXPECT_EQ(toServer(MessageMode::RVRChannel), -1);
    EXPECT_EQ(fromServer(16), static_cast<int>(MessageMode::GamemasterPrivateTo));
    buildMessageModesMap(700);
    EXPECT_EQ(toServer(MessageMode::Say), -1);
    EXPECT_EQ(fromServer(1), -1);
}

} // namespace
