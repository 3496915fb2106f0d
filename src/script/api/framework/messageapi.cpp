#include "net/declarations.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"
#include "script/api/framework/networkapi.h"
#include "script/luabinder.h"
#include "script/luainterface.h"

#include <memory>
#include <string>
#include <string_view>

namespace script {
namespace {

InputMessagePtr createInputMessage() { return std::make_shared<InputMessage>(); }
OutputMessagePtr createOutputMessage() { return std::make_shared<OutputMessage>(); }

}

void registerMessageApi()
{
    using In = InputMessage;
    g_lua.registerClass("InputMessage");
    g_lua.bindClassStaticFunction<In, InputMessagePtr()>("create", &createInputMessage);
    g_lua.bindClassMemberFunction<In, void(const std::string&)>("setBuffer", &In::setBuffer);
    g_lua.bindClassMemberFunction<In, std::string_view() const>("getBuffer", &In::getBuffer);
    g_lua.bindClassMemberFunction<In, void(uint16_t)>("skipBytes", &In::skipBytes);
    g_lua.bindClassMemberFunction<In, uint8_t()>("getU8", &In::getU8);
    g_lua.bindClassMemberFunction<In, uint16_t()>("getU16", &In::getU16);
    g_lua.bindClassMemberFunction<In, uint32_t()>("getU32", &In::getU32);
    g_lua.bindClassMemberFunction<In, uint64_t()>("getU64", &In::getU64);
    g_lua.bindClassMemberFunction<In, std::string()>("getString", &In::getString);
    g_lua.bindClassMemberFunction<In, uint8_t()>("peekU8", &In::peekU8);
    g_lua.bindClassMemberFunction<In, uint16_t()>("peekU16", &In::peekU16);
    g_lua.bindClassMemberFunction<In, uint32_t()>("peekU32", &In::peekU32);
    g_lua.bindClassMemberFunction<In, uint64_t()>("peekU64", &In::peekU64);
    g_lua.bindClassMemberFunction<In, bool(int)>("decryptRsa", &In::decryptRsa);
    g_lua.bindClassMemberFunction<In, int32_t() const>("getReadSize", &In::getReadSize);
    g_lua.bindClassMemberFunction<In, int32_t() const>("getUnreadSize", &In::getUnreadSize);
    g_lua.bindClassMemberFunction<In, uint16_t() const>("getMessageSize", &In::getMessageSize);
    g_lua.bindClassMemberFunction<In, bool() const>("eof", &In::eof);

    using Out = OutputMessage;
    g_lua.registerClass("OutputMessage");
    g_lua.bindClassStaticFunction<Out, OutputMessagePtr()>("create", &createOutputMessage);
    g_lua.bindClassMemberFunction<Out, void(const std::string&)>("setBuffer", &Out::setBuffer);
    g_lua.bindClassMemberFunction<Out, std::string_view() const>("getBuffer", &Out::getBuffer);
    g_lua.bindClassMemberFunction<Out, void()>("reset", &Out::reset);
    g_lua.bindClassMemberFunction<Out, void(uint8_t)>("addU8", &Out::addU8);
    g_lua.bindClassMemberFunction<Out, void(uint16_t)>("addU16", &Out::addU16);
    g_lua.bindClassMemberFunction<Out, void(uint32_t)>("addU32", &Out::addU32);
    g_lua.bindClassMemberFunction<Out, void(uint64_t)>("addU64", &Out::addU64);
    g_lua.bindClassMemberFunction<Out, void(std::string_view)>("addString", &Out::addString);
    g_lua.bindClassMemberFunction<Out, void(std::string_view)>("addBytes", &Out::addBytes);
    g_lua.bindClassMemberFunction<Out, void(int, uint8_t)>("addPaddingBytes", &Out::addPaddingBytes);
    g_lua.bindClassMemberFunction<Out, void()>("encryptRsa", &Out::encryptRsa);
    g_lua.bindClassMemberFunction<Out, uint16_t() const>("getMessageSize", &Out::getMessageSize);
    g_lua.bindClassMemberFunction<Out, void(uint16_t)>("setMessageSize", &Out::setMessageSize);
    g_lua.bindClassMemberFunction<Out, uint16_t() const>("getWritePos", &Out::getWritePos);
    g_lua.bindClassMemberFunction<Out, void(uint16_t)>("setWritePos", &Out::setWritePos);
}

}
