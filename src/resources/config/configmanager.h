#pragma once

#include "resources/config/config.h"
#include "resources/config/publicconfig.h"

#include <string>
#include <vector>

// Owns the scripts' settings and the further configurations they create;
// writes the settings back at shut-down.
class ConfigManager
{
public:
    void init();
    void terminate();

    void loadPublicConfig(const std::string& file);
    const PublicConfig& getPublicConfig() const { return m_publicConfig; }

    ConfigPtr getSettings() const { return m_settings; }
    ConfigPtr loadSettings(const std::string& file);
    void saveSettings();

    ConfigPtr get(const std::string& file) const;
    ConfigPtr load(const std::string& file);
    // Loads the file, or binds a new empty configuration to it and saves it.
    ConfigPtr create(const std::string& file);
    bool unload(const std::string& file);

private:
    ConfigPtr m_settings;
    std::vector<ConfigPtr> m_configs;
    PublicConfig m_publicConfig;
};

extern ConfigManager g_configs;
