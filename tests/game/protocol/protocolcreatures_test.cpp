#include "game/protocol/readerstest.h"

#include "game/kit/bytewriter.h"

#include "app/stdext/exception.h"
#include "game/objects/attachedeffect.h"
#include "game/creatures/paperdoll.h"

#include <functional>
#include <vector>

using namespace qentest;
using namespace wirefeature;

namespace {

constexpr uint16_t Trailer = 0xBEEF;
constexpr uint32_t LocalPlayerId = 0x10000001;

// The fields after a creature's header; what the shape leaves out is not written.
struct Common
{
    uint8_t type{ 0 };
    uint32_t master{ 0 };
    uint8_t vocation{ 6 };
    uint8_t mark{ 255 };
    std::vector<uint16_t> paperdolls{};
    std::vector<uint16_t> effects{};
};

void writeCommon(ByteWriter& w, const ProtocolShape& shape, bool isNew, const Common& c)
{
    const bool modern = shape.clientVersion >= 1281;
    w.u8(80).u8(2);
    if (shape.has(LooktypeU16))
        w.u16(1);
    else
        w.u8(1);
    w.u8(1).u8(2).u8(3).u8(4);
    if (shape.has(PlayerAddons))
        w.u8(1);
    if (shape.has(PlayerMounts))
        w.u16(0);
    if (shape.has(WingsAurasEffectsShader))
        w.u16(0).u16(0).u16(0).string("");
    w.u8(5).u8(215).u16(220);
    if (modern)
        w.u8(1).u8(3).u8(1).u16(9);
    w.u8(1).u8(2);
    if (shape.has(CreatureEmblems) && isNew)
        w.u8(3);
    if (shape.has(ThingMarks)) {
        w.u8(c.type);
        if (modern && c.type == 3)
            w.u32(c.master);
        else if (modern && c.type == 0)
            w.u8(c.vocation);
    } else if (modern) {
        w.u8(c.vocation);
    }
    if (shape.has(CreatureIcons))
        w.u8(4);
    if (shape.has(ThingMarks)) {
        w.u8(c.mark);
        if (!modern)
            w.u16(0);
    }
    if (modern)
        w.u8(0);
    if (shape.clientVersion >= 854)
        w.u8(0);
    if (shape.has(CreaturePaperdoll)) {
        w.u8(static_cast<uint8_t>(c.paperdolls.size()));
        for (const uint16_t id : c.paperdolls)
            w.u16(id).u8(255).u8(0).u8(0).u8(0).u8(0).u8(0).string("");
    }
    if (shape.has(CreatureShader))
        w.string("");
    if (shape.has(CreatureAttachedEffect)) {
        w.u8(static_cast<uint8_t>(c.effects.size()));
        for (const uint16_t id : c.effects)
            w.u16(id);
    }
}

// A whole 97 description: header and common part.
std::string newCreature(const ProtocolShape& shape, uint32_t removeId, uint32_t id, uint8_t headerType, const std::string& name,
                        const Common& c = {}, uint32_t headerMaster = 0)
{
    ByteWriter w;
    w.u16(97).u32(removeId).u32(id);
    if (shape.clientVersion >= 910) {
        w.u8(headerType);
        if (shape.clientVersion >= 1281 && headerType == 3)
            w.u32(headerMaster);
    }
    w.string(name);
    writeCommon(w, shape, true, c);
    return w.bytes();
}

std::string knownCreature(const ProtocolShape& shape, uint32_t id, const Common& c = {})
{
    ByteWriter w;
    w.u16(98).u32(id);
    writeCommon(w, shape, false, c);
    return w.bytes();
}

class ProtocolCreatures : public ReadersTest
{
protected:
    // Reads one thing from the bytes and checks that the reader stopped at their end.
    CreaturePtr read(const std::string& bytes)
    {
        const InputMessagePtr message = messageOf(bytes + ByteWriter().u16(Trailer).bytes());
        const ThingPtr thing = m_game->getThing(message);
        EXPECT_EQ(message->getReadSize(), static_cast<int>(bytes.size()));
        EXPECT_EQ(message->getU16(), Trailer);
        EXPECT_TRUE(!thing || thing->isCreature());
        return std::static_pointer_cast<Creature>(thing);
    }

