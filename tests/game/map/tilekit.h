#pragma once

#include "game/kit/gameclock.h"
#include "game/kit/gametest.h"
#include "game/kit/kitthing.h"

#include "game/creatures/creature.h"
#include "game/objects/effect.h"
#include "game/objects/item.h"
#include "game/map/core/tile.h"
#include "game/map/core/tilelookup.h"
#include "game/things/drawing/thingdrawtarget.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace tilekit {

using qentest::FixtureType;
using qentest::FixtureTypes;

enum ItemId : uint16_t
{
    Ground = 100,
    Border = 101,
    Wall = 102,
    OnTop = 103,
    Common = 104,
    Elevated = 105,
    Splash = 106,
    Fixed = 107,
    IgnoreLookBottom = 108,
    Corpse = 109,
    BareGround = 110,
    Lamp = 111,
    Wide = 112,
    IgnoreLook = 113,
    UsableIgnoreLook = 114
};

inline std::string u16(uint16_t value)
{
    return std::string{ static_cast<char>(value & 0xFF), static_cast<char>(value >> 8) };
}

inline FixtureTypes fixtureTypes()
{
    FixtureTypes types;
    types.items = {
        FixtureType().flag(ThingAttrGround, u16(150)).flag(ThingAttrMinimapColor, u16(10)),
        FixtureType().flag(ThingAttrGroundBorder),
        FixtureType().flag(ThingAttrOnBottom).flag(ThingAttrBlockProjectile).flag(ThingAttrNotWalkable).flag(ThingAttrHookSouth),
        FixtureType().flag(ThingAttrOnTop).flag(ThingAttrLensHelp, u16(1100)),
        FixtureType(),
        FixtureType().flag(ThingAttrElevation, u16(16)),
        FixtureType().flag(ThingAttrSplash),
        FixtureType().flag(ThingAttrNotMoveable),
        FixtureType().flag(ThingAttrOnBottom).flag(ThingAttrLook),
        FixtureType().flag(ThingAttrLyingCorpse).size(2, 2),
        FixtureType().flag(ThingAttrGround),
        FixtureType().light(4, 215),
        FixtureType().size(2, 1),
        FixtureType().flag(ThingAttrLook),
        FixtureType().flag(ThingAttrLook).flag(ThingAttrUsable),
    };
    types.creatures = { FixtureType() };
    types.effects = { FixtureType().phases(3, 100), FixtureType().flag(ThingAttrTopEffect).phases(3, 100) };
    // Up to effect 13, the look of invisible creatures.
    types.effects.resize(13);
    return types;
}

// A lookup of tiles the test places; sight and cover answers are set.
class FakeLookup : public TileLookup
{
public:
    FakeLookup() { setTileLookup(this); }
    ~FakeLookup() override { setTileLookup(nullptr); }

    TilePtr place(const Position& position)
    {
        auto& tile = tiles[position];
        if (!tile)
            tile = std::make_shared<Tile>(position);
        return tile;
    }

    TilePtr getTile(const Position& position) const override
    {
        const auto it = tiles.find(position);
        return it == tiles.end() ? nullptr : it->second;
    }
    bool isSightClear(const Position&, const Position&) const override
    {
        ++sightQueries;
        return sightClear;
    }
    bool isCovered(const Position&, bool& loadingOut, uint8_t firstFloor) const override
    {
        coverQueries.push_back(firstFloor);
        loadingOut = loading;
        return covered;
    }
    bool isCompletelyCovered(const Position&, bool& loadingOut, uint8_t firstFloor) const override
    {
        completeQueries.push_back(firstFloor);
        loadingOut = loading;
        return completelyCovered;
    }
    bool hasGameMap() const override { return gameMap; }
    void addTileWithTexts(const TilePtr& tile) override
    {
        if (std::find(withTexts.begin(), withTexts.end(), tile) == withTexts.end())
            withTexts.push_back(tile);
    }
    void removeTileWithTexts(const TilePtr& tile) override { std::erase(withTexts, tile); }

    struct Less
    {
        bool operator()(const Position& a, const Position& b) const
        {
            return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
        }
    };
    std::map<Position, TilePtr, Less> tiles;
    bool sightClear{ true };
    bool covered{ false };
    bool completelyCovered{ false };
    bool loading{ false };
    bool gameMap{ true };
    mutable int sightQueries{ 0 };
    mutable std::vector<int> coverQueries;
    mutable std::vector<int> completeQueries;
    std::vector<TilePtr> withTexts;
};

inline Outfit invisibleOutfit()
{
    Outfit look;
    look.setCategory(ThingCategoryEffect);
    look.setAuxId(13);
    return look;
}

// A creature that marks where it is drawn with a filled square of its tag.
class MarkedCreature : public Creature
{
public:
    explicit MarkedCreature(int tag = 1) : tag(tag)
    {
        Outfit look;
        look.setCategory(ThingCategoryCreature);
        look.setId(1);
        setOutfit(look, false);
    }
    void draw(const Point& dest, bool, LightSink*) override
    {
        ThingDrawTarget::current().addFilledRect(Rect(dest, Size(1, 1)), Color(tag, 0, 0, 255));
    }
    int tag;
};

// An item that marks where it is drawn, and where its light goes, with a
// square whose red is its id less 100 (light: blue).
class MarkedItem : public KitThing
{
public:
    explicit MarkedItem(uint16_t id) : KitThing(id) {}
    void draw(const Point& dest, bool, LightSink*) override
    {
        ThingDrawTarget::current().addFilledRect(Rect(dest, Size(1, 1)), Color(getId() - 100, 0, 0, 255));
    }
    void drawLight(const Point& dest, LightSink*) override
    {
        ThingDrawTarget::current().addFilledRect(Rect(dest, Size(1, 1)), Color(0, 0, getId() - 100, 255));
    }
};

} // namespace tilekit
