#pragma once

// Soundbank records written for a test, one call a record.

#include "game/things/appearances/sounds.pb.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace soundbank {

namespace proto = kvengine::protobuf::sounds;

inline void addSound(proto::Sounds& bank, uint32_t id, const std::string& file)
{
    auto* sound = bank.add_sound();
    sound->set_id(id);
    sound->set_filename(file);
}

inline void addEffect(proto::Sounds& bank, uint32_t id, uint32_t type, std::vector<uint32_t> random, uint32_t simple = 0)
{
    auto* effect = bank.add_numeric_sound_effect();
    effect->set_id(id);
    effect->set_numeric_sound_type(static_cast<proto::ENumericSoundType>(type));
    if (simple)
        effect->mutable_simple_sound_effect()->set_sound_id(simple);
    for (const uint32_t sound : random)
        effect->mutable_random_sound_effect()->add_random_sound_id(sound);
}

inline void addStream(proto::Sounds& bank, uint32_t id, std::vector<uint32_t> types, uint32_t distance,
                      std::vector<std::pair<uint32_t, uint32_t>> soundAndCount)
{
    auto* stream = bank.add_ambience_object_stream();
    stream->set_id(id);
    for (const uint32_t type : types)
        stream->add_counted_appearance_types(type);
    stream->set_max_sound_distance(distance);
    for (const auto& [sound, count] : soundAndCount) {
        auto* effect = stream->add_sound_effects();
        effect->set_looping_sound_id(sound);
        effect->set_count(count);
    }
}

}