    CreaturePtr known(uint32_t id)
    {
        const CreaturePtr creature = Creature::create();
        creature->setCreatureId(id);
        g_map.storeCreature(creature);
        return creature;
    }
};

TEST_F(ProtocolCreatures, NewCreaturesByVersion)
{
    const ProtocolShape v772 = ProtocolShape::client772();
    const ProtocolShape v910(910, { LooktypeU16, PlayerAddons });
    const ProtocolShape v953(953, { LooktypeU16, PlayerAddons, PlayerMounts, CreatureEmblems });
    const ProtocolShape v1281(1281, { LooktypeU16, PlayerAddons, PlayerMounts, CreatureIcons, CreatureShader });
    const ProtocolShape marks1281(1281, { LooktypeU16, PlayerAddons, PlayerMounts, ThingMarks });
    struct Case
    {
        const char* name;
        ProtocolShape shape;
        std::string bytes;
        std::function<void(const Creature&)> check;
    };
    const auto kind = [](const char* expected) {
        return [expected = std::string(expected)](const Creature& c) {
            const std::string got = c.isNpc() ? "npc" : c.isMonster() ? "monster" : c.isPlayer() ? "player" : "creature";
            EXPECT_EQ(got, expected);
        };
    };
    const std::vector<Case> cases = {
        { "772 player range", v772, newCreature(v772, 0, 0x3FFFFFFF, 0, "Ann"), kind("player") },
        { "772 monster range", v772, newCreature(v772, 0, 0x40000000, 0, "Rat"), kind("monster") },
        { "772 npc range", v772, newCreature(v772, 0, 0x80000000, 0, "Sam"), kind("npc") },
        { "772 fields", v772, newCreature(v772, 0, 0x40000001, 0, "rat"),
          [](const Creature& c) {
              EXPECT_EQ(c.getCreatureId(), 0x40000001u);
              EXPECT_EQ(c.getHealthPercent(), 80);
              EXPECT_EQ(c.getDirection(), Kvc::South);
              EXPECT_EQ(c.getOutfit().getId(), 1);
              EXPECT_EQ(c.getOutfit().getFeet(), 4);
              EXPECT_EQ(c.getOwnLight(), Light(5, 215));
              EXPECT_EQ(c.getSpeed(), 220);
              EXPECT_EQ(c.getSkull(), 1);
              EXPECT_EQ(c.getShield(), 2);
              // Below 854 every creature blocks.
              EXPECT_FALSE(c.isPassable());
              EXPECT_EQ(g_map.getCreatureById(0x40000001).get(), &c);
          } },
        { "910 type byte", v910, newCreature(v910, 0, 0x40000002, 2, "Sam"),
          [&](const Creature& c) {
              kind("npc")(c);
              EXPECT_TRUE(c.isPassable());
          } },
        { "953 emblem of a new creature", v953, newCreature(v953, 0, 0x40000003, 1, "Rat"),
          [&](const Creature& c) {
              kind("monster")(c);
              EXPECT_EQ(c.getEmblem(), 3);
          } },
        { "1281 icons and vocation", v1281, newCreature(v1281, 0, 0x10000004, 0, "Bob", Common{ .vocation = 7 }),
          [&](const Creature& c) {
              kind("player")(c);
              EXPECT_EQ(c.getVocation(), 7);
              EXPECT_EQ(c.getIcon(), 4);
              ASSERT_EQ(c.getIcons().size(), 1u);
              EXPECT_EQ(c.getIcons()[0], Creature::Icon(3, 1, 9));
          } },
        { "1281 summon of the player", marks1281,
          newCreature(marks1281, 0, 0x40000005, 3, "Imp", Common{ .type = 3, .master = LocalPlayerId }, LocalPlayerId),
          [](const Creature& c) {
              EXPECT_TRUE(c.isMonster());
              EXPECT_EQ(c.getType(), 3);
              EXPECT_EQ(c.getMasterId(), LocalPlayerId);
          } },
        { "1281 summon of another", marks1281,
          newCreature(marks1281, 0, 0x40000006, 3, "Imp", Common{ .type = 3, .master = 0x10000077 }, 0x10000077),
          [](const Creature& c) {
              EXPECT_EQ(c.getType(), 4);
              EXPECT_EQ(c.getMasterId(), 0x10000077u);
          } },
        { "1281 summon without marks keeps no master", v1281,
          newCreature(v1281, 0, 0x40000007, 3, "Imp", {}, LocalPlayerId),
          [](const Creature& c) {
              EXPECT_TRUE(c.isMonster());
              EXPECT_EQ(c.getMasterId(), 0u);
              // No type in the common part: the type stays unset.
              EXPECT_EQ(c.getType(), 0xFF);
          } },
    };
    player()->setCreatureId(LocalPlayerId);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useShape(c.shape);
        const CreaturePtr creature = read(c.bytes);
        ASSERT_TRUE(creature);
        EXPECT_FALSE(creature->isLocalPlayer());
        c.check(*creature);
    }
    EXPECT_EQ(takeLines(), std::vector<std::string>{});
}

