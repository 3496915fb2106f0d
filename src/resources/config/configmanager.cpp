#include "resources/config/configmanager.h"

#include "app/core/logger.h"
#include "resources/resourcemanager.h"

#include <INIReader.h>

#include <algorithm>
#include <limits>

ConfigManager g_configs;

namespace {

constexpr const char* MissingFileName = "Must provide a configuration file to load.";

// Out-of-range values are held at the limits of their field rather than
// wrapped around.
template<typename T>
T clampTo(long value, long minimum = std::numeric_limits<T>::min())
{
    return static_cast<T>(std::clamp<long>(value, minimum, std::numeric_limits<T>::max()));
}

}

void ConfigManager::init()
{
    m_settings = std::make_shared<Config>();
    loadPublicConfig("config.ini");
}

void ConfigManager::terminate()
{
    if (m_settings) {
        m_settings->save();
        m_settings->unload();
        m_settings.reset();
    }
    for (const ConfigPtr& config : m_configs)
        config->unload();
    m_configs.clear();
}

void ConfigManager::loadPublicConfig(const std::string& file)
{
    try {
        const std::string content = g_resources.readFileContents(file);
        const INIReader reader(content.data(), content.size());
        if (reader.ParseError() < 0) {
            g_logger.error("Failed to read config kvml '{}''", file);
            return;
        }

        PublicConfig& config = m_publicConfig;
        config.maxAtlasSize =
            clampTo<uint16_t>(reader.GetInteger("graphics", "maxAtlasSize", config.maxAtlasSize), PublicConfig::MinAtlasSize);
        config.mapAtlasSize = clampTo<int16_t>(reader.GetInteger("graphics", "mapAtlasSize", config.mapAtlasSize));
        config.foregroundAtlasSize =
            clampTo<int16_t>(reader.GetInteger("graphics", "foregroundAtlasSize", config.foregroundAtlasSize));

        config.widgetFont = reader.Get("font", "widget", config.widgetFont);
        config.staticTextFont = reader.Get("font", "static-text", config.staticTextFont);
        config.animatedTextFont = reader.Get("font", "animated-text", config.animatedTextFont);
        config.creatureTextFont = reader.Get("font", "creature-text", config.creatureTextFont);
        config.itemCountFont = reader.Get("font", "item-count", config.itemCountFont);
        config.allowUnencryptedLogin = reader.GetBoolean("game", "allowUnencryptedLogin", config.allowUnencryptedLogin);
    } catch (const std::exception& e) {
        g_logger.error("Failed to parse public config '{}': {}", file, e.what());
    }
}

ConfigPtr ConfigManager::loadSettings(const std::string& file)
{
    if (file.empty()) {
        g_logger.error(MissingFileName);
        return nullptr;
    }
    if (!m_settings)
        return nullptr;
    return m_settings->load(file) ? m_settings : nullptr;
}

void ConfigManager::saveSettings()
{
    if (m_settings)
        m_settings->save();
}

ConfigPtr ConfigManager::get(const std::string& file) const
{
    const auto it = std::find_if(m_configs.begin(), m_configs.end(),
                                 [&](const ConfigPtr& config) { return config->getFileName() == file; });
    return it != m_configs.end() ? *it : nullptr;
}

ConfigPtr ConfigManager::load(const std::string& file)
{
    if (file.empty()) {
        g_logger.error(MissingFileName);
        return nullptr;
    }
    if (ConfigPtr config = get(file))
        return config;
    auto config = std::make_shared<Config>();
    if (!config->load(file))
        return nullptr;
    m_configs.push_back(config);
    return config;
}

ConfigPtr ConfigManager::create(const std::string& file)
{
    if (ConfigPtr config = load(file))
        return config;
    if (file.empty())
        return nullptr;
    auto config = std::make_shared<Config>();
    config->load(file);
    config->save();
    m_configs.push_back(config);
    return config;
}

bool ConfigManager::unload(const std::string& file)
{
    ConfigPtr config = get(file);
    if (!config)
        return false;
    config->unload();
    std::erase(m_configs, config);
    return true;
}
