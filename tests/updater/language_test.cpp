#include "updater/language.h"
#include "updater/updatertexts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

using namespace qen::updater;

namespace {

// Sets or clears the variables one case needs and puts them back afterwards.
class ScopedEnvironment
{
public:
    void set(const char* name, std::optional<std::string> value)
    {
        const char* old = std::getenv(name);
        m_saved.push_back({ name, old ? std::optional<std::string>(old) : std::nullopt });
        apply(name, value);
    }
    ~ScopedEnvironment()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            apply(it->first.c_str(), it->second);
    }

private:
    static void apply(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

class LanguageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_home = std::filesystem::temp_directory_path() / ("qen-language-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_home / "Quennith74");
        m_env.set("XDG_DATA_HOME", m_home.string());
        for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" })
            m_env.set(name, std::nullopt);
    }
    void TearDown() override { std::filesystem::remove_all(m_home); }

    void writeSettings(const std::string& text)
    {
        std::ofstream(m_home / "Quennith74" / "config.kvml", std::ios::binary) << text;
    }

    std::filesystem::path m_home;
    ScopedEnvironment m_env;
};

} // namespace

TEST(UpdaterTexts, NormalizeAcceptsTwoLettersOrARegionSuffix)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        { "EN_us", "en" }, { "pt", "pt-BR" }, { "PT", "pt-BR" }, { "pt_PT", "pt-BR" }, { "pt-BR", "pt-BR" },
        { "es_ES.UTF-8", "es" }, { "pl", "pl" }, { "de", "fb" }, { "english", "fb" }, { "e", "fb" },
        { "", "fb" }, { "C", "fb" }, { "en.UTF-8", "fb" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalizeLanguage(c.text, "fb"), c.expected) << c.text;
}

TEST(UpdaterTexts, LocaleSettingIsTheFirstPrefixedLineOnly)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        { "qen_locale: \"pl\"\r\n", "pl" },
        { "window: 1\nqen_locale:\t'es' \t\r\nqen_locale: en\n", "es" },
        { "qen_locale: de\nqen_locale: en\n", "" },
        { " qen_locale: en\n", "" },
        { "QEN_LOCALE: en\n", "" },
        { "qen_locale: EN", "" },
        { "qen_locale: \"en'\n", "" },
        { "qen_locale: \"\n", "" },
        { "qen_locale:pt-BR", "pt-BR" },
        { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(readLocaleSetting(c.text), c.expected) << c.text;
}

TEST(UpdaterTexts, LookupTakesTheColumnFromTheFirstTwoLetters)
{
    EXPECT_EQ(lookupText("pt-BR", "updater.cancel"), "Cancelar");
    EXPECT_EQ(lookupText("fr", "updater.cancel"), "Cancel");
    EXPECT_EQ(lookupText("PL", "updater.cancel"), "Anuluj");
    EXPECT_EQ(lookupText("es", "updater.retry"), "Reintentar");
    EXPECT_EQ(lookupText("p", "updater.play"), "Play");
    EXPECT_EQ(lookupText("en", "updater.nothing"), "");
    EXPECT_EQ(lookupText("en", ""), "");
    for (const char* language : { "pt-BR", "en", "es", "pl" })
        EXPECT_EQ(lookupText(language, "updater.speed"), "{speed}/s");
}

TEST(UpdaterTexts, TableIsSortedAndComplete)
{
    for (size_t n = 1; n < updaterTexts.size(); ++n)
        EXPECT_LT(std::string(updaterTexts[n - 1].key), std::string(updaterTexts[n].key));
    for (const auto& row : updaterTexts) {
        for (const char* text : row.texts)
            EXPECT_NE(std::string(text), "") << row.key;
    }
}

TEST_F(LanguageTest, OptionThenSettingThenSystem)
{
    struct Case
    {
        const char* option;
        std::optional<std::string> settings;
        std::optional<std::string> lcAll;
        std::optional<std::string> lcMessages;
        std::optional<std::string> lang;
        const char* expected;
    };
    const Case cases[] = {
        { "EN_us", "qen_locale: pl\n", std::nullopt, std::nullopt, "es_ES.UTF-8", "en" },
        { "pt", std::nullopt, std::nullopt, std::nullopt, "en_GB.UTF-8", "pt-BR" },
        { "de", "qen_locale: \"pl\"\r\n", std::nullopt, std::nullopt, "es_ES.UTF-8", "pl" },
        { "de", "qen_locale: de\nqen_locale: en\n", std::nullopt, std::nullopt, "es_ES.UTF-8", "es" },
        { "", " qen_locale: en\n", std::nullopt, std::nullopt, "es_ES.UTF-8", "es" },
        { "", std::nullopt, std::nullopt, std::nullopt, "es_ES.UTF-8", "es" },
        { "", std::nullopt, "pl_PL.UTF-8", "en_US.UTF-8", "es_ES.UTF-8", "pl" },
        { "", std::nullopt, "", "en_US.UTF-8", "es_ES.UTF-8", "en" },
        // The C and POSIX locales, and none at all, are no choice: English.
        { "", std::nullopt, std::nullopt, std::nullopt, "C", "en" },
        { "", std::nullopt, std::nullopt, std::nullopt, "C.UTF-8", "en" },
        { "", std::nullopt, std::nullopt, std::nullopt, "C.utf8", "en" },
        { "", std::nullopt, std::nullopt, std::nullopt, "POSIX", "en" },
        { "", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "en" },
        { "", std::nullopt, "", "", "", "en" },
        // LC_ALL decides over a chosen LANG, C included.
        { "", std::nullopt, "C.UTF-8", std::nullopt, "es_ES.UTF-8", "en" },
        { "", std::nullopt, std::nullopt, "POSIX", "pl_PL.UTF-8", "en" },
        // Every other language ends in Portuguese; a name that only begins
        // with C is one.
        { "", std::nullopt, std::nullopt, std::nullopt, "de_DE.UTF-8", "pt-BR" },
        { "", std::nullopt, std::nullopt, std::nullopt, "Catalan", "pt-BR" },
        { "", std::nullopt, std::nullopt, std::nullopt, "en_GB.UTF-8", "en" },
        // Too large to be a settings file: skipped as a whole.
        { "", "qen_locale: en\n" + std::string(70000, 'x'), std::nullopt, std::nullopt, "es", "es" },
    };
    for (const Case& c : cases) {
        std::filesystem::remove(m_home / "Quennith74" / "config.kvml");
        if (c.settings)
            writeSettings(*c.settings);
        ScopedEnvironment env;
        env.set("LC_ALL", c.lcAll);
        env.set("LC_MESSAGES", c.lcMessages);
        env.set("LANG", c.lang);
        EXPECT_EQ(chooseLanguage(c.option), c.expected) << "option '" << c.option << "'";
    }
}

TEST_F(LanguageTest, SettingsFolderFollowsTheDataHome)
{
    writeSettings("qen_locale: pl\n");
    m_env.set("LANG", "en_US.UTF-8");
    EXPECT_EQ(localeSettingsPath(), (m_home / "Quennith74" / "config.kvml").string());
    EXPECT_EQ(chooseLanguage(""), "pl");

    // A relative data home is not one: ~/.local/share is read instead.
    m_env.set("XDG_DATA_HOME", "relative/folder");
    m_env.set("HOME", m_home.string() + "/home");
    EXPECT_EQ(localeSettingsPath(), m_home.string() + "/home/.local/share/Quennith74/config.kvml");
    EXPECT_EQ(chooseLanguage(""), "en");
}
