#include "net/http/http.h"

#include "net/http/httptransport.h"
#include "net/http/websocketsession.h"

#include "app/core/clock.h"
#include "app/core/crypt.h"
#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "app/stdext/string.h"
#include "script/luaglobalfield.h"

#include <algorithm>
#include <vector>

Http g_http;

using qen::net::DownloadCap;
using qen::net::HttpRequestArgsPtr;
using qen::net::HttpResponse;
using qen::net::HttpResponsePtr;

namespace {

constexpr int64_t ProgressIntervalMs = 100;
constexpr auto DefaultTransferTimeout = std::chrono::seconds(1800);

int percentOf(int64_t current, int64_t total)
{
    if (total <= 0)
        return 0;
    const double percent = static_cast<double>(current) / static_cast<double>(total) * 100.0;
    return static_cast<int>(std::clamp(percent, 0.0, 100.0));
}

// Shared by every copy of one operation's progress handler; touched only
// on the transport thread.
struct ProgressClock
{
    int64_t lastPost{ 0 };
    int64_t sampleTime{ 0 };
    int64_t sampleBytes{ 0 };

    bool due(int percent)
    {
        const int64_t now = stdext::millis();
        if (percent != 100 && lastPost != 0 && now - lastPost < ProgressIntervalMs)
            return false;
        // 0 means "none yet", so a post at the very first millisecond still counts.
        lastPost = std::max<int64_t>(now, 1);
        return true;
    }
};

}

Http::Http() : Http([](std::function<void()> event) { g_dispatcher.addEvent(std::move(event)); }) {}

Http::Http(Poster poster) : m_post(std::move(poster)) {}

Http::~Http()
{
    terminate();
}

bool Http::init(std::shared_ptr<qen::net::HttpTransport> transport)
{
    if (m_running.load())
        return true;
    m_transport = transport ? std::move(transport) : std::make_shared<qen::net::HttpTransport>();
    m_running.store(true);
    return false;
}

void Http::terminate()
{
    if (!m_running.exchange(false))
        return;
    std::vector<HttpRequestArgsPtr> requests;
    std::vector<std::shared_ptr<qen::net::WebSocketSession>> sockets;
    {
        std::lock_guard lock(m_mutex);
        for (auto& [id, socket] : m_webSockets)
            sockets.push_back(socket);
        for (auto& [id, result] : m_operations) {
            result->canceled.store(true);
            if (result->request)
                requests.push_back(result->request);
        }
        m_webSockets.clear();
        m_operations.clear();
        m_downloads.clear();
    }
    for (auto& request : requests)
        request->cancel.store(true);
    for (auto& socket : sockets)
        socket->close(1000, "Normal closure");
    sockets.clear();
    if (m_transport) {
        m_transport->stop();
        m_transport.reset();
    }
}

bool Http::mayStart(std::string_view function, const std::string& url) const
{
    if (m_running.load() && m_transport)
        return true;
    g_logger.error("Http::{} called while the client is not running ({})", function, url);
    return false;
}

HttpResultPtr Http::newResult(const std::string& url)
{
    auto result = std::make_shared<HttpResult>();
    result->url = url;
    result->operationId = m_nextOperationId.fetch_add(1);
    std::lock_guard lock(m_mutex);
    m_operations[result->operationId] = result;
    return result;
}

void Http::removeOperation(int operationId)
{
    std::lock_guard lock(m_mutex);
    m_operations.erase(operationId);
}

HttpResultPtr Http::findOperation(int operationId) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_operations.find(operationId);
    return it == m_operations.end() ? nullptr : it->second;
}

size_t Http::operationCount() const
{
    std::lock_guard lock(m_mutex);
    return m_operations.size();
}

size_t Http::webSocketCount() const
{
    std::lock_guard lock(m_mutex);
    return m_webSockets.size();
}

