#pragma once

#include <cstdint>
#include <string>

// One market offer as read. The timestamp and counter are the key the
// cancel and accept requests send back.
struct MarketOffer
{
    uint32_t timestamp = 0;
    uint16_t counter = 0;
    uint8_t action = 0;
    uint16_t itemId = 0;
    uint16_t amount = 0;
    uint64_t price = 0;
    std::string playerName;
    uint8_t state = 0;
    uint16_t browseId = 0;
    uint8_t tier = 0;
};

// One row of an item's trade statistics; the time is the client's own.
struct MarketStatistics
{
    uint32_t time = 0;
    uint8_t type = 0;
    uint32_t transactions = 0;
    uint64_t totalPrice = 0;
    uint64_t highestPrice = 0;
    uint64_t lowestPrice = 0;
};
