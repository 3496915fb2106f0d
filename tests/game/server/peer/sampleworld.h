#pragma once

#include "game/kit/wirethings.h"

#include <cstdint>

namespace loopback::sampleworld {

inline constexpr uint32_t AccountNumber = 772001;
inline constexpr const char* Password = "sample";
inline constexpr const char* CharacterName = "Aria";
inline constexpr const char* SecondCharacterName = "Bram";
inline constexpr const char* LoginMessage = "Welcome to the island! Arrow keys walk, Enter talks.";

// Item ids of the sample's thing types ("sample/assets/things.txt").
inline constexpr uint16_t Grass = 100;
inline constexpr uint16_t StoneFloor = 101;
inline constexpr uint16_t Water = 102;
inline constexpr uint16_t Wall = 103;
inline constexpr uint16_t StairsUp = 104;
inline constexpr uint16_t StairsDown = 105;
inline constexpr uint16_t Tree = 106;
inline constexpr uint16_t Coins = 107;
inline constexpr uint16_t Flower = 108;
inline constexpr uint16_t Chest = 109;
inline constexpr uint16_t HighestItem = Chest;

// Creature look types.
inline constexpr uint16_t CitizenOutfit = 1;
inline constexpr uint16_t RabbitOutfit = 2;

inline constexpr uint32_t GuideId = 0x80000001;
inline constexpr uint32_t RabbitId = 0x80000002;
inline constexpr const char* GuideReply = "Welcome, traveller. The stairs in the house lead up to the roof.";

// Aria starts south of the house door; three steps north stand her before
// the stairs up.
inline constexpr qentest::WirePosition Start{ 105, 99, 7 };
inline constexpr qentest::WirePosition SecondStart{ 96, 100, 7 };
inline constexpr qentest::WirePosition GuidePosition{ 102, 101, 7 };
inline constexpr qentest::WirePosition RabbitHome{ 100, 103, 7 };
inline constexpr qentest::WirePosition StairsUpPosition{ 105, 95, 7 };
inline constexpr qentest::WirePosition RoofLanding{ 105, 94, 6 };
inline constexpr qentest::WirePosition StairsDownPosition{ 105, 95, 6 };
inline constexpr qentest::WirePosition HouseLanding{ 105, 96, 7 };
inline constexpr qentest::WirePosition TowerStairsUp{ 103, 97, 6 };
inline constexpr qentest::WirePosition TowerLanding{ 103, 96, 5 };
inline constexpr qentest::WirePosition TowerStairsDown{ 104, 95, 5 };
inline constexpr qentest::WirePosition TowerReturn{ 104, 96, 6 };

}