TEST_F(ProtocolCreatures, IdsPickTheObject)
{
    const ProtocolShape shape(1281, { LooktypeU16 });
    useShape(shape);
    const CreaturePtr old = known(0x40000010);
    const CreaturePtr same = known(0x40000011);

    // Differing ids: the old one goes and a new object replaces even a known id.
    const CreaturePtr fresh = read(newCreature(shape, 0x40000010, 0x40000011, 1, "Rat"));
    EXPECT_FALSE(g_map.getCreatureById(0x40000010));
    EXPECT_NE(fresh, same);
    EXPECT_EQ(g_map.getCreatureById(0x40000011), fresh);

    // Equal ids reuse the known creature.
    EXPECT_EQ(read(newCreature(shape, 0x40000011, 0x40000011, 1, "Rat")), fresh);

    // The local player by name while its id is 0, then by id under any type.
    ASSERT_EQ(player()->getCreatureId(), 0u);
    EXPECT_FALSE(player()->isKnown());
    EXPECT_EQ(read(newCreature(shape, 0, 0x10000020, 0, "Knight")), player());
    EXPECT_EQ(player()->getCreatureId(), 0x10000020u);
    EXPECT_TRUE(player()->isKnown());
    EXPECT_EQ(read(newCreature(shape, 0, 0x10000020, 1, "Knight")), player());
    // Once it has an id, the name alone no longer finds it.
    const CreaturePtr namesake = read(newCreature(shape, 0, 0x10000021, 0, "Knight"));
    EXPECT_NE(namesake, player());
    EXPECT_TRUE(namesake->isPlayer());
    EXPECT_EQ(takeLines(), std::vector<std::string>{});
}

