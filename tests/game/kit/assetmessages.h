#pragma once

#include "game/things/appearances/appearances.pb.h"
#include "game/things/appearances/sounds.pb.h"
#include "game/things/appearances/staticdata.pb.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qentest {

namespace appearances = kvengine::protobuf::appearances;
namespace sounds = kvengine::protobuf::sounds;
namespace staticdata = kvengine::protobuf::staticdata;

// One frame group of `phases` phases over the sprite ids, with a
// synchronous animation of 100 ms phases when there is more than one.
appearances::FrameGroup* addFrameGroup(appearances::Appearance& appearance, appearances::FIXED_FRAME_GROUP role,
                                       const std::vector<uint32_t>& spriteIds, uint32_t phases = 1);
appearances::Appearance* addObject(appearances::Appearances& file, uint32_t id, const std::vector<uint32_t>& spriteIds);

staticdata::Creature* addMonster(staticdata::Staticdata& file, uint32_t raceId, const std::string& name, int32_t looktype);

sounds::Sound* addSound(sounds::Sounds& file, uint32_t id, const std::string& fileName);

// Any of the three as the bytes of its file.
std::string fileBytes(const google::protobuf::Message& message);

}