HttpRequestArgsPtr Http::createRequest(const std::string& url, const std::string& verb, int timeout) const
{
    auto request = std::make_shared<qen::net::HttpRequestArgs>();
    request->url = url;
    request->verb = verb;
    request->connectTimeout = std::chrono::seconds(timeout);
    request->transferTimeout = m_enableTimeOutOnReadWrite ? std::chrono::seconds(timeout) : DefaultTransferTimeout;
    request->followRedirects = true;
    request->headers["User-Agent"] = m_userAgent;
    addCustomHeaders(request->headers);
    return request;
}

void Http::addCustomHeaders(qen::net::HttpHeaders& headers) const
{
    // The map folds case: a twin of an existing name replaces its value and keeps its spelling.
    for (const auto& [name, value] : m_customHeaders)
        headers[name] = value;
}

std::string Http::responseError(const HttpResponse* response, bool canceled)
{
    using qen::net::HttpError;
    if (!response)
        return "http_error::no_response";
    if (response->error == HttpError::Canceled || canceled)
        return "canceled";
    if (response->error != HttpError::None) {
        if (!response->errorMessage.empty())
            return response->errorMessage;
        return stdext::format("http_error_code::{}", static_cast<int>(response->error));
    }
    if (response->status >= 200 && response->status <= 299)
        return "";
    if (!response->errorMessage.empty())
        return stdext::format("http_status::{} {}", response->status, response->errorMessage);
    return stdext::format("http_status::{}", response->status);
}

void Http::refuse(const HttpResultPtr& result, const std::function<void()>& event)
{
    result->finished.store(true);
    result->error = "http_error::queue";
    removeOperation(result->operationId);
    post(event);
}

int Http::get(const std::string& url, int timeout)
{
    if (timeout == 0)
        timeout = 2;
    if (!mayStart("get", url))
        return -1;
    auto result = newResult(url);
    return startTransfer(result, createRequest(url, "GET", timeout), "onGetProgress", "onGet");
}

int Http::post(const std::string& url, const std::string& data, int timeout, bool isJson, bool)
{
    if (timeout == 0)
        timeout = 2;
    if (data.empty()) {
        g_logger.error("Invalid post request for {}, empty data, use get instead", url);
        return -1;
    }
    if (!mayStart("post", url))
        return -1;
    auto result = newResult(url);
    auto request = createRequest(url, "POST", timeout);
    request->body = data;
    request->headers["Accept"] = "*/*";
    request->headers["Connection"] = "close";
    request->headers["Content-Type"] = isJson ? "application/json" : "application/x-www-form-urlencoded";
    return startTransfer(result, request, "onPostProgress", "onPost");
}

int Http::startTransfer(const HttpResultPtr& result, const HttpRequestArgsPtr& request, const char* progressHook,
                        const char* doneHook)
{
    result->request = request;
    auto clock = std::make_shared<ProgressClock>();
    // The request lives in the result: a strong capture here would keep both forever.
    request->onProgress = [this, weak = std::weak_ptr<HttpResult>(result), clock, progressHook](int64_t current,
                                                                                                int64_t total) {
        const int percent = percentOf(current, total);
        const HttpResultPtr result = weak.lock();
        if (!result || result->finished.load() || result->canceled.load())
            return false;
        result->progress.store(percent);
        if (clock->due(percent)) {
            post([result, percent, progressHook] {
                if (result->finished.load() || result->canceled.load())
                    return;
                g_lua.callGlobalField("g_http", progressHook, result->operationId, result->url, percent);
            });
        }
        return true;
    };
    auto done = [this, result, doneHook](HttpResponsePtr response) {
        result->finished.store(true);
        if (response) {
            result->status = response->status;
            result->response = std::move(response->body);
            result->size = static_cast<int>(result->response.size());
            result->progress.store(100);
        }
        result->error = responseError(response.get(), result->canceled.load());
        removeOperation(result->operationId);
        // The body stays unchanged from here on: the event reads it where it lies.
        post([result, doneHook] {
            g_lua.callGlobalField("g_http", doneHook, result->operationId, result->url, result->error,
                                  result->response);
        });
    };
    if (!m_transport->enqueue(request, std::move(done))) {
        refuse(result, [result, doneHook] {
            g_lua.callGlobalField("g_http", doneHook, result->operationId, result->url, result->error, std::string());
        });
    }
    return result->operationId;
}

