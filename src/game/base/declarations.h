#pragma once

#include <memory>

class Container;
class Creature;
class GameProtocol;
class LocalPlayer;
class Paperdoll;
class Thing;
class Tile;

using ContainerPtr = std::shared_ptr<Container>;
using CreaturePtr = std::shared_ptr<Creature>;
using GameProtocolPtr = std::shared_ptr<GameProtocol>;
using LocalPlayerPtr = std::shared_ptr<LocalPlayer>;
using PaperdollPtr = std::shared_ptr<Paperdoll>;
using ThingPtr = std::shared_ptr<Thing>;
// Tiles belong to the map above the game model; the model holds them opaquely.
using TilePtr = std::shared_ptr<Tile>;