TEST_F(ProtocolCreatures, MissingCreaturesAreReadThrough)
{
    const ProtocolShape v772 = ProtocolShape::client772();
    const ProtocolShape v910(910, {});
    const ProtocolShape v953(953, {});
    const ProtocolShape full(1281, { LooktypeU16, PlayerAddons, PlayerMounts, ThingMarks, CreatureIcons, CreatureEmblems,
                                     CreaturePaperdoll, CreatureShader, CreatureAttachedEffect, WingsAurasEffectsShader });
    struct Case
    {
        ProtocolShape shape;
        std::string bytes;
        std::string error;
    };
    const std::vector<Case> cases = {
        { v772, knownCreature(v772, 0x40000030), "ProtocolGame::getCreature: server said that a creature is known, but it's not" },
        { full, knownCreature(full, 0x40000030, Common{ .type = 3, .paperdolls = { 1 }, .effects = { 1, 2 } }),
          "ProtocolGame::getCreature: server said that a creature is known, but it's not" },
        { v910, newCreature(v910, 0, 0x40000031, 9, "Odd"), "ProtocolGame::getCreature: creature type is invalid" },
        { v772, ByteWriter().u16(99).u32(0x40000032).u8(1).bytes(), "ProtocolGame::getCreature: invalid creature" },
        { v953, ByteWriter().u16(99).u32(0x40000032).u8(1).u8(1).bytes(), "ProtocolGame::getCreature: invalid creature" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        useShape(c.shape);
        EXPECT_FALSE(read(c.bytes));
        const std::vector<std::string> lines = takeLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), c.error);
    }
    EXPECT_FALSE(g_map.getCreatureById(0x40000031));
}

TEST_F(ProtocolCreatures, DirectionUpdatesTurnAndFromVersion953SetPassable)
{
    const CreaturePtr creature = known(0x40000040);
    useShape({ 910, {} });
    EXPECT_EQ(read(ByteWriter().u16(99).u32(0x40000040).u8(1).bytes()), creature);
    EXPECT_EQ(creature->getDirection(), Kvc::East);
    EXPECT_FALSE(creature->isPassable());
    useShape({ 953, {} });
    EXPECT_EQ(read(ByteWriter().u16(99).u32(0x40000040).u8(3).u8(0).bytes()), creature);
    EXPECT_EQ(creature->getDirection(), Kvc::West);
    EXPECT_TRUE(creature->isPassable());
}

TEST_F(ProtocolCreatures, MarksSetTheStaticSquare)
{
    struct Case
    {
        ProtocolShape shape;
        uint8_t mark;
        bool visible;
        Color color;
    };
    const std::vector<Case> cases = {
        { { 1100, { ThingMarks } }, 255, false, Color::white },
        { { 1100, { ThingMarks } }, 0, true, Color(0, 0, 0, 0) },
        { { 1281, { ThingMarks } }, 215, true, Color(255, 255, 255, 255) },
        { { 1281, { ThingMarks } }, 1, true, Color(0, 0, 51, 255) },
        { { 1281, { ThingMarks } }, 180, true, Color(255, 0, 0, 255) },
        { { 1281, { ThingMarks } }, 216, true, Color(0, 0, 0, 0) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mark));
        useShape(c.shape);
        const CreaturePtr creature = known(0x40000050);
        read(knownCreature(c.shape, 0x40000050, Common{ .type = 1, .mark = c.mark }));
        EXPECT_EQ(creature->isStaticSquareVisible(), c.visible);
        if (c.visible) {
            EXPECT_EQ(creature->getStaticSquareColor(), c.color);
        }
        EXPECT_EQ(creature->getType(), 1);
    }
}

TEST_F(ProtocolCreatures, PaperdollsAndAttachedEffectsOfADescription)
{
    ASSERT_TRUE(g_paperdolls.registerPaperdoll(1, 1));
    ASSERT_TRUE(g_attachedEffects.registerByThing(1, "spark", 1, ThingCategoryEffect));
    ASSERT_TRUE(g_attachedEffects.registerByThing(2, "halo", 2, ThingCategoryEffect));
    ASSERT_TRUE(g_attachedEffects.registerByThing(3, "smoke", 3, ThingCategoryEffect));
    const ProtocolShape shape(1100, { CreaturePaperdoll, CreatureAttachedEffect });
    useShape(shape);
    const CreaturePtr creature = known(0x40000060);
    const AttachedEffectPtr halo = g_attachedEffects.getById(2);
    halo->setPermanent(true);
    creature->attachEffect(halo);
    const AttachedEffectPtr smoke = g_attachedEffects.getById(3);
    creature->attachEffect(smoke);
    takeLog();

    // 9 is no paperdoll and 4 no effect: both are read and left out.
    read(knownCreature(shape, 0x40000060, Common{ .paperdolls = { 1, 9 }, .effects = { 1, 1, 2, 4, 3 } }));
    ASSERT_EQ(creature->getPaperdolls().size(), 1u);
    EXPECT_EQ(creature->getPaperdolls()[0]->getId(), 1);
    std::vector<uint16_t> ids;
    for (const AttachedEffectPtr& effect : creature->getAttachedEffects()) {
        ids.push_back(effect->getId());
        EXPECT_EQ(effect->isPermanent(), effect == halo);
    }
    // The temporary smoke went and came back as a fresh clone; spark twice.
    EXPECT_EQ(ids, (std::vector<uint16_t>{ 2, 1, 1, 3 }));
    EXPECT_NE(creature->getAttachedEffects()[3], smoke);
}

