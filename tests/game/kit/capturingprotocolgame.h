#pragma once

#include "game/protocol/core/protocolgame.h"

#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qentest {

// A real ProtocolGame that keeps every sent message as its body (before
// framing). Without a socket, server messages are handed in as bodies and
// the connection opens when the test says; passing through, it also sends
// them to the real connection.
class CapturingProtocolGame : public ProtocolGame
{
public:
    CapturingProtocolGame() { limitUnreadableLines(false); }

    void send(const OutputMessagePtr& message, bool raw = false) override;
    // The case tables cut messages at every byte, hundreds in one pinned
    // millisecond, and look at each line: the rate limit is off unless asked for.
    void limitUnreadableLines(bool on)
    {
        setUnreadableLinesPerSecond(on ? MaxUnreadableLinesPerSecond : std::numeric_limits<int>::max());
    }
    bool isConnected() const override { return m_passThrough ? ProtocolGame::isConnected() : m_connected && !isDisconnected(); }

    // As when the connection is established.
    void open() { onConnect(); }
    // One server message, as the framing delivers it.
    void receive(std::string_view body);
    void receive(const InputMessagePtr& message) { onRecv(message); }
    void setConnected(bool connected) { m_connected = connected; }
    void setPassThrough(bool passThrough) { m_passThrough = passThrough; }
    // Every send from now on throws std::runtime_error, an error that is not the engine's.
    void setSendFailure(bool fail) { m_sendFailure = fail; }

    const std::vector<std::string>& sent() const { return m_sent; }
    std::vector<std::string> takeSent() { return std::exchange(m_sent, {}); }

    // Its script class, below ProtocolGame, in the current script state.
    static void registerScriptClass();
    // Registers a factory that makes these and keeps the last one made.
    static void installFactory(std::shared_ptr<CapturingProtocolGame>* made, bool passThrough = false);

private:
    std::vector<std::string> m_sent;
    bool m_connected{ true };
    bool m_passThrough{ false };
    bool m_sendFailure{ false };
};

// The body of a message as a server builds it: bytes as given.
InputMessagePtr serverMessage(std::string_view body);

}
