#include "resources/config/config.h"

#include "app/core/logger.h"
#include "app/stdext/format.h"
#include "resources/kvml/kvmldocument.h"
#include "resources/resourcemanager.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

Config::Config() : m_document(KVMLDocument::create()) {}

Config::~Config() = default;

bool Config::load(const std::string& file)
{
    m_fileName = file;
    if (!g_resources.fileExists(file))
        return false;

    try {
        KVMLDocumentPtr document = KVMLDocument::parse(file);
        if (!document)
            return false;
        m_document = std::move(document);
        m_saveRefused = false;
        return true;
    } catch (const std::exception& e) {
        g_logger.error(stdext::format("Unable to parse configuration file '{}': ", file) + e.what());
        keepUnreadableFile();
        return false;
    }
}

// The next save would replace the file in the write directory with whatever
// is in memory, so a file that did not load is moved out of the way first.
void Config::keepUnreadableFile()
{
    const std::string writeDir = g_resources.getWriteDir();
    if (writeDir.empty()) {
        m_saveRefused = true;
        g_logger.error("Configuration file '{}' will not be saved: there is no write directory to keep it aside",
                       m_fileName);
        return;
    }

    std::error_code ec;
    const fs::path target = fs::path(writeDir) / g_resources.normalizePath(m_fileName);
    if (!fs::exists(fs::symlink_status(target, ec))) {
        m_saveRefused = false;
        return;
    }
    fs::path aside = target;
    aside += ".broken";
    for (int i = 1; fs::exists(fs::symlink_status(aside, ec)); ++i) {
        aside = target;
        aside += stdext::format(".broken.{}", i);
    }
    fs::rename(target, aside, ec);
    if (ec) {
        m_saveRefused = true;
        g_logger.error("Configuration file '{}' will not be saved: unable to keep it aside: {}", m_fileName,
                       ec.message());
        return;
    }
    m_saveRefused = false;
    g_logger.error("Kept unreadable configuration file '{}' as '{}'", target.generic_string(), aside.generic_string());
}

bool Config::unload()
{
    if (!isLoaded())
        return false;
    m_document.reset();
    m_fileName.clear();
    m_saveRefused = false;
    return true;
}

bool Config::save()
{
    if (m_fileName.empty() || !m_document)
        return false;
    if (m_saveRefused) {
        g_logger.error("Not saving configuration file '{}': the unreadable file is kept in place", m_fileName);
        return false;
    }
    return m_document->save(m_fileName);
}

void Config::clear()
{
    if (m_document)
        m_document->clear();
}

void Config::setValue(const std::string& key, const std::string& value)
{
    if (value.empty()) {
        remove(key);
        return;
    }
    if (m_document)
        m_document->addChild(KVMLNode::create(key, value));
}

std::string Config::getValue(const std::string& key) const
{
    const KVMLNodePtr node = getNode(key);
    return node ? node->value<std::string>() : std::string();
}

void Config::setList(const std::string& key, const std::vector<std::string>& list)
{
    remove(key);
    if (list.empty() || !m_document)
        return;
    const KVMLNodePtr node = KVMLNode::create(key, true);
    for (const std::string& item : list) {
        const KVMLNodePtr child = KVMLNode::create();
        child->setValue(item);
        node->addChild(child);
    }
    m_document->addChild(node);
}

std::vector<std::string> Config::getList(const std::string& key) const
{
    std::vector<std::string> list;
    if (const KVMLNodePtr node = getNode(key)) {
        for (const KVMLNodePtr& child : node->children())
            list.push_back(child->value<std::string>());
    }
    return list;
}

bool Config::exists(const std::string& key) const
{
    return getNode(key) != nullptr;
}

void Config::remove(const std::string& key)
{
    if (const KVMLNodePtr node = getNode(key))
        m_document->removeChild(node);
}

void Config::setNode(const std::string& key, const KVMLNodePtr& node)
{
    remove(key);
    mergeNode(key, node);
}

void Config::mergeNode(const std::string& key, const KVMLNodePtr& node)
{
    if (!node || !m_document)
        return;
    const KVMLNodePtr clone = node->clone();
    clone->setTag(key);
    clone->setUnique(true);
    m_document->addChild(clone);
}

KVMLNodePtr Config::getNode(const std::string& key) const
{
    return m_document ? m_document->get(key) : nullptr;
}

int Config::getNodeSize(const std::string& key) const
{
    const KVMLNodePtr node = getNode(key);
    return node ? static_cast<int>(node->children().size()) : 0;
}

KVMLNodePtr Config::getOrCreateNode(const std::string& key, const KVMLNodePtr& node)
{
    if (KVMLNodePtr existing = getNode(key))
        return existing;
    if (!node || !m_document)
        return nullptr;
    mergeNode(key, node);
    if (!m_fileName.empty())
        save();
    return node;
}
