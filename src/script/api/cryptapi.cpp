#include "app/core/crypt.h"
#include "script/api/platformapi.h"
#include "script/luabinder.h"
#include "script/luainterface.h"

#include <string>
#include <string_view>

namespace script {

void registerCryptApi()
{
    using Text = const std::string&;
    Crypt* const crypt = &g_crypt;
    g_lua.registerSingletonClass("g_crypt");
    g_lua.bindSingletonFunction<std::string()>("g_crypt", "genUUID", &Crypt::genUUID, crypt);
    g_lua.bindSingletonFunction<bool(Text)>("g_crypt", "setMachineUUID", &Crypt::setMachineUUID, crypt);
    g_lua.bindSingletonFunction<std::string()>("g_crypt", "getMachineUUID", &Crypt::getMachineUUID, crypt);
    // The flag binds the text to this machine; a script that leaves it out gets
    // false.
    g_lua.bindSingletonFunction<std::string(std::string_view, bool)>("g_crypt", "encrypt", &Crypt::encrypt, crypt);
    g_lua.bindSingletonFunction<std::string(std::string_view, bool)>("g_crypt", "decrypt", &Crypt::decrypt, crypt);
    g_lua.bindSingletonFunction<void(Text, Text)>("g_crypt", "rsaSetPublicKey", &Crypt::rsaSetPublicKey, crypt);
    g_lua.bindSingletonFunction<void(Text, Text, Text)>("g_crypt", "rsaSetPrivateKey", &Crypt::rsaSetPrivateKey, crypt);
    g_lua.bindSingletonFunction<int() const>("g_crypt", "rsaGetSize", &Crypt::rsaGetSize, crypt);
    g_lua.bindSingletonFunction<std::string(std::string_view, bool), Crypt>("g_crypt", "crc32", &Crypt::crc32);
    g_lua.bindSingletonFunction<std::string(std::string_view), Crypt>("g_crypt", "sha256", &Crypt::sha256);
}

} // namespace script
