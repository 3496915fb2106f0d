#pragma once

#include <string>
#include <vector>

// The cache of downloaded imagery packs: checks them against what the
// scripts' index promises, installs downloads from the pinned location and
// hands verified packs to the imagery. Answers with status words.
class MapImageryStore
{
public:
    // The write directory's "cache/mapimg" folder; not created here.
    std::string dir() const;
    std::string verify(int floor, const std::string& file, const std::string& hash, int size);
    std::string load(int floor, const std::string& file, const std::string& hash, int size, const std::string& mapDigest,
                     const std::string& datDigest);
    // The finished download under path, installed as file.
    std::string store(int floor, const std::string& path, const std::string& file, const std::string& hash, int size);
    // Files removed from the cache that the list does not name.
    int prune(const std::vector<std::string>& keep);

    // "https://" + the download host + "/ga/"; downloads come only from below it.
    void setPinnedPrefix(const std::string& prefix) { m_pinnedPrefix = prefix; }

    static std::string sha256Hex(const std::string& bytes);

private:
    std::string m_pinnedPrefix;
};

extern MapImageryStore g_mapImageryStore;
