#pragma once

#include <string>
#include <vector>

// The cache of downloaded imagery packs. Until packs can be read it touches
// no file: nothing is cached, and nothing can be written.
class MapImageryStore
{
public:
    // The write directory's "cache/mapimg" folder; not created here.
    std::string dir() const;
    std::string verify(int /*floor*/, const std::string& /*file*/, const std::string& /*hash*/, int /*size*/) { return "missing"; }
    std::string load(int /*floor*/, const std::string& /*file*/, const std::string& /*hash*/, int /*size*/,
                     const std::string& /*mapDigest*/, const std::string& /*datDigest*/)
    {
        return "missing";
    }
    std::string store(int /*floor*/, const std::string& /*path*/, const std::string& /*file*/, const std::string& /*hash*/,
                      int /*size*/)
    {
        return "write";
    }
    // Files removed from the cache that the list does not name.
    int prune(const std::vector<std::string>& /*keep*/) { return 0; }
};

extern MapImageryStore g_mapImageryStore;
