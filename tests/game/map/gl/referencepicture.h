#pragma once

#include "graphics/image.h"

#include <fstream>
#include <sstream>
#include <string>

// A picture of tests/data/game/map/, decoded; null when missing.
inline ImagePtr referencePicture(const std::string& name)
{
    std::ifstream in(std::string(QEN_TEST_DATA_DIR) + "/game/map/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();
    return Image::loadFromMemory(reinterpret_cast<const uint8_t*>(data.data()), data.size());
}
