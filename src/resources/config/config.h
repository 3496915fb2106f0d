#pragma once

#include "app/core/luaobject.h"
#include "resources/kvml/declarations.h"

#include <memory>
#include <string>
#include <vector>

// A KVML document bound to a file: keyed values, lists and whole nodes that
// scripts and the engine keep between runs. Each top-level child is a key.
//
// A file that exists but cannot be read or parsed is never overwritten: it is
// moved aside first, and when that fails the configuration refuses to save.
class Config : public LuaObject
{
public:
    Config();
    ~Config() override;
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    bool load(const std::string& file);
    bool unload();
    bool isLoaded() const { return !m_fileName.empty() && m_document; }
    bool save();
    void clear();
    const std::string& getFileName() const { return m_fileName; }

    // An empty value removes the key.
    void setValue(const std::string& key, const std::string& value);
    std::string getValue(const std::string& key) const;
    // An empty list removes the key.
    void setList(const std::string& key, const std::vector<std::string>& list);
    std::vector<std::string> getList(const std::string& key) const;
    bool exists(const std::string& key) const;
    void remove(const std::string& key);

    // Both store a clone tagged key; merging combines it with the node
    // already under that key.
    void setNode(const std::string& key, const KVMLNodePtr& node);
    void mergeNode(const std::string& key, const KVMLNodePtr& node);
    KVMLNodePtr getNode(const std::string& key) const;
    int getNodeSize(const std::string& key) const;
    // The existing node, else the given one after storing (and saving) it.
    KVMLNodePtr getOrCreateNode(const std::string& key, const KVMLNodePtr& node);

private:
    void keepUnreadableFile();

    std::string m_fileName;
    KVMLDocumentPtr m_document;
    // Set while the file on disk could not be read and is still in place.
    bool m_saveRefused{ false };
};

using ConfigPtr = std::shared_ptr<Config>;
