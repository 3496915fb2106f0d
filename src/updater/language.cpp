#include "updater/language.h"

#include "updater/fs.h"

#include <cstdlib>
#include <cstring>
#include <exception>

namespace qen::updater {

namespace {

constexpr uint64_t MaxSettingsBytes = 65536;
constexpr size_t MaxFolderLength = 4096;
constexpr std::string_view LocalePrefix = "qen_locale:";

char foldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string dataHome()
{
    // An unset, empty or relative XDG_DATA_HOME means ~/.local/share.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/' && std::strlen(xdg) < MaxFolderLength)
        return xdg;
    if (const char* home = std::getenv("HOME"); home && home[0] == '/' && std::strlen(home) < MaxFolderLength)
        return std::string(home) + "/.local/share";
    return {};
}

// The C and POSIX locales, with or without a character set or modifier,
// stand for no choice of language rather than for one.
bool isUnchosenLocale(std::string_view value)
{
    const std::string_view name = value.substr(0, value.find_first_of(".@"));
    return name == "C" || name == "POSIX";
}

} // namespace

std::string normalizeLanguage(std::string_view text, std::string_view fallback)
{
    if (text.size() < 2 || (text.size() > 2 && text[2] != '_' && text[2] != '-'))
        return std::string(fallback);
    const char first = foldAscii(text[0]);
    const char second = foldAscii(text[1]);
    if (first == 'p' && second == 't')
        return "pt-BR";
    if (first == 'e' && second == 's')
        return "es";
    if (first == 'p' && second == 'l')
        return "pl";
    if (first == 'e' && second == 'n')
        return "en";
    return std::string(fallback);
}

std::string readLocaleSetting(std::string_view settingsText)
{
    std::string_view rest = settingsText;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.substr(0, LocalePrefix.size()) != LocalePrefix)
            continue;

        std::string_view value = line.substr(LocalePrefix.size());
        while (!value.empty() && isBlank(value.front()))
            value.remove_prefix(1);
        while (!value.empty() && (isBlank(value.back()) || value.back() == '\r'))
            value.remove_suffix(1);
        if (value.size() > 1 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (value == "pt-BR" || value == "en" || value == "es" || value == "pl")
            return std::string(value);
        return {};
    }
    return {};
}

std::string localeSettingsPath()
{
    const std::string home = dataHome();
    return home.empty() ? std::string() : home + "/Quennith74/config.kvml";
}

std::string systemLanguage()
{
    for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        if (const char* value = std::getenv(name); value && value[0] != '\0')
            return isUnchosenLocale(value) ? "en" : normalizeLanguage(value, "pt-BR");
    }
    // No locale at all, as on a minimal system: nobody chose a language.
    return "en";
}

std::string chooseLanguage(std::string_view langOption)
{
    if (std::string code = normalizeLanguage(langOption, ""); !code.empty())
        return code;

    if (const std::string path = localeSettingsPath(); !path.empty()) {
        std::string text;
        bool read = false;
        try {
            read = stdFs().readFile(path, text, MaxSettingsBytes);
        } catch (const std::exception&) {
            // A folder name the file system cannot take skips the setting.
        }
        if (read) {
            if (std::string code = normalizeLanguage(readLocaleSetting(text), ""); !code.empty())
                return code;
        }
    }
    return systemLanguage();
}

} // namespace qen::updater
