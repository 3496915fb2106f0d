#include "net/inputmessage.h"
#include "net/outputmessage.h"
#include "script/luabinder.h"
#include "script/luainterface.h"

#include <memory>

namespace script {

void registerMessageApi()
{
    g_lua.registerClass("InputMessage");
    g_lua.bindSingletonFunction("InputMessage", "create", [](LuaInterface* lua) {
        lua->pushObject(std::make_shared<InputMessage>());
        return 1;
    });
    g_lua.bindClassMemberFunction<InputMessage, void(const std::string&)>("setBuffer", &InputMessage::setBuffer);
    g_lua.bindClassMemberFunction<InputMessage, uint8_t()>("getU8", &InputMessage::getU8);
    g_lua.bindClassMemberFunction<InputMessage, uint16_t()>("getU16", &InputMessage::getU16);
    g_lua.bindClassMemberFunction<InputMessage, uint32_t()>("getU32", &InputMessage::getU32);
    g_lua.bindClassMemberFunction<InputMessage, uint64_t()>("getU64", &InputMessage::getU64);
    g_lua.bindClassMemberFunction<InputMessage, std::string()>("getString", &InputMessage::getString);
    g_lua.bindClassMemberFunction<InputMessage, bool(int)>("decryptRsa", &InputMessage::decryptRsa);
    g_lua.bindClassMemberFunction<InputMessage, int32_t() const>("getReadSize", &InputMessage::getReadSize);
    g_lua.bindClassMemberFunction<InputMessage, int32_t() const>("getUnreadSize", &InputMessage::getUnreadSize);
    g_lua.bindClassMemberFunction<InputMessage, uint16_t() const>("getMessageSize", &InputMessage::getMessageSize);
    g_lua.bindClassMemberFunction<InputMessage, bool() const>("eof", &InputMessage::eof);
    g_lua.bindClassMemberFunction<InputMessage, uint8_t()>("peekU8", &InputMessage::peekU8);
    g_lua.bindClassMemberFunction<InputMessage, uint16_t()>("peekU16", &InputMessage::peekU16);
    g_lua.bindClassMemberFunction<InputMessage, uint32_t()>("peekU32", &InputMessage::peekU32);
    g_lua.bindClassMemberFunction<InputMessage, uint64_t()>("peekU64", &InputMessage::peekU64);
    g_lua.bindClassMemberFunction<InputMessage, std::string() const>("getBuffer", &InputMessage::getBuffer);
    g_lua.bindClassMemberFunction<InputMessage, void(uint16_t)>("skipBytes", &InputMessage::skipBytes);

    g_lua.registerClass("OutputMessage");
    g_lua.bindSingletonFunction("OutputMessage", "create", [](LuaInterface* lua) {
        lua->pushObject(std::make_shared<OutputMessage>());
        return 1;
    });
    g_lua.bindClassMemberFunction<OutputMessage, void()>("reset", &OutputMessage::reset);
    g_lua.bindClassMemberFunction<OutputMessage, void(const std::string&)>("setBuffer", &OutputMessage::setBuffer);
    g_lua.bindClassMemberFunction<OutputMessage, void(uint8_t)>("addU8", &OutputMessage::addU8);
    g_lua.bindClassMemberFunction<OutputMessage, void(uint16_t)>("addU16", &OutputMessage::addU16);
    g_lua.bindClassMemberFunction<OutputMessage, void(uint32_t)>("addU32", &OutputMessage::addU32);
    g_lua.bindClassMemberFunction<OutputMessage, void(uint64_t)>("addU64", &OutputMessage::addU64);
    g_lua.bindClassMemberFunction<OutputMessage, void(std::string_view)>("addBytes", &OutputMessage::addBytes);
    g_lua.bindClassMemberFunction<OutputMessage, void(int, uint8_t)>("addPaddingBytes", &OutputMessage::addPaddingBytes);
    g_lua.bindClassMemberFunction<OutputMessage, void(std::string_view)>("addString", &OutputMessage::addString);
    g_lua.bindClassMemberFunction<OutputMessage, void()>("encryptRsa", &OutputMessage::encryptRsa);
    g_lua.bindClassMemberFunction<OutputMessage, uint16_t() const>("getMessageSize", &OutputMessage::getMessageSize);
    g_lua.bindClassMemberFunction<OutputMessage, void(uint16_t)>("setMessageSize", &OutputMessage::setMessageSize);
    g_lua.bindClassMemberFunction<OutputMessage, uint16_t() const>("getWritePos", &OutputMessage::getWritePos);
    g_lua.bindClassMemberFunction<OutputMessage, void(uint16_t)>("setWritePos", &OutputMessage::setWritePos);
    g_lua.bindClassMemberFunction<OutputMessage, std::string() const>("getBuffer", &OutputMessage::getBuffer);
}

}
