#include "script/api/records/soundeffectdataconversion.h"

#include "script/luainterface.h"
#include "script/luavaluecasts.h"
#include "sound/manager/soundeffectdata.h"

using luavalue::setField;

namespace {

void pushRange(const SoundEffectData::Range& range)
{
    g_lua.createTable(0, 2);
    setField("min", range.min);
    setField("max", range.max);
}

} // namespace

int push_luavalue(const SoundEffectData& effect)
{
    luavalue::checkStack(3);
    g_lua.createTable(0, 6);
    setField("clientId", effect.clientId);
    setField("type", effect.type);
    pushRange(effect.randomPitch);
    g_lua.setField("randomPitch");
    pushRange(effect.randomVolume);
    g_lua.setField("randomVolume");
    setField("soundId", effect.soundId);
    setField("randomSoundId", effect.randomSoundId);
    return 1;
}