int Http::download(const std::string& url, const std::string& path, int timeout)
{
    return downloadImpl(url, path, timeout, 0);
}

int Http::downloadMax(const std::string& url, const std::string& path, int timeout, int maxBytes)
{
    return downloadImpl(url, path, timeout, maxBytes <= 0 ? -1 : maxBytes);
}

int Http::downloadImpl(const std::string& url, const std::string& path, int timeout, int64_t maxBytes)
{
    if (timeout == 0)
        timeout = 2;
    if (!mayStart("download", url))
        return -1;
    auto result = newResult(url);
    auto request = createRequest(url, "GET", timeout);
    request->checksum = true;
    result->request = request;

    std::shared_ptr<DownloadCap> cap;
    if (maxBytes != 0) {
        cap = std::make_shared<DownloadCap>();
        cap->limit = maxBytes;
        request->compress = false;
        request->followRedirects = false;
        request->maxRedirects = 0;
    }

    auto clock = std::make_shared<ProgressClock>();
    clock->sampleTime = stdext::millis();
    request->onProgress = [this, weak = std::weak_ptr<HttpResult>(result), cap, clock](int64_t current, int64_t total) {
        if (cap) {
            if (cap->exceeded.load())
                return false;
            if (cap->limit <= 0 || total > cap->limit) {
                cap->exceeded.store(true);
                return false;
            }
            if (current < cap->lastCount)
                cap->carried += cap->lastCount;
            cap->lastCount = current;
            if (current + cap->carried > cap->limit) {
                cap->exceeded.store(true);
                return false;
            }
        }
        const int percent = percentOf(current, total);
        const HttpResultPtr result = weak.lock();
        if (!result || result->finished.load() || result->canceled.load())
            return false;
        const int64_t now = stdext::millis();
        const int64_t elapsed = now - clock->sampleTime;
        if (elapsed >= 1) {
            result->speed.store(static_cast<int>((current - clock->sampleBytes) * 1000 / elapsed));
            clock->sampleTime = now;
            clock->sampleBytes = current;
        }
        result->progress.store(percent);
        if (clock->due(percent)) {
            post([result, percent, speed = result->speed.load()] {
                if (result->finished.load() || result->canceled.load())
                    return;
                g_lua.callGlobalField("g_http", "onDownloadProgress", result->operationId, result->url, percent, speed);
            });
        }
        return true;
    };
    auto done = [this, result, cap, path](HttpResponsePtr response) {
        result->finished.store(true);
        if (response) {
            result->status = response->status;
            result->response = std::move(response->body);
            result->size = static_cast<int>(result->response.size());
            result->progress.store(100);
        }
        std::string error = responseError(response.get(), result->canceled.load());
        if (cap) {
            if (cap->exceeded.load())
                error = "http_error::too_large";
            if (!error.empty())
                std::string().swap(result->response);
        }
        result->error = error;
        onDownloadDone(result, path, response && error.empty() ? response->bodyCrc32 : std::nullopt);
    };
    if (!m_transport->enqueue(request, std::move(done))) {
        result->finished.store(true);
        result->error = "http_error::queue";
        onDownloadDone(result, path);
    }
    return result->operationId;
}

void Http::onDownloadDone(const HttpResultPtr& result, const std::string& path, std::optional<uint32_t> crc32)
{
    const std::string checksum = crc32 ? stdext::to_hex_string(*crc32) : Crypt::crc32(result->response, false);
    removeOperation(result->operationId);
    post([this, result, path, error = result->error, checksum] {
        if (error.empty() && m_running.load()) {
            const std::string name = !path.empty() && path.front() == '/' ? path.substr(1) : path;
            std::lock_guard lock(m_mutex);
            m_downloads[name] = result;
        }
        g_lua.callGlobalField("g_http", "onDownload", result->operationId, result->url, error, path, checksum);
    });
}

HttpResultPtr Http::getFile(std::string name)
{
    if (!name.empty() && name.front() == '/')
        name.erase(0, 1);
    std::lock_guard lock(m_mutex);
    const auto it = m_downloads.find(name);
    return it == m_downloads.end() ? nullptr : it->second;
}

