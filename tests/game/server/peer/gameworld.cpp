#include "game/server/peer/gameworld.h"

#include <algorithm>
#include <stdexcept>

namespace loopback {

using qentest::WirePosition;

GameWorld GameWorld::makeDefault()
{
    using namespace defaultworld;
    GameWorld world;
    qentest::WireOutfit citizen;
    citizen.lookType = 128;
    citizen.head = 78;
    citizen.body = 69;
    citizen.legs = 58;
    citizen.feet = 76;

    Account account;
    account.number = AccountNumber;
    account.password = Password;
    account.premiumDays = 30;
    account.characters.push_back({ CharacterName, Start, qentest::WireDirection::South, citizen, 220 });
    account.characters.push_back({ SecondCharacterName, { 98, 102, 7 }, qentest::WireDirection::North, citizen, 220 });
    world.accounts.push_back(account);

    for (uint16_t x = 90; x <= 110; ++x) {
        for (uint16_t y = 92; y <= 108; ++y)
            world.setTile({ x, y, 7 }, { { Item::ground(Grass) } });
    }
    for (uint16_t y = 96; y <= 104; ++y)
        world.setTile({ 104, y, 7 }, { { Item::ground(Grass), Item::wall(Wall) } });
    world.setTile({ 99, 101, 7 }, { { Item::ground(Grass), Item::stack(Coins, 37) } });
    for (uint16_t x = 101; x <= 103; ++x)
        world.setTile({ x, 99, 6 }, { { Item::ground(Stone) } });

    qentest::WireOutfit guide = citizen;
    guide.lookType = 130;
    world.creatures.push_back({ GuideId, "Guide", { 102, 100, 7 }, qentest::WireDirection::West, guide, 200 });
    return world;
}

const GameWorld::Tile* GameWorld::tile(const WirePosition& pos) const
{
    const auto it = m_tiles.find(key(pos));
    return it == m_tiles.end() ? nullptr : &it->second;
}

const GameWorld::Account* GameWorld::findAccount(uint32_t number) const
{
    const auto it = std::find_if(accounts.begin(), accounts.end(), [number](const Account& a) { return a.number == number; });
    return it == accounts.end() ? nullptr : &*it;
}

const GameWorld::Creature* GameWorld::creatureAt(const WirePosition& pos) const
{
    const auto it = std::find_if(creatures.begin(), creatures.end(), [&pos](const Creature& c) { return c.position == pos; });
    return it == creatures.end() ? nullptr : &*it;
}

bool GameWorld::isWalkable(const WirePosition& pos) const
{
    return isOpenGround(pos) && !creatureAt(pos);
}

bool GameWorld::isOpenGround(const WirePosition& pos) const
{
    const Tile* found = tile(pos);
    if (!found || found->items.empty() || found->items.front().layer != Item::Layer::Ground)
        return false;
    return std::none_of(found->items.begin(), found->items.end(), [](const Item& item) { return item.blocksWalk; });
}

void GameWorld::setStairs(const WirePosition& pos, const WirePosition& destination)
{
    // The floor change messages take a player one floor at a time.
    if (destination.z + 1 != pos.z && pos.z + 1 != destination.z)
        throw std::invalid_argument("stairs lead one floor up or down");
    m_stairs[key(pos)] = destination;
}

const WirePosition* GameWorld::stairsAt(const WirePosition& pos) const
{
    const auto it = m_stairs.find(key(pos));
    return it == m_stairs.end() ? nullptr : &it->second;
}

uint16_t GameWorld::groundSpeedAt(const WirePosition& pos) const
{
    if (const Tile* found = tile(pos)) {
        for (const Item& item : found->items) {
            if (item.layer != Item::Layer::Ground)
                continue;
            const auto speed = groundSpeeds.find(item.id);
            return speed == groundSpeeds.end() ? DefaultGroundSpeed : speed->second;
        }
    }
    return DefaultGroundSpeed;
}

}
