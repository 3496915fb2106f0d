#include "game/kit/assetmessages.h"

namespace qentest {

appearances::FrameGroup* addFrameGroup(appearances::Appearance& appearance, appearances::FIXED_FRAME_GROUP role,
                                       const std::vector<uint32_t>& spriteIds, uint32_t phases)
{
    appearances::FrameGroup* group = appearance.add_frame_group();
    group->set_fixed_frame_group(role);
    appearances::SpriteInfo* info = group->mutable_sprite_info();
    info->set_pattern_width(1);
    info->set_pattern_height(1);
    info->set_pattern_depth(1);
    info->set_layers(1);
    for (uint32_t id : spriteIds)
        info->add_sprite_id(id);
    if (phases > 1) {
        appearances::SpriteAnimation* animation = info->mutable_animation();
        animation->set_synchronized(true);
        for (uint32_t i = 0; i < phases; ++i) {
            appearances::SpritePhase* phase = animation->add_sprite_phase();
            phase->set_duration_min(100);
            phase->set_duration_max(100);
        }
    }
    return group;
}

appearances::Appearance* addObject(appearances::Appearances& file, uint32_t id, const std::vector<uint32_t>& spriteIds)
{
    appearances::Appearance* object = file.add_object();
    object->set_id(id);
    addFrameGroup(*object, appearances::FIXED_FRAME_GROUP_OBJECT_INITIAL, spriteIds);
    return object;
}

staticdata::Creature* addMonster(staticdata::Staticdata& file, uint32_t raceId, const std::string& name, int32_t looktype)
{
    staticdata::Creature* monster = file.add_monsters();
    monster->set_raceid(raceId);
    monster->set_name(name);
    monster->mutable_outfit()->set_looktype(looktype);
    return monster;
}

sounds::Sound* addSound(sounds::Sounds& file, uint32_t id, const std::string& fileName)
{
    sounds::Sound* sound = file.add_sound();
    sound->set_id(id);
    sound->set_filename(fileName);
    return sound;
}

std::string fileBytes(const google::protobuf::Message& message)
{
    std::string bytes;
    message.SerializeToString(&bytes);
    return bytes;
}

}
