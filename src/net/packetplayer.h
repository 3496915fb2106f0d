#pragma once

#include "app/core/scheduledevent.h"
#include "script/luaobject.h"

#include <boost/system/error_code.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

class OutputMessage;

// Plays the received messages of a record file back at their recorded
// pace, from g_dispatcher; the end of the file ends the replay.
class PacketPlayer : public LuaObject
{
public:
    using Packet = std::shared_ptr<std::vector<uint8_t>>;
    using PacketCallback = std::function<void(const Packet&)>;
    using ErrorCallback = std::function<void(const boost::system::error_code&)>;

    explicit PacketPlayer(std::string_view name);
    ~PacketPlayer() override;
    PacketPlayer(const PacketPlayer&) = delete;
    PacketPlayer& operator=(const PacketPlayer&) = delete;

    // Parses record text, one message per line; reading ends at the first
    // line whose time is not a number.
    static std::deque<std::pair<int64_t, Packet>> parse(std::string_view text);

    void start(PacketCallback onPacket, ErrorCallback onError);
    // The client's leave-game message (first byte 0x14) ends the replay.
    void onSentMessage(const OutputMessage& message);
    // Ends the replay without a report.
    void stop();
    size_t getQueuedCount() const { return m_received.size(); }

private:
    void step();
    void finish();

    int64_t m_startTime{ 0 };
    ScheduledEventPtr m_event;
    std::deque<std::pair<int64_t, Packet>> m_received;
    PacketCallback m_packetCallback;
    ErrorCallback m_errorCallback;
};

using PacketPlayerPtr = std::shared_ptr<PacketPlayer>;
