#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

// A GL texture as drawing code sees it: its name (0 until created) and the
// index of its texture matrix.
class Texture
{
public:
    virtual ~Texture() = default;

    uint32_t getId() const { return m_id.load(std::memory_order_acquire); }
    uint16_t getMatrixIndex() const { return m_matrixIndex.load(std::memory_order_relaxed); }
    bool isSmooth() const { return m_smooth.load(std::memory_order_relaxed); }
    bool isRepeated() const { return m_repeat.load(std::memory_order_relaxed); }

    virtual void setSmooth(bool smooth) { m_smooth.store(smooth, std::memory_order_relaxed); }
    virtual void setRepeat(bool repeat) { m_repeat.store(repeat, std::memory_order_relaxed); }
    // Makes the GL texture; main thread only.
    virtual void create() {}

protected:
    std::atomic<uint32_t> m_id{ 0 };
    std::atomic<uint16_t> m_matrixIndex{ 0 };
    std::atomic<bool> m_smooth{ false };
    std::atomic<bool> m_repeat{ false };
};

using TexturePtr = std::shared_ptr<Texture>;
