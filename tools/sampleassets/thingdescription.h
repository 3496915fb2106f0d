#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sampleassets {

// One thing type as the description names it: what it is drawn from, its
// shape and its flags, ready to be written as a client-772 record.
struct ThingEntry
{
    std::string category;
    uint16_t id{ 0 };
    std::string image;
    uint8_t width{ 1 };
    uint8_t height{ 1 };
    uint8_t patternX{ 1 };
    uint8_t patternY{ 1 };
    uint8_t phases{ 1 };
    // The attribute bytes with their payloads, in the order given.
    std::string attributes;
    // Where the description said it, for messages.
    int line{ 0 };
};

// The types of a description file by category, each in id order from its
// category's first id. Throws std::runtime_error naming the file and line
// of the first fault.
class ThingDescription
{
public:
    static ThingDescription read(const std::filesystem::path& file);

    std::vector<ThingEntry> items;
    std::vector<ThingEntry> outfits;
    std::vector<ThingEntry> effects;
    std::vector<ThingEntry> missiles;

private:
    void add(ThingEntry entry);
};

}
