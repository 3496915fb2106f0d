#include "game/protocol/readerstest.h"

#include "game/kit/bytewriter.h"

#include "game/objects/animatedtext.h"
#include "game/objects/attachedeffect.h"
#include "game/objects/effect.h"
#include "game/map/core/tile.h"
#include "game/objects/missile.h"
#include "game/creatures/paperdoll.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace qentest;
using namespace wirefeature;

namespace {

constexpr uint32_t Unknown = 0x0BADBEEF;
// Past the signed range: the paperdoll lines must print it unsigned.
constexpr uint32_t UnknownHigh = 0x80000005;
constexpr Position Here{ 100, 100, 7 };
// Effects 1 to 256, missiles 1 to 80.
constexpr uint16_t EffectCount = 257;
constexpr uint16_t MissileCount = 81;
// Twelve phases of 100 ms: it outlives the clock steps of a test.
constexpr uint8_t LongEffect = 5;

constexpr int EffectSourceFeature = 132;
constexpr int EffectU16Feature = 105;
constexpr int MagicEffectU16Feature = 16;
constexpr int DistanceEffectU16Feature = 77;

// The world time message: read after every case to show the one before it
// was consumed whole.
std::string worldTime()
{
    return ByteWriter().u8(0xEF).u8(12).u8(30).bytes();
}

ByteWriter& writePosition(ByteWriter& w, const Position& p)
{
    return w.u16(static_cast<uint16_t>(p.x)).u16(static_cast<uint16_t>(p.y)).u8(p.z);
}

std::string text(const Position& p)
{
    return std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
}

class ProtocolWorld : public ReadersTest
{
protected:
    void SetUp() override
    {
        ReadersTest::SetUp();
        FixtureTypes types = readerTypes();
        types.effects.resize(EffectCount - 1);
        types.missiles.resize(MissileCount - 1);
        types.effects[LongEffect - 1] = FixtureType().phases(12, 100);
        writeDiskFile(m_types.path() / "world.dat", types.dat());
        // The fixture is a .dat of its own version; each case then sets its own.
        g_gameHook.setClientVersion(FixtureTypes::Version);
        g_gameHook.setFeature(Kvc::GameEnhancedAnimations, true);
        ASSERT_TRUE(g_things.loadDat("/world.dat"));
        useShape(ProtocolShape::client772());
        listenAll({ "onPlayerHelpersUpdate", "onWorldLightChange", "onChangeWorldTime", "onMapChangeAwareRange" });
        takeLog();
    }

