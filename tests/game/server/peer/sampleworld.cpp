#include "game/server/peer/gameworld.h"
#include "game/server/peer/sampleworld.h"

namespace loopback {

using qentest::WireDirection;
using qentest::WirePosition;

namespace {

void fill(GameWorld& world, int x0, int y0, int x1, int y1, uint8_t z, const GameWorld::Tile& tile)
{
    for (int x = x0; x <= x1; ++x) {
        for (int y = y0; y <= y1; ++y)
            world.setTile({ static_cast<uint16_t>(x), static_cast<uint16_t>(y), z }, tile);
    }
}

void put(GameWorld& world, const WirePosition& pos, const GameWorld::Item& item)
{
    GameWorld::Tile tile = world.tile(pos) ? *world.tile(pos) : GameWorld::Tile{};
    tile.items.push_back(item);
    world.setTile(pos, std::move(tile));
}

}

GameWorld GameWorld::makeSample()
{
    using namespace sampleworld;
    using Item = GameWorld::Item;
    GameWorld world;
    world.name = "Sample";
    world.loginMessage = LoginMessage;
    world.stats = Stats{ 150, 150, 60, 80, 400, 4200, 8, 2, 100 };
    world.light = Light{ 250, 215 };

    qentest::WireOutfit citizen;
    citizen.lookType = CitizenOutfit;
    Account account;
    account.number = AccountNumber;
    account.password = Password;
    account.premiumDays = 30;
    account.characters.push_back({ CharacterName, Start, WireDirection::North, citizen, 220 });
    account.characters.push_back({ SecondCharacterName, SecondStart, WireDirection::South, citizen, 220 });
    world.accounts.push_back(account);

    // The island: grass within a ring of water.
    fill(world, 86, 88, 114, 112, 7, { { Item::water(Water) } });
    fill(world, 89, 91, 111, 109, 7, { { Item::ground(Grass) } });

    // The house: stone walls round a stone floor, its door to the south.
    fill(world, 103, 94, 107, 98, 7, { { Item::ground(StoneFloor), Item::wall(Wall) } });
    fill(world, 104, 95, 106, 97, 7, { { Item::ground(StoneFloor) } });
    world.setTile({ 105, 98, 7 }, { { Item::ground(StoneFloor) } });
    put(world, StairsUpPosition, { StairsUp, Item::Layer::Bottom, false, std::nullopt });
    world.setStairs(StairsUpPosition, RoofLanding);
    put(world, { 106, 97, 7 }, Item::obstacle(Chest));

    // The roof over it, and a lookout above the roof.
    fill(world, 103, 93, 107, 98, 6, { { Item::ground(StoneFloor) } });
    put(world, StairsDownPosition, { StairsDown, Item::Layer::Bottom, false, std::nullopt });
    world.setStairs(StairsDownPosition, HouseLanding);
    put(world, TowerStairsUp, { StairsUp, Item::Layer::Bottom, false, std::nullopt });
    world.setStairs(TowerStairsUp, TowerLanding);
    fill(world, 102, 95, 104, 96, 5, { { Item::ground(StoneFloor) } });
    put(world, TowerStairsDown, { StairsDown, Item::Layer::Bottom, false, std::nullopt });
    world.setStairs(TowerStairsDown, TowerReturn);

    put(world, { 94, 96, 7 }, Item::obstacle(Tree));
    put(world, { 92, 103, 7 }, Item::obstacle(Tree));
    put(world, { 109, 104, 7 }, Item::obstacle(Tree));
    put(world, { 101, 99, 7 }, Item::stack(Coins, 12));
    put(world, { 98, 97, 7 }, Item::thing(Flower));
    put(world, { 99, 103, 7 }, Item::thing(Flower));

    qentest::WireOutfit rabbit;
    rabbit.lookType = RabbitOutfit;
    world.creatures.push_back({ GuideId, "Guide", GuidePosition, WireDirection::South, citizen, 200, false, GuideReply });
    world.creatures.push_back({ RabbitId, "Rabbit", RabbitHome, WireDirection::South, rabbit, 180, true, {} });
    world.wanderRange = 2;
    // As sample/assets/things.txt gives them.
    world.groundSpeeds = { { Grass, 150 }, { StoneFloor, 110 } };
    return world;
}

}
