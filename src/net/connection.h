#pragma once

#include "net/declarations.h"
#include "net/readcallback.h"
#include "script/luaobject.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/streambuf.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One TCP stream over the shared network context. Every operation and
// callback runs on the thread that polls that context; nothing is locked.
class Connection : public LuaObject
{
public:
    using ErrorCallback = std::function<void(const boost::system::error_code&)>;
    using RecvCallback = ReadCallback;
    using Endpoints = std::vector<boost::asio::ip::tcp::endpoint>;
    using ResolveHandler = std::function<void(const boost::system::error_code&, Endpoints)>;
    // Name resolution; tests replace it so that no query leaves the machine.
    using ResolveFunction = std::function<void(const std::string& host, uint16_t port, ResolveHandler)>;

    static constexpr std::chrono::milliseconds DefaultTimeout{ 30000 };
    static constexpr size_t MaxReadSome = 65535;
    // Each receive takes whatever has arrived, up to this much; what a read
    // does not ask for waits in the input buffer for the next one.
    static constexpr size_t ReadAhead = 65536;

    Connection();
    ~Connection() override;

    static void poll();
    static void terminate();
    static boost::asio::io_context& getContext();
    static size_t getOutputPoolSize();
    // Class-wide: nullptr restores the system resolver.
    static void setResolver(ResolveFunction resolver);

    void connect(const std::string& host, uint16_t port, const std::function<void()>& connectCallback);
    void close();

    void write(const uint8_t* data, size_t size);
    void read(uint16_t bytes, RecvCallback callback);
    void readUntil(const std::string& delimiter, RecvCallback callback);
    void readSome(RecvCallback callback);

    void setErrorCallback(const ErrorCallback& errorCallback) { m_errorCallback = errorCallback; }
    // Guards resolution, the connect, every read and every flush.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    int64_t getElapsedTicksSinceLastRead() const;
    // stdext::micros of the last completion.
    int64_t getLastReadTime() const { return m_activityTime; }
    // The IPv4 address as 32 bits in network order (first octet lowest),
    // signed as scripts read it.
    int32_t getIp();
    const boost::system::error_code& getError() const { return m_error; }
    bool isConnected() const { return m_connected; }
    bool isConnecting() const { return m_connecting; }

    // The listening server accepts straight into the socket.
    boost::asio::ip::tcp::socket& getSocket() { return m_socket; }
    void setConnecting(bool connecting) { m_connecting = connecting; }
    void setConnected(bool connected) { m_connected = connected; }

private:
    using StreamBufferPtr = std::shared_ptr<boost::asio::streambuf>;

    ConnectionPtr self() { return std::static_pointer_cast<Connection>(shared_from_this()); }
    template<typename F>
    void guarded(F&& body);
    // A deadline keeps one timer wait: arming only moves the due time, and
    // a wait that ends early starts again for the rest, so reads and flushes
    // make no timer system calls of their own.
    struct Deadline
    {
        explicit Deadline(boost::asio::io_context& context) : timer(context) {}
        boost::asio::steady_timer timer;
        boost::asio::steady_timer::time_point due;
        // Only the newest wait counts; an older one may still be queued.
        uint32_t generation{ 0 };
        bool active{ false };
        bool waiting{ false };
    };

    void armTimer(Deadline Connection::*deadline);
    void cancelTimer(Deadline Connection::*deadline) { (this->*deadline).active = false; }
    void stopTimer(Deadline Connection::*deadline);
    void startWait(Deadline Connection::*deadline);
    void flushNow();
    void finishClose();
    void closeSocket();

    void onResolve(const boost::system::error_code& error, Endpoints endpoints);
    void onConnect(const boost::system::error_code& error);
    void onCanWrite(const boost::system::error_code& error);
    void internalWrite();
    void onWrite(const boost::system::error_code& error, const StreamBufferPtr& buffer);
    enum class ReadKind { Exact, Until, Some };
    // What the buffered bytes alone make of the pending read.
    enum class Readiness { Wait, Deliver, Overflow };

    size_t buffered() const { return m_inputEnd - m_inputStart; }
    Readiness readiness(size_t& count);
    void requestRead();
    void postDelivery();
    void startReceive();
    void deliver();
    void onRecv(const boost::system::error_code& error, size_t recvSize);
    void onTimeout(const boost::system::error_code& error, uint32_t generation, Deadline Connection::*deadline);
    void handleError(const boost::system::error_code& error);

    std::function<void()> m_connectCallback;
    ErrorCallback m_errorCallback;
    RecvCallback m_recvCallback;

    Deadline m_readTimer;
    Deadline m_writeTimer;
    boost::asio::ip::tcp::resolver m_resolver;
    boost::asio::ip::tcp::socket m_socket;

    StreamBufferPtr m_outputStream;
    // Every kind of read is served from this buffer; its unread bytes are
    // [m_inputStart, m_inputEnd) and belong to the next read, whatever kind.
    std::vector<uint8_t> m_inputBuffer;
    size_t m_inputStart{ 0 };
    size_t m_inputEnd{ 0 };
    ReadKind m_readKind{ ReadKind::Exact };
    uint16_t m_readWanted{ 0 };
    std::string m_delimiter;
    // Unread bytes already searched for the delimiter.
    size_t m_searched{ 0 };
    // A socket receive is in flight: the buffer must not move under it.
    bool m_receiving{ false };
    // Callbacks are being served from the buffer; a read they ask for is
    // served by the same loop instead of a nested call.
    bool m_delivering{ false };
    bool m_deliveryPosted{ false };
    bool m_writing{ false };
    // Closed, but the socket stays open until the write in flight and the
    // bytes buffered behind it have left.
    bool m_closing{ false };
    bool m_connected{ false };
    bool m_connecting{ false };
    // Bumped by every connect and close: a late resolver answer of an
    // earlier attempt is told apart from the current one.
    uint32_t m_attempt{ 0 };
    boost::system::error_code m_error;
    std::chrono::milliseconds m_timeout{ DefaultTimeout };
    int64_t m_activityTime;
};