void Http::eraseFile(std::string name)
{
    if (!name.empty() && name.front() == '/')
        name.erase(0, 1);
    std::lock_guard lock(m_mutex);
    m_downloads.erase(name);
}

std::shared_ptr<const std::string> Http::getFileBody(std::string name)
{
    HttpResultPtr result = getFile(std::move(name));
    if (!result)
        return nullptr;
    return std::shared_ptr<const std::string>(result, &result->response);
}

int Http::ws(const std::string& url, int timeout)
{
    using qen::net::WebSocketSession;
    if (timeout == 0)
        timeout = 2;
    if (!mayStart("ws", url))
        return -1;
    auto result = newResult(url);
    const int id = result->operationId;

    WebSocketSession::Settings settings;
    settings.url = url;
    settings.headers["User-Agent"] = m_userAgent;
    addCustomHeaders(settings.headers);
    settings.handshakeTimeout = m_wsTimings.timeoutUnit * timeout;
    settings.pingInterval = m_wsTimings.pingInterval;
    settings.closeTimeout = m_wsTimings.closeTimeout;

    auto onEvent = [this, id, result](WebSocketSession::Event event, std::string text) {
        switch (event) {
            case WebSocketSession::Event::Open:
                post([id] { g_lua.callGlobalField("g_http", "onWsOpen", id, "code::websocket_open"); });
                break;
            case WebSocketSession::Event::Message:
                post([id, text = std::move(text)] { g_lua.callGlobalField("g_http", "onWsMessage", id, text); });
                break;
            case WebSocketSession::Event::Error:
            case WebSocketSession::Event::Close: {
                const bool error = event == WebSocketSession::Event::Error;
                if (error)
                    result->error = text;
                // The socket travels with the event and is released where the event runs.
                std::shared_ptr<WebSocketSession> socket;
                {
                    std::lock_guard lock(m_mutex);
                    if (const auto it = m_webSockets.find(id); it != m_webSockets.end()) {
                        socket = std::move(it->second);
                        m_webSockets.erase(it);
                    }
                    m_operations.erase(id);
                }
                std::string message = error ? "close_code::error " + text : "close_code::normal";
                post([id, error, message = std::move(message), socket = std::move(socket), result] {
                    g_lua.callGlobalField("g_http", error ? "onWsError" : "onWsClose", id, message);
                });
                break;
            }
        }
    };
    auto socket = std::make_shared<WebSocketSession>(*m_transport, std::move(settings), std::move(onEvent));
    {
        std::lock_guard lock(m_mutex);
        m_webSockets[id] = socket;
    }
    socket->start();
    return id;
}

bool Http::wsSend(int operationId, const std::string& message)
{
    std::shared_ptr<qen::net::WebSocketSession> socket;
    {
        std::lock_guard lock(m_mutex);
        if (const auto it = m_webSockets.find(operationId); it != m_webSockets.end())
            socket = it->second;
    }
    return socket && socket->send(message);
}

bool Http::wsClose(int operationId)
{
    cancel(operationId);
    return true;
}

bool Http::cancel(int operationId)
{
    std::shared_ptr<qen::net::WebSocketSession> socket;
    HttpRequestArgsPtr request;
    {
        std::lock_guard lock(m_mutex);
        if (const auto it = m_webSockets.find(operationId); it != m_webSockets.end())
            socket = it->second;
        if (const auto it = m_operations.find(operationId); it != m_operations.end()) {
            if (!it->second->canceled.exchange(true))
                request = it->second->request;
        }
    }
    if (socket)
        socket->close(1000, "Normal closure");
    if (request)
        request->cancel.store(true);
    return true;
}

void Http::setUserAgent(const std::string& userAgent)
{
    m_userAgent = userAgent;
}

void Http::setEnableTimeOutOnReadWrite(bool enable)
{
    m_enableTimeOutOnReadWrite = enable;
}

void Http::addCustomHeader(const std::string& name, const std::string& value)
{
    m_customHeaders[name] = value;
}

void Http::removeCustomHeader(const std::string& name)
{
    m_customHeaders.erase(name);
}
