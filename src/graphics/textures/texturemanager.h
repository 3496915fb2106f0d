#pragma once

#include "app/core/scheduledevent.h"
#include "app/util/size.h"
#include "graphics/textures/animatedtexture.h"
#include "graphics/painter/matrix3.h"
#include "graphics/textures/texture.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Image files by name as shared textures: a cache keyed by resolved path,
// the animated textures it advances, idle collection, live reload and the
// texture matrices every texture's matrix index points into.
class TextureManager
{
public:
    static constexpr int64_t IdleMillis = 1'500'000;
    static constexpr int64_t AnimationStepMillis = 15;
    static constexpr int LiveReloadMillis = 1000;
    // Live reload's share of one main-loop iteration.
    static constexpr std::chrono::microseconds ReloadSlice{ 500 };

    // The bytes of a finished download ("/downloads/<name>"), if any.
    using DownloadLookup = std::function<std::optional<std::string>(const std::string& name)>;
    void setDownloadLookup(DownloadLookup lookup);

    void init();
    void terminate();

    TexturePtr getTexture(const std::string& fileName, bool smooth = false);
    // Empty when no decoder accepts the bytes; `error` then says why.
    TexturePtr loadTexture(const uint8_t* data, size_t size, std::string* error = nullptr);
    void preload(const std::string& fileName, bool smooth = false) { getTexture(fileName, smooth); }
    void clearCache();
    void liveReload();
    void poll();
    void collectGarbage();
    // One whole live-reload pass now: textures whose file changed since they
    // were read.
    void reloadChanged();
    // Main thread. Starts a pass over a copy of the cache's keys unless one
    // is under way; the live-reload event and poll run it in slices.
    void startReloadPass();
    // Checks entries of the pass until `budget` is spent (at least one);
    // true while some remain.
    bool continueReloadPass(std::chrono::microseconds budget);

    uint16_t getMatrixIndex(const Size& size, bool upsideDown);
    const Matrix3* getMatrix(uint16_t index);

    const TexturePtr& getEmptyTexture() const { return m_emptyTexture; }
    const ScheduledEventPtr& getLiveReloadEvent() const { return m_liveReloadEvent; }
    size_t cacheSize();
    size_t animatedCount();
    bool isCached(const std::string& key);

private:
    struct ReloadEntry
    {
        std::string key;
        std::weak_ptr<Texture> texture;
    };

    void addAnimated(const AnimatedTexturePtr& texture);
    void reloadIfChanged(const std::string& key, const TexturePtr& texture);

    boost::unordered_flat_map<std::string, TexturePtr> m_cache;
    std::vector<AnimatedTexturePtr> m_animatedTextures;
    TexturePtr m_emptyTexture;
    ScheduledEventPtr m_liveReloadEvent;
    std::mutex m_mutex;

    // Taken last: setupSize reaches it while the lock above is held.
    boost::unordered_flat_map<uint64_t, uint16_t> m_matrixKeys;
    std::vector<std::unique_ptr<Matrix3>> m_matrices;
    std::mutex m_matrixMutex;

    int64_t m_lastAnimationPass{ 0 };
    std::vector<ReloadEntry> m_reloadPass; // main thread
    size_t m_reloadNext{ 0 };
    DownloadLookup m_downloadLookup;
    std::mutex m_downloadMutex;
};

extern TextureManager g_textures;
