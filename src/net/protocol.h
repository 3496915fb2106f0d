#pragma once

#include "net/declarations.h"
#include "net/packetframing.h"
#include "net/packetplayer.h"
#include "net/packetrecorder.h"
#include "script/luaobject.h"

#include <boost/system/error_code.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class Protocol;
using ProtocolPtr = std::shared_ptr<Protocol>;

// One conversation with a server: a direct connection or a proxy session,
// the framing state and the message every received frame is assembled in.
// Runs on the processing thread; the proxy callbacks only hand their work
// over to the network context.
class Protocol : public LuaObject
{
public:
    using Packet = std::shared_ptr<std::vector<uint8_t>>;

    Protocol();
    ~Protocol() override;
    Protocol(const Protocol&) = delete;
    Protocol& operator=(const Protocol&) = delete;

    // The outcome arrives as onConnect or onError.
    void connect(std::string_view host, uint16_t port);
    void disconnect();

    bool isConnected() const;
    bool isConnecting() const;
    // Milliseconds since the direct connection last completed a read; -1
    // without a connected one.
    int64_t getElapsedTicksSinceLastRead() const;
    int64_t getElapsedTicksSinceLastRead(int64_t nowMicros) const;

    const ConnectionPtr& getConnection() const { return m_connection; }
    void setConnection(const ConnectionPtr& connection) { m_connection = connection; }

    virtual void send(const OutputMessagePtr& message, bool raw = false);
    virtual void recv();

    void generateXteaKey() { m_framing.generateXteaKey(); }
    void setXteaKey(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { m_framing.setXteaKey(a, b, c, d); }
    std::vector<uint32_t> getXteaKey() const { return m_framing.getXteaKey(); }
    void enableChecksum() { m_framing.enableChecksum(); }
    void enabledSequencedPackets() { m_framing.enableSequencedPackets(); }
    void enableXteaEncryption() { m_framing.enableXteaEncryption(); }
    const PacketFraming& getFraming() const { return m_framing; }

    // Every sent and received message from now on goes into the record.
    void setRecorder(const PacketRecorderPtr& recorder) { m_recorder = recorder; }
    // Replays the player's messages instead of talking to a server; sent
    // messages go to the player.
    void playRecord(const PacketPlayerPtr& player);

    // Error path of proxy sessions and replays: one onError, at the next
    // poll, unless the protocol is disconnected by then.
    void postError(const boost::system::error_code& error);
    // One whole frame from a proxy session, run in the network context.
    void onProxyPacket(const Packet& packet);
    // One replayed message body: no frame check, no recording.
    void postReplayPacket(const Packet& packet);

    uint32_t getProxySessionId() const { return m_proxySessionId; }
    bool isDisconnected() const { return m_disconnected->load(); }
    const InputMessagePtr& getInputMessage() const { return m_inputMessage; }

protected:
    virtual void onConnect();
    virtual void onRecv(const InputMessagePtr& message);
    virtual void onError(const boost::system::error_code& error);
    virtual void beforeSend() {}

    void internalRecvHeader(const uint8_t* bytes, uint16_t size);
    void internalRecvData(const uint8_t* bytes, uint16_t size);

private:
    ProtocolPtr self();
    std::weak_ptr<Protocol> weakSelf();
    // Ends whatever session ran before and starts a clean one.
    void beginSession();
    void connectThroughProxy(uint16_t port);
    void raiseErrorOnce(const boost::system::error_code& error);
    void receiveReplayed(const std::vector<uint8_t>& body);
    // A refused frame or a failed handler ends the conversation.
    void fail(const boost::system::error_code& error);
    template<typename F>
    void guarded(F&& body);

    // One per session, shared with its callbacks (the proxy ones read it on
    // the proxy thread without holding the protocol); set once it ends.
    std::shared_ptr<std::atomic<bool>> m_disconnected;
    uint32_t m_proxySessionId{ 0 };
    PacketPlayerPtr m_player;
    PacketRecorderPtr m_recorder;
    ConnectionPtr m_connection;
    InputMessagePtr m_inputMessage;
    PacketFraming m_framing;
};