TEST_F(ProtocolCreatures, CreatureDataRow)
{
    const ProtocolShape shape(1281, { LooktypeU16 });
    useShape(shape);
    const CreaturePtr creature = known(0x40000070);
    const std::string description = newCreature(shape, 0, 0x40000071, 1, "Rat");
    const std::string body = ByteWriter()
                                 .u8(0x8B).u32(0x40000070).u8(1)
                                 .u8(0x8B).u32(0x40000070).u8(11).u8(5)
                                 .u8(0x8B).u32(0x40000070).u8(14).u8(2).u8(1).u8(0).u16(3).u8(2).u8(1).u16(4)
                                 .u8(0x8B).u32(0x40000070).u8(0).raw(description)
                                 .u8(0x8B).u32(0x40000099).u8(12).u8(5)
                                 .bytes();
    const Run result = run(body);
    EXPECT_EQ(result.handlerEnds, (std::vector<int>{ 6, 13, 28, static_cast<int>(34 + description.size()),
                                                     static_cast<int>(41 + description.size()) }));
    EXPECT_EQ(creature->getVocation(), 5);
    EXPECT_EQ(creature->getIcons(), (std::vector<Creature::Icon>{ { 1, 0, 3 }, { 2, 1, 4 } }));
    EXPECT_TRUE(g_map.getCreatureById(0x40000071));
    EXPECT_EQ(takeLines(), std::vector<std::string>{});
}

TEST_F(ProtocolCreatures, ShortCountsFailOnTheirBytes)
{
    const ProtocolShape shape(1281, { LooktypeU16, CreatureAttachedEffect });
    useShape(shape);
    std::string bytes = knownCreature(shape, 0x40000080);
    bytes.back() = '\xFF';
    EXPECT_THROW(m_game->getThing(messageOf(bytes)), stdext::exception);
    EXPECT_THROW(m_game->addCreatureIcon(messageOf(ByteWriter().u8(200).u8(1).bytes()), 1), stdext::exception);
}

TEST_F(ProtocolCreatures, ScriptsSeeCreationAndIcons)
{
    ASSERT_EQ(m_script.run(R"(
        function Monster:onCreate() record('onCreate', self:getId(), self:getName()) end
        function Creature:onIconsChange(icon, category, count) record('onIconsChange', self:getId(), icon, category, count) end
    )"),
              "");
    const ProtocolShape shape(1281, { LooktypeU16 });
    useShape(shape);
    hooks();
    read(newCreature(shape, 0, 0x40000090, 1, "Rat"));
    EXPECT_EQ(hooks(), "onCreate 0 ; onIconsChange 1073741968 3 1 9");
    // A known creature is not created again.
    read(knownCreature(shape, 0x40000090));
    EXPECT_EQ(hooks(), "onIconsChange 1073741968 3 1 9");
    m_game->addCreatureIcon(messageOf(ByteWriter().u8(1).u8(7).u8(2).u16(500).bytes()), 0x40000091);
    EXPECT_EQ(hooks(), "");
}

} // namespace
