#include "updater/updatersettings.h"

#include <string_view>

namespace qen::updater {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

} // namespace

UpdaterSettings buildUpdaterSettings()
{
    UpdaterSettings settings;
    settings.host = QEN_UPDATER_HOST;
    settings.exeName = QEN_UPDATER_EXE_NAME;
    // CMake checked that the key is 64 hex digits.
    constexpr std::string_view key = QEN_UPDATER_PUBLIC_KEY;
    static_assert(key.size() == 64);
    for (size_t i = 0; i < settings.publicKey.size(); ++i)
        settings.publicKey[i] = static_cast<uint8_t>(hexDigit(key[2 * i]) << 4 | hexDigit(key[2 * i + 1]));
    return settings;
}

} // namespace qen::updater
