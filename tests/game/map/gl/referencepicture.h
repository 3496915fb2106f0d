#pragma once

#include "graphics/textures/image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// A picture of tests/data/game/map/, decoded; null when missing.
inline ImagePtr referencePicture(const std::string& name)
{
    // Appended in place: GCC 12 sees a false overflow in the moves of a
    // chain of operator+ on a short string.
    std::string path = QEN_TEST_DATA_DIR "/game/map/";
    path += name;
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();
    return Image::loadFromMemory(reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

// Same size and every pixel within ±1 a colour channel; the first
// mismatches are reported.
inline testing::AssertionResult samePicture(const Image& got, const Image& want)
{
    if (got.getSize() != want.getSize())
        return testing::AssertionFailure() << "size " << got.getSize().width << "x" << got.getSize().height << " want "
                                           << want.getSize().width << "x" << want.getSize().height;
    const int gotBpp = got.getBpp();
    const int wantBpp = want.getBpp();
    int wrong = 0;
    testing::AssertionResult result = testing::AssertionFailure();
    for (int y = 0; y < want.getSize().height; ++y) {
        for (int x = 0; x < want.getSize().width; ++x) {
            const size_t index = static_cast<size_t>(y) * want.getSize().width + x;
            const uint8_t* g = &got.getPixels()[index * gotBpp];
            const uint8_t* w = &want.getPixels()[index * wantBpp];
            for (int c = 0; c < 3; ++c) {
                if (std::abs(g[c] - w[c]) <= 1)
                    continue;
                if (++wrong <= 5)
                    result << "at " << x << "," << y << ": got " << int(g[0]) << "," << int(g[1]) << "," << int(g[2]) << " want "
                           << int(w[0]) << "," << int(w[1]) << "," << int(w[2]) << "; ";
                break;
            }
        }
    }
    if (wrong == 0)
        return testing::AssertionSuccess();
    return result << wrong << " pixels differ";
}
