#pragma once

#include "game/kit/bytewriter.h"
#include "game/kit/gametest.h"

#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "game/map/minimap/minimap.h"

#include <zlib.h>

#include <mutex>
#include <string>
#include <vector>

namespace qentest {

// A minimap over a fresh configuration, the temporary folder as search path
// and write directory, and the error lines logged during the test.
class MinimapTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(g_resources.setWriteDir(m_data.str()));
        g_minimap.init();
        g_dispatcher.init();
        g_dispatcher.poll();
        g_logger.setOnLog([this](Fw::LogLevel level, std::string_view message, long long) {
            if (level < Fw::LogWarning)
                return;
            std::lock_guard guard(m_logLock);
            m_log.emplace_back(message);
        });
    }
    void TearDown() override
    {
        g_logger.setOnLog(nullptr);
        g_dispatcher.poll();
        g_minimap.clean();
        g_minimap.setTimeSource(nullptr);
        GameTest::TearDown();
    }

    // The listener runs from the dispatcher.
    std::vector<std::string> takeLog()
    {
        g_dispatcher.poll();
        std::lock_guard guard(m_logLock);
        return std::exchange(m_log, {});
    }

    // Exactly the one line logged since the last take, or none for null.
    void expectLogged(const char* expected, const std::string& context)
    {
        const std::vector<std::string> log = takeLog();
        if (!expected) {
            EXPECT_TRUE(log.empty()) << context << ": " << (log.empty() ? "" : log[0]);
            return;
        }
        ASSERT_EQ(log.size(), 1u) << context;
        EXPECT_EQ(log[0], expected) << context;
    }

    static MinimapBlock::Tiles tilesOf(const MinimapTile& tile)
    {
        MinimapBlock::Tiles tiles;
        tiles.fill(tile);
        return tiles;
    }

    static std::string deflated(const MinimapBlock::Tiles& tiles)
    {
        std::string out(compressBound(MinimapBlock::Bytes), '\0');
        uLongf length = out.size();
        compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(tiles.data()), MinimapBlock::Bytes, 6);
        out.resize(length);
        return out;
    }

    static ByteWriter kvmmHeader(uint32_t signature = 0x4D4D564B, uint16_t version = 1)
    {
        ByteWriter w;
        w.u32(signature).u16(22).u16(version).u32(0).string("KVMM 1.0");
        return w;
    }

    static void record(ByteWriter& w, uint16_t x, uint16_t y, uint8_t floor, const std::string& data)
    {
        w.u16(x).u16(y).u8(floor).u16(static_cast<uint16_t>(data.size())).raw(data);
    }

    static void endRecord(ByteWriter& w) { w.u16(65535).u16(65535).u8(255); }

    std::mutex m_logLock;
    std::vector<std::string> m_log;
};

} // namespace qentest
