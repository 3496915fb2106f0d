#include "app/core/crypt.h"
#include "script/api/framework/platformapi.h"
#include "script/luabinder.h"
#include "script/luainterface.h"

#include <string>

namespace script {
namespace {

// Scripts seal to this machine and pass whole strings: a zero byte inside is
// part of the text.
std::string encrypt(const std::string& text) { return g_crypt.encrypt(text, true); }
std::string decrypt(const std::string& text) { return g_crypt.decrypt(text, true); }
std::string sha256(const std::string& text) { return Crypt::sha256(text); }
std::string crc32(const std::string& text, bool upperCase) { return Crypt::crc32(text, upperCase); }

}

void registerCryptApi()
{
    using Text = const std::string&;
    Crypt* const crypt = &g_crypt;
    g_lua.registerSingletonClass("g_crypt");
    g_lua.bindSingletonFunction<std::string()>("g_crypt", "genUUID", &Crypt::genUUID, crypt);
    g_lua.bindSingletonFunction<bool(Text)>("g_crypt", "setMachineUUID", &Crypt::setMachineUUID, crypt);
    g_lua.bindSingletonFunction<std::string()>("g_crypt", "getMachineUUID", &Crypt::getMachineUUID, crypt);
    g_lua.bindSingletonFunction<std::string(Text), Crypt>("g_crypt", "encrypt", &encrypt);
    g_lua.bindSingletonFunction<std::string(Text), Crypt>("g_crypt", "decrypt", &decrypt);
    g_lua.bindSingletonFunction<void(Text, Text)>("g_crypt", "rsaSetPublicKey", &Crypt::rsaSetPublicKey, crypt);
    g_lua.bindSingletonFunction<void(Text, Text, Text)>("g_crypt", "rsaSetPrivateKey", &Crypt::rsaSetPrivateKey, crypt);
    g_lua.bindSingletonFunction<int() const>("g_crypt", "rsaGetSize", &Crypt::rsaGetSize, crypt);
    g_lua.bindSingletonFunction<std::string(Text, bool), Crypt>("g_crypt", "crc32", &crc32);
    g_lua.bindSingletonFunction<std::string(Text), Crypt>("g_crypt", "sha256", &sha256);
}

} // namespace script
