#pragma once

#include "net/http/httprequest.h"
#include "net/http/httpresult.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace qen::net {
class HttpTransport;
class WebSocketSession;
}

// The scripts' HTTP and web-socket client (g_http). Script calls run on the
// processing thread; transfers run on the transport's thread and report
// back as events posted to the processing thread.
class Http
{
public:
    using Poster = std::function<void(std::function<void()>)>;

    struct WebSocketTimings
    {
        std::chrono::milliseconds pingInterval{ std::chrono::seconds(10) };
        // What one second of a script's handshake time-out lasts.
        std::chrono::milliseconds timeoutUnit{ std::chrono::seconds(1) };
        // How long a close handshake may take before the socket is dropped.
        std::chrono::milliseconds closeTimeout{ std::chrono::seconds(1) };
    };

    // Events go to g_dispatcher unless a poster is given.
    Http();
    explicit Http(Poster poster);
    ~Http();

    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    // The previous running state; a transport made elsewhere (with its own
    // trust) may be handed in.
    bool init(std::shared_ptr<qen::net::HttpTransport> transport = nullptr);
    void terminate();
    bool isRunning() const { return m_running.load(); }

    int get(const std::string& url, int timeout);
    int post(const std::string& url, const std::string& data, int timeout, bool isJson, bool checkContentLength);
    int download(const std::string& url, const std::string& path, int timeout);
    int downloadMax(const std::string& url, const std::string& path, int timeout, int maxBytes);
    int downloadImpl(const std::string& url, const std::string& path, int timeout, int64_t maxBytes);

    int ws(const std::string& url, int timeout);
    bool wsSend(int operationId, const std::string& message);
    bool wsClose(int operationId);
    bool cancel(int operationId);

    void setUserAgent(const std::string& userAgent);
    void setEnableTimeOutOnReadWrite(bool enable);
    void addCustomHeader(const std::string& name, const std::string& value);
    void removeCustomHeader(const std::string& name);
    void addCustomHeaders(qen::net::HttpHeaders& headers) const;
    void setWebSocketTimings(const WebSocketTimings& timings) { m_wsTimings = timings; }

    HttpResultPtr getFile(std::string name);
    // Forgets a finished download (one leading "/" of the name is dropped).
    void eraseFile(std::string name);
    // The body of a finished download, sharing the result's lifetime: what the
    // resource manager's download lookup serves.
    std::shared_ptr<const std::string> getFileBody(std::string name);

    qen::net::HttpRequestArgsPtr createRequest(const std::string& url, const std::string& verb, int timeout) const;
    static std::string responseError(const qen::net::HttpResponse* response, bool canceled);

    // Operations and sockets under way.
    HttpResultPtr findOperation(int operationId) const;
    size_t operationCount() const;
    size_t webSocketCount() const;

private:
    bool mayStart(std::string_view function, const std::string& url) const;
    HttpResultPtr newResult(const std::string& url);
    void removeOperation(int operationId);
    void post(std::function<void()> event) const { m_post(std::move(event)); }
    int startTransfer(const HttpResultPtr& result, const qen::net::HttpRequestArgsPtr& request, const char* progressHook,
                      const char* doneHook);
    void refuse(const HttpResultPtr& result, const std::function<void()>& event);
    // crc32: the body's, where the transfer took it on the way.
    void onDownloadDone(const HttpResultPtr& result, const std::string& path, std::optional<uint32_t> crc32 = std::nullopt);

    Poster m_post;
    std::atomic<bool> m_running{ false };
    bool m_enableTimeOutOnReadWrite{ false };
    std::atomic<int32_t> m_nextOperationId{ 1 };
    std::string m_userAgent{ "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                             "Chrome/120.0.0.0 Safari/537.36" };
    boost::unordered_flat_map<std::string, std::string> m_customHeaders;
    WebSocketTimings m_wsTimings;

    mutable std::mutex m_mutex;
    boost::unordered_flat_map<int, HttpResultPtr> m_operations;
    boost::unordered_flat_map<int, std::shared_ptr<qen::net::WebSocketSession>> m_webSockets;
    boost::unordered_flat_map<std::string, HttpResultPtr> m_downloads;

    std::shared_ptr<qen::net::HttpTransport> m_transport;
};

extern Http g_http;
