#include "script/api/records/sounddebugluavalues.h"

#include "game/luavalues/gameluavalues.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

namespace {

void setNumberField(const char* key, double value)
{
    g_lua.pushNumber(value);
    g_lua.setField(key);
}

void setBoolField(const char* key, bool value)
{
    g_lua.pushBoolean(value);
    g_lua.setField(key);
}

void setStringField(const char* key, const std::string& value)
{
    g_lua.pushString(value);
    g_lua.setField(key);
}

// Ids are 32-bit unsigned: a number keeps those from 2^31 up positive.
void setUnsignedField(const char* key, uint32_t value) { setNumberField(key, static_cast<double>(value)); }

template<typename T>
void setListField(const char* key, const std::vector<T>& elements)
{
    g_lua.createTable(static_cast<int>(elements.size()), 0);
    int index = 0;
    for (const T& element : elements) {
        push_luavalue(element);
        g_lua.rawSeti(++index);
    }
    g_lua.setField(key);
}

}

int push_luavalue(const SoundChannelStats& channel)
{
    g_lua.createTable(0, 6);
    luavalue::setIntField("id", channel.id);
    setStringField("name", channel.name);
    setNumberField("gain", channel.gain);
    setBoolField("enabled", channel.enabled);
    luavalue::setIntField("activeSources", channel.activeSources);
    setNumberField("activity", channel.activity);
    return 1;
}

int push_luavalue(const SoundSourceStats& source)
{
    g_lua.createTable(0, 10);
    setStringField("name", source.name);
    setStringField("channelName", source.channelName);
    setStringField("kind", source.kind);
    luavalue::setIntField("channelId", source.channelId);
    setNumberField("gain", source.gain);
    luavalue::setField("position", source.position);
    setBoolField("relative", source.relative);
    setBoolField("looping", source.looping);
    setBoolField("streaming", source.streaming);
    setBoolField("combined", source.combined);
    return 1;
}

int push_luavalue(const SoundItemStats& item)
{
    g_lua.createTable(0, 7);
    setUnsignedField("itemId", item.itemId);
    setUnsignedField("effectId", item.effectId);
    setUnsignedField("audioFileId", item.audioFileId);
    luavalue::setIntField("itemCount", item.itemCount);
    setNumberField("distance", item.distance);
    // The invalid position pushes nil, which leaves the key out.
    luavalue::setField("position", item.position);
    setStringField("fileName", item.fileName);
    return 1;
}

int push_luavalue(const SoundEventStats& event)
{
    g_lua.createTable(0, 11);
    setUnsignedField("soundEffectId", event.soundEffectId);
    setUnsignedField("audioFileId", event.audioFileId);
    setUnsignedField("soundSource", event.soundSource);
    luavalue::setIntField("channelId", event.channelId);
    setNumberField("gain", event.gain);
    setNumberField("distance", event.distance);
    setNumberField("timestamp", static_cast<double>(event.timestamp));
    luavalue::setIntField("ageMs", event.ageMs);
    setBoolField("secondary", event.secondary);
    luavalue::setField("position", event.position);
    setStringField("fileName", event.fileName);
    return 1;
}

int push_luavalue(const SoundDebugSnapshot& snapshot)
{
    g_lua.createTable(0, 9);
    setBoolField("audioEnabled", snapshot.audioEnabled);
    setBoolField("debugMode", snapshot.debugMode);
    luavalue::setIntField("masterVolume", snapshot.masterVolume);
    setNumberField("masterActivity", snapshot.masterActivity);
    luavalue::setIntField("totalSources", snapshot.totalSources);
    setListField("channels", snapshot.channels);
    setListField("sources", snapshot.sources);
    setListField("items", snapshot.items);
    setListField("events", snapshot.events);
    return 1;
}
