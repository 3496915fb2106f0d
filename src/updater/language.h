#pragma once

#include <string>
#include <string_view>

namespace qen::updater {

// Paths and texts are UTF-8 from end to end here, so the updater has no
// wide-to-UTF-8 conversion.

// The window's language: the "--lang=" value, else the language saved in
// the scripts' settings file, else the system's; always one of "en", "es",
// "pl" and "pt-BR".
std::string chooseLanguage(std::string_view langOption);

// "pt", "PT", "pt_PT" and "pt-BR" give "pt-BR"; likewise "en", "es" and "pl".
// Anything else gives the fallback unchanged.
std::string normalizeLanguage(std::string_view text, std::string_view fallback);

// The "qen_locale:" value of the first line that starts with it, when it is
// one of the four codes; otherwise empty.
std::string readLocaleSetting(std::string_view settingsText);

// ${XDG_DATA_HOME:-~/.local/share}/Quennith74/config.kvml; empty when
// neither variable gives an absolute folder.
std::string localeSettingsPath();

// The first non-empty of LC_ALL, LC_MESSAGES and LANG as a code; "en" for
// the C and POSIX locales and when none is set, "pt-BR" for any other.
std::string systemLanguage();

} // namespace qen::updater
