#include "net/packetplayer.h"

#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "app/stdext/string.h"
#include "net/outputmessage.h"
#include "net/packetrecordfile.h"

#include <boost/asio/error.hpp>

#include <charconv>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace {

constexpr int StartDelay = 50;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The next blank-separated token of the line, empty at its end.
std::string_view nextToken(std::string_view& line)
{
    size_t start = 0;
    while (start < line.size() && isBlank(line[start]))
        ++start;
    size_t end = start;
    while (end < line.size() && !isBlank(line[end]))
        ++end;
    const std::string_view token = line.substr(start, end - start);
    line.remove_prefix(end);
    return token;
}

// Two characters at a time; a character that is no digit ends its pair's
// number early.
std::vector<uint8_t> decodeHex(std::string_view body)
{
    std::vector<uint8_t> bytes;
    bytes.reserve((body.size() + 1) / 2);
    for (size_t i = 0; i < body.size(); i += 2) {
        int value = 0;
        for (size_t j = i; j < i + 2 && j < body.size(); ++j) {
            const int digit = stdext::hex_digit_value(body[j]);
            if (digit < 0)
                break;
            value = value * 16 + digit;
        }
        bytes.push_back(static_cast<uint8_t>(value));
    }
    return bytes;
}

}

PacketPlayer::PacketPlayer(std::string_view name)
{
    if (!packetrecordfile::checkName(name))
        return;
    std::ifstream file(packetrecordfile::path(name), std::ios::binary);
    if (!file) {
        g_logger.error("Unable to open packet record {}", packetrecordfile::path(name));
        return;
    }
    std::ostringstream text;
    text << file.rdbuf();
    m_received = parse(text.str());
}

PacketPlayer::~PacketPlayer()
{
    if (m_event)
        m_event->cancel();
}

std::deque<std::pair<int64_t, PacketPlayer::Packet>> PacketPlayer::parse(std::string_view text)
{
    std::deque<std::pair<int64_t, Packet>> received;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        const std::string_view direction = nextToken(line);
        if (direction.empty())
            continue;
        const std::string_view time = nextToken(line);
        int64_t millis = 0;
        const auto [last, error] = std::from_chars(time.data(), time.data() + time.size(), millis);
        // A cut line has no blank after its time; an empty body has one.
        if (time.empty() || error != std::errc() || last != time.data() + time.size() || line.empty())
            break;
        const std::string_view body = nextToken(line);
        if (direction == "<")
            received.emplace_back(millis, std::make_shared<std::vector<uint8_t>>(decodeHex(body)));
    }
    return received;
}

void PacketPlayer::start(PacketCallback onPacket, ErrorCallback onError)
{
    m_startTime = g_clock.millis();
    m_packetCallback = std::move(onPacket);
    m_errorCallback = std::move(onError);
    if (m_event)
        m_event->cancel();
    m_event = g_dispatcher.scheduleEvent([this] { step(); }, StartDelay);
}

void PacketPlayer::step()
{
    while (!m_received.empty()) {
        const auto& [time, bytes] = m_received.front();
        int64_t due;
        if (__builtin_add_overflow(m_startTime, time, &due))
            due = time > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
        const int64_t now = g_clock.millis();
        const int64_t wait = due < now ? -1 : due - now;
        if (wait > 1) {
            const int delay = static_cast<int>(std::min<int64_t>(wait, std::numeric_limits<int>::max()));
            m_event = g_dispatcher.scheduleEvent([this] { step(); }, delay);
            return;
        }
        const Packet packet = bytes;
        m_received.pop_front();
        if (m_packetCallback)
            m_packetCallback(packet);
    }
    finish();
}

void PacketPlayer::onSentMessage(const OutputMessage& message)
{
    if (message.getSize() > 0 && message.getHeaderBuffer()[0] == 0x14)
        finish();
}

void PacketPlayer::stop()
{
    if (m_event) {
        m_event->cancel();
        m_event.reset();
    }
    m_packetCallback = nullptr;
    m_errorCallback = nullptr;
}

void PacketPlayer::finish()
{
    if (m_event) {
        m_event->cancel();
        m_event.reset();
    }
    // The callbacks hold the protocol, which holds this player: letting
    // them go ends the cycle. They are called last, from locals.
    const ErrorCallback onError = std::move(m_errorCallback);
    m_errorCallback = nullptr;
    const PacketCallback onPacket = std::move(m_packetCallback);
    m_packetCallback = nullptr;
    if (onError)
        onError(boost::asio::error::eof);
}
