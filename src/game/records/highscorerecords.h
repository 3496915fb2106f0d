#pragma once

#include <cstdint>
#include <string>
#include <tuple>

// One page of a highscore ranking reaches the scripts as arrays in wire
// order; points are numbers, exact below 2^53.

// {id, name}.
using HighscoreVocation = std::tuple<uint32_t, std::string>;
// {id, name}.
using HighscoreCategory = std::tuple<uint8_t, std::string>;
// {rank, name, title, vocation, world, level, flag, points}.
using HighscoreEntry = std::tuple<uint32_t, std::string, std::string, uint8_t, std::string, uint16_t, uint8_t, uint64_t>;