    void TearDown() override
    {
        // A pending timed square holds its creature until it hides.
        m_clock.advance(60'000);
        ReadersTest::TearDown();
    }

    CreaturePtr known(uint32_t id)
    {
        const CreaturePtr creature = Creature::create();
        creature->setCreatureId(id);
        g_map.storeCreature(creature);
        return creature;
    }

    // Versions change only offline; the game ends without a hook anyone listens to.
    void use(const ProtocolShape& shape, uint16_t protocolVersion = 0)
    {
        if (g_game.isOnline())
            g_game.processGameEnd();
        m_sound.takeCalls();
        useShape(shape);
        if (protocolVersion != 0)
            g_game.setProtocolVersion(protocolVersion);
    }

    // Runs the message and the world time after it: both must be read to
    // their ends and the world time hook raised last.
    void expectInStep(const std::string& bytes, const std::string& hooksBefore = "")
    {
        const Run run = this->run(bytes + worldTime());
        const int size = static_cast<int>(bytes.size());
        ASSERT_GE(run.handlerEnds.size(), 2u);
        EXPECT_EQ(run.handlerEnds.end()[-2], size);
        EXPECT_EQ(run.handlerEnds.back(), size + 3);
        const std::string time = "onChangeWorldTime 12 30";
        EXPECT_EQ(hooks(), hooksBefore.empty() ? time : hooksBefore + "; " + time);
    }

    // "id/source" of every effect at the position.
    static std::string effectsAt(const Position& p)
    {
        const TilePtr tile = g_map.getTile(p);
        std::string out;
        if (!tile)
            return out;
        for (const EffectPtr& effect : tile->getEffects())
            out += (out.empty() ? "" : " ") + std::to_string(effect->getId()) + "/" + std::to_string(effect->getSource());
        return out;
    }

    // "id/source from>to" of every missile on the floor.
    static std::string missilesOn(uint8_t floor)
    {
        std::string out;
        const int size = g_gameConfig.getSpriteSize();
        for (const MissilePtr& missile : g_map.getFloorMissiles(floor)) {
            const Position& from = missile->getPosition();
            const Position to(from.x + missile->getPixelDelta().x / size, from.y + missile->getPixelDelta().y / size, from.z);
            out += (out.empty() ? "" : " ") + std::to_string(missile->getId()) + "/" + std::to_string(missile->getSource()) + " " +
                   text(from) + ">" + text(to);
        }
        return out;
    }

    void clearPlaced()
    {
        if (const TilePtr tile = g_map.getTile(Here))
            for (const EffectPtr& effect : std::vector<EffectPtr>(tile->getEffects()))
                g_map.removeThing(effect);
        for (const MissilePtr& missile : std::vector<MissilePtr>(g_map.getFloorMissiles(Here.z)))
            g_map.removeThing(missile);
        m_sound.takeCalls();
    }
};

TEST_F(ProtocolWorld, CreatureStateWithAKnownAndAnUnknownCreature)
{
    const ProtocolShape v772 = ProtocolShape::client772();
    struct Case
    {
        const char* name;
        ProtocolShape shape;
        uint8_t opcode;
        std::string fields;
        std::function<void(Creature&)> prepare;
        std::function<void(const Creature&)> check;
        const char* hook{ "" };
    };
    const auto none = [](Creature&) {};
    const auto square = [](uint8_t mark) { return ByteWriter().u8(mark).bytes(); };
    const auto typed = [](uint8_t type, uint8_t mark) { return ByteWriter().u8(type).u8(mark).bytes(); };
    const std::vector<Case> cases = {
        { "health", v772, 0x8C, ByteWriter().u8(40).bytes(), none,
          [](const Creature& c) { EXPECT_EQ(c.getHealthPercent(), 40); } },
        { "light", v772, 0x8D, ByteWriter().u8(5).u8(210).bytes(), none,
          [](const Creature& c) { EXPECT_EQ(c.getOwnLight(), Light(5, 210)); } },
        { "outfit", v772, 0x8E, ByteWriter().u8(2).u8(1).u8(2).u8(3).u8(4).bytes(), none,
          [](const Creature& c) {
              EXPECT_EQ(c.getOutfit().getId(), 2);
              EXPECT_EQ(c.getOutfit().getLegs(), 3);
              EXPECT_EQ(c.getOutfit().getFeet(), 4);
          } },
        { "speed at 1058 has no base speed", { 1058, {} }, 0x8F, ByteWriter().u16(300).bytes(),
          [](Creature& c) { c.setBaseSpeed(150); },
          [](const Creature& c) {
              EXPECT_EQ(c.getSpeed(), 300);
              EXPECT_EQ(c.getBaseSpeed(), 150);
          } },
        { "speed at 1059 with its base speed", { 1059, {} }, 0x8F, ByteWriter().u16(200).u16(300).bytes(),
          [](Creature& c) { c.setBaseSpeed(150); },
          [](const Creature& c) {
              EXPECT_EQ(c.getSpeed(), 300);
              EXPECT_EQ(c.getBaseSpeed(), 200);
          } },
        { "base speed 0 keeps the base speed", { 1059, {} }, 0x8F, ByteWriter().u16(0).u16(300).bytes(),
          [](Creature& c) { c.setBaseSpeed(150); },
          [](const Creature& c) {
              EXPECT_EQ(c.getSpeed(), 300);
              EXPECT_EQ(c.getBaseSpeed(), 150);
          } },
        { "skull", v772, 0x90, ByteWriter().u8(3).bytes(), none, [](const Creature& c) { EXPECT_EQ(c.getSkull(), 3); } },
        { "shield", v772, 0x91, ByteWriter().u8(4).bytes(), none, [](const Creature& c) { EXPECT_EQ(c.getShield(), 4); } },
        { "unpass 0 is passable", v772, 0x92, ByteWriter().u8(0).bytes(), [](Creature& c) { c.setPassable(false); },
          [](const Creature& c) { EXPECT_TRUE(c.isPassable()); } },
        { "unpass 1 blocks", v772, 0x92, ByteWriter().u8(1).bytes(), [](Creature& c) { c.setPassable(true); },
          [](const Creature& c) { EXPECT_FALSE(c.isPassable()); } },
        { "mark at 1075 is timed", { 1075, {} }, 0x93, square(0), none,
          [](const Creature& c) {
              EXPECT_TRUE(c.isTimedSquareVisible());
              EXPECT_EQ(c.getTimedSquareColor(), Color(0, 0, 51, 255));
          } },
        { "mark type 0 hides both squares", { 1076, {} }, 0x93, typed(0, 5),
          [](Creature& c) {
              c.addTimedSquare(5);
              c.showStaticSquare(Color(255, 0, 0, 255));
          },
          [](const Creature& c) {
              EXPECT_FALSE(c.isTimedSquareVisible());
              EXPECT_FALSE(c.isStaticSquareVisible());
              EXPECT_EQ(c.getStaticSquareColor(), Color(255, 0, 0, 255));
          } },
        { "mark type 1 is timed", { 1076, {} }, 0x93, typed(1, 215), none,
          [](const Creature& c) {
              EXPECT_TRUE(c.isTimedSquareVisible());
              EXPECT_FALSE(c.isStaticSquareVisible());
              EXPECT_EQ(c.getTimedSquareColor(), Color(255, 255, 255, 255));
          } },
        { "static mark 0 takes colour 1", { 1076, {} }, 0x93, typed(2, 0), none,
          [](const Creature& c) {
              EXPECT_TRUE(c.isStaticSquareVisible());
              EXPECT_EQ(c.getStaticSquareColor(), Color(0, 0, 51, 255));
          } },
        { "static mark 216 is transparent", { 1076, {} }, 0x93, typed(2, 216), none,
          [](const Creature& c) {
              EXPECT_TRUE(c.isStaticSquareVisible());
              EXPECT_EQ(c.getStaticSquareColor(), Color(0.0f, 0.0f, 0.0f, 0.0f));
          } },
        { "player helpers", v772, 0x94, ByteWriter().u16(7).bytes(), none, [](const Creature&) {},
          "onPlayerHelpersUpdate 7" },
        { "creature type", v772, 0x95, ByteWriter().u8(2).bytes(), none, [](const Creature& c) { EXPECT_EQ(c.getType(), 2); } },
        { "creature mark below 1281", { 1280, {} }, 0x86, square(18), none,
          [](const Creature& c) {
              EXPECT_TRUE(c.isTimedSquareVisible());
              EXPECT_EQ(c.getTimedSquareColor(), Color(0, 153, 0, 255));
          } },
        { "attached effect", v772, 0x34, ByteWriter().u16(2).bytes(), none,
          [](const Creature& c) {
              ASSERT_EQ(c.getAttachedEffects().size(), 1u);
              EXPECT_EQ(c.getAttachedEffects()[0]->getId(), 2);
          } },
        { "detached effect", v772, 0x35, ByteWriter().u16(1).bytes(),
          [](Creature& c) {
              c.attachEffect(g_attachedEffects.getById(1)->clone());
              c.attachEffect(g_attachedEffects.getById(2)->clone());
          },
          [](const Creature& c) {
              ASSERT_EQ(c.getAttachedEffects().size(), 1u);
              EXPECT_EQ(c.getAttachedEffects()[0]->getId(), 2);
          } },
        { "shader", v772, 0x36, ByteWriter().string("none-such").bytes(), none,
          [](const Creature& c) { EXPECT_EQ(c.getShaderId(), 0); } },
        { "typing", v772, 0x38, ByteWriter().u8(1).bytes(), none, [](const Creature& c) { EXPECT_TRUE(c.getTyping()); } },
    };
    ASSERT_TRUE(g_attachedEffects.registerByThing(1, "spark", 1, ThingCategoryEffect));
    ASSERT_TRUE(g_attachedEffects.registerByThing(2, "halo", 2, ThingCategoryEffect));
    uint32_t nextId = 0x40000100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        use(c.shape);
        const CreaturePtr creature = known(++nextId);
        c.prepare(*creature);
        expectInStep(ByteWriter().u8(c.opcode).u32(nextId).raw(c.fields).bytes(), c.hook);
        c.check(*creature);
        // An unknown creature only logs at debug level and raises nothing.
        expectInStep(ByteWriter().u8(c.opcode).u32(Unknown).raw(c.fields).bytes());
        EXPECT_EQ(takeLines(), std::vector<std::string>{});
    }
}

TEST_F(ProtocolWorld, TrappersAreReadWholeAndNineAreTooMany)
{
    use({ 1280, {} });
    known(0x40000001);
    ByteWriter one;
    one.u8(0x87).u8(1).u32(0x40000001);
    expectInStep(one.bytes());
    EXPECT_EQ(takeLines(), std::vector<std::string>{});

    ByteWriter nine;
    nine.u8(0x87).u8(9);
    for (uint32_t i = 0; i < 9; ++i)
        nine.u32(i == 0 ? 0x40000001 : Unknown + i);
    expectInStep(nine.bytes());
    EXPECT_EQ(takeLines(), (std::vector<std::string>{ "ProtocolGame::parseTrappers: too many trappers" }));
}

TEST_F(ProtocolWorld, PaperdollsAttachOnceAndDetachByPriorityOrId)
{
    use(ProtocolShape::client772());
    ASSERT_TRUE(g_paperdolls.registerPaperdoll(1, 1));
    ASSERT_TRUE(g_paperdolls.registerPaperdoll(2, 1));
    ASSERT_TRUE(g_paperdolls.registerPaperdoll(3, 1));
    const CreaturePtr creature = known(0x40000001);
    const auto attach = [](uint32_t id, uint16_t paperdoll, uint8_t priority) {
        return ByteWriter().u8(0x3C).u32(id).u16(paperdoll).u8(priority).u8(0).u8(0).u8(0).u8(0).u8(0).string("").bytes();
    };
    const auto ids = [&] {
        std::string out;
        for (const PaperdollPtr& held : creature->getPaperdolls())
            out += std::to_string(held->getId()) + "/" + std::to_string(held->getPriority()) + " ";
        return out;
    };

    expectInStep(attach(0x40000001, 1, 4) + attach(0x40000001, 2, 4) + attach(0x40000001, 3, 6));
    EXPECT_EQ(ids(), "1/4 2/4 3/6 ");
    // The same id again, with another priority, changes nothing.
    expectInStep(attach(0x40000001, 1, 9));
    EXPECT_EQ(ids(), "1/4 2/4 3/6 ");

    for (const PaperdollPtr& held : creature->getPaperdolls()) {
        g_lua.pushObject(held);
        g_lua.setGlobal("held");
        ASSERT_EQ(m_script.run("held.onDetach = function(self, creature) record('onDetach', self:getId()) end"), "");
    }
    // By priority: the low byte of the value.
    expectInStep(ByteWriter().u8(0x3D).u32(0x40000001).u8(1).u16(0x0104).bytes(), "onDetach 1; onDetach 2");
    EXPECT_EQ(ids(), "3/6 ");
    expectInStep(ByteWriter().u8(0x3D).u32(0x40000001).u8(0).u16(3).bytes(), "onDetach 3");
    EXPECT_EQ(ids(), "");
    EXPECT_EQ(takeLines(), std::vector<std::string>{});

    expectInStep(attach(UnknownHigh, 1, 4) + ByteWriter().u8(0x3D).u32(UnknownHigh).u8(0).u16(1).bytes());
    EXPECT_EQ(takeLines(), (std::vector<std::string>{ "could not get creature with id 2147483653",
                                                      "could not get creature with id 2147483653" }));
}

TEST_F(ProtocolWorld, GraphicalEffects)
{
    struct Case
    {
        const char* name;
        ProtocolShape shape;
        uint16_t protocolVersion;
        std::string list;
        const char* effects;
        const char* missiles;
        std::vector<std::string> sounds;
        std::vector<std::string> log;
    };
    const ProtocolShape v740(740, {});
    const ProtocolShape v1203(1203, {});
    const ProtocolShape sourced(1203, { EffectSourceFeature });
    const ProtocolShape wide(1203, { EffectU16Feature });
    const std::vector<Case> cases = {
        { "740 counts effects from 0", v740, 1202, ByteWriter().u8(0).bytes(), "1/0", "", {}, {} },
        { "740 byte 255 is effect 256", v740, 1202, ByteWriter().u8(255).bytes(), "256/0", "", {}, {} },
        { "772 takes the id as read", ProtocolShape::client772(), 1202, ByteWriter().u8(9).bytes(), "9/0", "", {}, {} },
        { "a wide id", { 772, { MagicEffectU16Feature } }, 1202, ByteWriter().u16(256).bytes(), "256/0", "", {}, {} },
        { "an invalid id", { 772, { MagicEffectU16Feature } }, 1202, ByteWriter().u16(257).bytes(), "", "", {},
          { "invalid effect id 257" } },
        { "the end byte alone", v1203, 0, ByteWriter().u8(0).bytes(), "", "", {}, {} },
        { "types 1 and 2 skip a byte, 9 none", v1203, 0,
          ByteWriter().u8(1).u8(3).u8(2).u8(3).u8(9).u8(3).u8(7).u8(0).bytes(), "7/0", "", {}, {} },
        { "type 3 with its source", sourced, 0, ByteWriter().u8(3).u8(7).u8(2).u8(0).bytes(), "7/2", "", {}, {} },
        { "type 3 with a wide id", wide, 0, ByteWriter().u8(3).u16(256).u8(0).bytes(), "256/0", "", {}, {} },
        { "type 4 flies out", sourced, 0, ByteWriter().u8(4).u8(3).i8(-2).i8(3).u8(1).u8(0).bytes(), "",
          "3/1 100,100,7>98,103,7", {}, {} },
        { "type 5 flies in from the offset", v1203, 0, ByteWriter().u8(5).u8(3).i8(-2).i8(3).u8(0).bytes(), "",
          "3/0 98,103,7>100,100,7", {}, {} },
        { "sounds on both channels", v1203, 0,
          ByteWriter().u8(6).u8(1).u16(500).u8(7).u8(99).u8(2).u16(501).u8(0).bytes(), "", "",
          { "playMainSoundEffect 1 500 100,100,7", "playSecondarySoundEffect 2 501 100,100,7" }, {} },
        { "invalid ids drop only their entries", v1203, 0,
          ByteWriter().u8(3).u8(0).u8(4).u8(200).i8(1).i8(1).u8(3).u8(8).u8(0).bytes(), "8/0", "",
          {}, { "invalid effect id 0", "invalid missile id 200" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        use(c.shape, c.protocolVersion);
        ByteWriter message;
        writePosition(message.u8(0x83), Here).raw(c.list);
        expectInStep(message.bytes());
        EXPECT_EQ(effectsAt(Here), c.effects);
        EXPECT_EQ(missilesOn(Here.z), c.missiles);
        EXPECT_EQ(m_sound.takeCalls(), c.sounds);
        EXPECT_EQ(takeLines(), c.log);
        clearPlaced();
    }
}

TEST_F(ProtocolWorld, AnEffectListWithoutItsEndKeepsWhatCameBefore)
{
    use({ 1203, {} });
    ByteWriter message;
    writePosition(message.u8(0x83), Here).u8(3).u8(7).u8(3);
    const Run run = this->run(message.bytes());
    EXPECT_EQ(run.consumed, static_cast<int>(message.bytes().size()));
    EXPECT_EQ(effectsAt(Here), "7/0");
    const std::vector<std::string> lines = takeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ProtocolGame parse message exception"), std::string::npos) << lines[0];
}

TEST_F(ProtocolWorld, MissilesAndTexts)
{
    use(ProtocolShape::client772());
    const Position to(103, 98, 7);
    ByteWriter narrow;
    writePosition(writePosition(narrow.u8(0x85), Here), to).u8(77);
    expectInStep(narrow.bytes());
    EXPECT_EQ(missilesOn(7), "77/0 100,100,7>103,98,7");
    clearPlaced();

    // Ends 300 and 92,539 squares apart: the flight length keeps its low byte.
    for (const auto& [far, distance] : { std::pair{ Position(400, 100, 7), 44 }, std::pair{ Position(65535, 65535, 7), 123 } }) {
        ByteWriter message;
        writePosition(writePosition(message.u8(0x85), Here), far).u8(77);
        expectInStep(message.bytes());
        ASSERT_EQ(g_map.getFloorMissiles(7).size(), 1u) << far.toString();
        EXPECT_EQ(g_map.getFloorMissiles(7).front()->getDistance(), distance) << far.toString();
        EXPECT_EQ(missilesOn(7), "77/0 100,100,7>" + far.toString());
        clearPlaced();
    }

    use({ 772, { DistanceEffectU16Feature } });
    ByteWriter wide;
    writePosition(writePosition(wide.u8(0x85), Here), to).u16(77);
    writePosition(writePosition(wide.u8(0x85), Here), to).u16(81);
    expectInStep(wide.bytes());
    EXPECT_EQ(missilesOn(7), "77/0 100,100,7>103,98,7");
    EXPECT_EQ(takeLines(), (std::vector<std::string>{ "invalid missile id 81" }));
    clearPlaced();

    // With the anthem the opcode is another message.
    use({ 772, { 95 } });
    ByteWriter anthem;
    writePosition(writePosition(anthem.u8(0x85), Here), to).u8(77);
    run(anthem.bytes());
    EXPECT_EQ(missilesOn(7), "");
    takeLines();

    use({ 1319, {} });
    ByteWriter texts;
    writePosition(texts.u8(0x84), Here).u8(0).string("17");
    writePosition(texts.u8(0x84), to).u8(215).string("18");
    expectInStep(texts.bytes());
    m_clock.poll();
    const std::vector<AnimatedTextPtr>& shown = g_map.getAnimatedTexts();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]->getText(), "17");
    EXPECT_EQ(shown[0]->getPosition(), Here);
    EXPECT_EQ(shown[0]->getColor(), Color(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(shown[1]->getColor(), Color(255, 255, 255, 255));
}

TEST_F(ProtocolWorld, RemovingAMagicEffectTakesTheFirstWithItsId)
{
    use({ 1320, {} });
    // A second effect of an id joins the tile only once the first has shown a while.
    for (const uint8_t source : { 1, 2 }) {
        if (source == 2)
            m_clock.advance(500);
        const EffectPtr effect = Effect::create();
        effect->setId(LongEffect);
        effect->setSource(source);
        g_map.addThing(effect, Here, -1);
    }
    ASSERT_EQ(g_map.getTile(Here)->getEffects().size(), 2u);
    const EffectPtr first = g_map.getTile(Here)->getEffect(LongEffect);
    ByteWriter message;
    writePosition(message.u8(0x84), Here).u8(LongEffect);
    writePosition(message.u8(0x84), Here).u8(0);
    writePosition(message.u8(0x84), Position(300, 300, 7)).u8(LongEffect);
    expectInStep(message.bytes());
    const std::vector<EffectPtr>& left = g_map.getTile(Here)->getEffects();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left[0], first);
    EXPECT_EQ(left[0]->getId(), LongEffect);
    EXPECT_EQ(takeLines(), (std::vector<std::string>{ "[ProtocolGame::parseRemoveMagicEffect] - Invalid effectId type 0" }));
}

TEST_F(ProtocolWorld, MapShaderWithAndWithoutAView)
{
    use(ProtocolShape::client772());
    expectInStep(ByteWriter().u8(0x37).string("map-glow").bytes());
    const MapViewPtr view = std::make_shared<MapView>();
    g_map.registerMapView(view);
    expectInStep(ByteWriter().u8(0x37).string("map-glow").bytes());
    // No such shader is loaded: the view keeps none.
    EXPECT_FALSE(view->getShader());
    g_map.unregisterMapView(view);
}

TEST_F(ProtocolWorld, AmbientLightTimeAndAwareRange)
{
    use(ProtocolShape::client772());
    g_map.setWorldLight(Light(40, 215));
    expectInStep(ByteWriter().u8(0x82).u8(40).u8(215).bytes());
    expectInStep(ByteWriter().u8(0x82).u8(250).u8(12).bytes(),
                 "onWorldLightChange {color=12,intensity=250} {color=215,intensity=40}");
    EXPECT_EQ(g_map.getWorldLight(), Light(250, 12));
    expectInStep(ByteWriter().u8(0x82).u8(250).u8(13).bytes(),
                 "onWorldLightChange {color=13,intensity=250} {color=12,intensity=250}");

    struct Range
    {
        uint8_t width, height;
        ::AwareRange expected;
    };
    for (const Range& r : { Range{ 18, 14, { 8, 6, 9, 7 } }, Range{ 19, 15, { 9, 7, 9, 7 } } }) {
        SCOPED_TRACE(std::to_string(r.width) + "x" + std::to_string(r.height));
        expectInStep(ByteWriter().u8(0x33).u8(r.width).u8(r.height).bytes(),
                     "onMapChangeAwareRange " + std::to_string(r.width) + " " + std::to_string(r.height));
        const ::AwareRange& got = g_map.getAwareRangeCounts();
        EXPECT_EQ(got.left, r.expected.left);
        EXPECT_EQ(got.top, r.expected.top);
        EXPECT_EQ(got.right, r.expected.right);
        EXPECT_EQ(got.bottom, r.expected.bottom);
    }
}

TEST_F(ProtocolWorld, ServerFeatureSwitches)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<uint8_t, uint8_t>> pairs;
        std::vector<std::pair<int, bool>> expected;
        std::vector<std::string> log;
    };
    const std::vector<Case> cases = {
        { "on and off", { { 137, 1 }, { 100, 1 }, { 100, 0 } }, { { 137, true }, { 100, false } }, {} },
        { "138 is skipped, the rest still read", { { 138, 1 }, { 255, 1 }, { 136, 1 } }, { { 136, true } },
          { "ProtocolGame::parseFeatures: invalid feature 138", "ProtocolGame::parseFeatures: invalid feature 255" } },
        { "login and framing stay the client's", { { 1, 1 }, { 90, 1 }, { 63, 0 }, { 4, 1 } },
          { { 1, false }, { 90, false }, { 63, true }, { 4, true } },
          { "ProtocolGame::parseFeatures: feature 1 is not switched by the server",
            "ProtocolGame::parseFeatures: feature 90 is not switched by the server",
            "ProtocolGame::parseFeatures: feature 63 is not switched by the server" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        use(ProtocolShape::client772());
        ByteWriter message;
        message.u8(0x43).u16(static_cast<uint16_t>(c.pairs.size()));
        for (const auto& [feature, state] : c.pairs)
            message.u8(feature).u8(state);
        expectInStep(message.bytes());
        for (const auto& [feature, on] : c.expected)
            EXPECT_EQ(g_game.getFeature(static_cast<uint8_t>(feature)), on) << feature;
        EXPECT_EQ(takeLines(), c.log);
    }
}

TEST_F(ProtocolWorld, AFeatureCountPastTheMessageKeepsTheEarlierPairs)
{
    use(ProtocolShape::client772());
    const Run run = this->run(ByteWriter().u8(0x43).u16(3).u8(137).u8(1).u8(136).bytes());
    EXPECT_EQ(run.consumed, 6);
    EXPECT_TRUE(g_game.getFeature(137));
    EXPECT_FALSE(g_game.getFeature(136));
    const std::vector<std::string> lines = takeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ProtocolGame parse message exception"), std::string::npos) << lines[0];
}

} // namespace
