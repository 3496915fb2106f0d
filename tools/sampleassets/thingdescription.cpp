#include "thingdescription.h"

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace sampleassets {

namespace {

// Attribute bytes of client 772 and the number of 16-bit values each carries.
struct Flag
{
    uint8_t byte;
    int values;
};

const std::map<std::string, Flag>& flags()
{
    static const std::map<std::string, Flag> table = {
        { "ground", { 0, 1 } },          { "bottom", { 2, 0 } },      { "top", { 3, 0 } },
        { "stackable", { 5, 0 } },       { "notwalkable", { 12, 0 } }, { "notmoveable", { 13, 0 } },
        { "blockprojectile", { 14, 0 } }, { "pickupable", { 16, 0 } }, { "light", { 21, 2 } },
        { "floorchange", { 23, 0 } },    { "elevation", { 25, 1 } },   { "animate", { 27, 0 } },
        { "minimap", { 28, 1 } },        { "fullground", { 30, 0 } },
    };
    return table;
}

long number(std::istringstream& words, const std::string& what, long low, long high)
{
    std::string text;
    if (!(words >> text))
        throw std::runtime_error(what + " needs a number");
    size_t used = 0;
    long value = 0;
    try {
        value = std::stol(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || value < low || value > high)
        throw std::runtime_error(what + " '" + text + "' is not a number from " + std::to_string(low) + " to " + std::to_string(high));
    return value;
}

void putU16(std::string& out, long value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

ThingEntry parse(const std::string& text)
{
    std::istringstream words(text);
    ThingEntry entry;
    words >> entry.category;
    entry.id = static_cast<uint16_t>(number(words, "the id", 1, 0xFFFF));
    if (!(words >> entry.image))
        throw std::runtime_error("no image");
    std::string word;
    while (words >> word) {
        if (word == "size") {
            entry.width = static_cast<uint8_t>(number(words, "size", 1, 4));
            entry.height = static_cast<uint8_t>(number(words, "size", 1, 4));
        } else if (word == "patterns") {
            entry.patternX = static_cast<uint8_t>(number(words, "patterns", 1, 8));
            entry.patternY = static_cast<uint8_t>(number(words, "patterns", 1, 8));
        } else if (word == "phases") {
            entry.phases = static_cast<uint8_t>(number(words, "phases", 1, 32));
        } else if (const auto flag = flags().find(word); flag != flags().end()) {
            entry.attributes += static_cast<char>(flag->second.byte);
            for (int i = 0; i < flag->second.values; ++i)
                putU16(entry.attributes, number(words, word, 0, 0xFFFF));
        } else {
            throw std::runtime_error("unknown word '" + word + "'");
        }
    }
    return entry;
}

}

ThingDescription ThingDescription::read(const std::filesystem::path& file)
{
    std::ifstream in(file);
    if (!in)
        throw std::runtime_error(file.string() + ": cannot be read");
    ThingDescription description;
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        const size_t start = text.find_first_not_of(" \t\r");
        if (start == std::string::npos || text[start] == '#')
            continue;
        const std::string where = file.string() + ":" + std::to_string(line);
        try {
            ThingEntry entry = parse(text);
            entry.line = line;
            description.add(std::move(entry));
        } catch (const std::runtime_error& error) {
            throw std::runtime_error(where + ": " + error.what());
        }
    }
    if (description.items.empty())
        throw std::runtime_error(file.string() + ": no items");
    return description;
}

void ThingDescription::add(ThingEntry entry)
{
    std::vector<ThingEntry>* list = nullptr;
    uint16_t first = 1;
    if (entry.category == "item") {
        list = &items;
        first = 100;
    } else if (entry.category == "outfit") {
        list = &outfits;
    } else if (entry.category == "effect") {
        list = &effects;
    } else if (entry.category == "missile") {
        list = &missiles;
    } else {
        throw std::runtime_error("unknown category '" + entry.category + "'");
    }
    const auto expected = static_cast<uint16_t>(first + list->size());
    if (entry.id != expected)
        throw std::runtime_error(entry.category + " " + std::to_string(entry.id) + " where " + std::to_string(expected) +
                                 " comes next");
    list->push_back(std::move(entry));
}

}
