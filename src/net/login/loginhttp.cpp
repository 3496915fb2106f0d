#include "net/login/loginhttp.h"

#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "app/core/threadpool.h"
#include "app/stdext/format.h"
#include "net/login/loginreply.h"
#include "script/luaglobalfield.h"

#include <boost/asio/ip/address.hpp>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cctype>

namespace {

std::string errorText(httplib::Error error)
{
    switch (error) {
    case httplib::Error::Success: return "Success";
    case httplib::Error::Connection: return "Could not establish connection";
    case httplib::Error::BindIPAddress: return "Failed to bind IP address";
    case httplib::Error::Read: return "Failed to read connection";
    case httplib::Error::Write: return "Failed to write connection";
    case httplib::Error::ExceedRedirectCount: return "Maximum redirect count exceeded";
    case httplib::Error::Canceled: return "Connection handling canceled";
    case httplib::Error::SSLConnection: return "SSL connection failed";
    case httplib::Error::SSLLoadingCerts: return "SSL certificate loading failed";
    case httplib::Error::SSLServerVerification: return "SSL server verification failed";
    case httplib::Error::UnsupportedMultipartBoundaryChars: return "Unsupported HTTP multipart boundary characters";
    case httplib::Error::Compression: return "Compression failed";
    case httplib::Error::ConnectionTimeout: return "Connection timed out";
    default: return "Unknown";
    }
}

// The certificates of a PEM text as a trust store; nothing when none parses.
X509_STORE* storeOf(const std::string& pem)
{
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio)
        return nullptr;
    X509_STORE* store = X509_STORE_new();
    int added = 0;
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        added += X509_STORE_add_cert(store, cert) == 1;
        X509_free(cert);
    }
    BIO_free(bio);
    if (added == 0) {
        X509_STORE_free(store);
        return nullptr;
    }
    return store;
}

std::string requestBody(const std::string& email, const std::string& password, const std::string& token, bool https)
{
    // nlohmann's object keeps its members in ascending byte order.
    nlohmann::json body{ { "email", email }, { "password", password }, { "stayloggedin", true }, { "type", "login" } };
    if (!token.empty()) {
        body["token"] = token;
        if (https)
            body["authenticatorToken"] = token;
    }
    return body.dump();
}

template<typename Duration>
std::pair<time_t, time_t> secondsAndMicros(Duration duration)
{
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
    return { static_cast<time_t>(micros / 1000000), static_cast<time_t>(micros % 1000000) };
}

}

LoginHttp::LoginHttp(LoginHttpConfig config) : m_config(std::move(config))
{
}

bool LoginHttp::isLoopbackHost(const std::string& host)
{
    std::string name = host;
    if (name.size() > 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "localhost")
        return true;
    boost::system::error_code ec;
    const auto address = boost::asio::ip::make_address(name, ec);
    return !ec && address.is_loopback();
}

template<typename Client>
LoginHttpResult LoginHttp::post(Client& client, bool https, const std::string& host, uint16_t port,
                                const std::string& path, const std::string& body, std::string& errorMessage) const
{
    const char* scheme = https ? "HTTPS" : "HTTP";
    const auto [connectSeconds, connectMicros] = secondsAndMicros(m_config.connectTimeout);
    const auto [readSeconds, readMicros] = secondsAndMicros(m_config.readTimeout);
    const auto [writeSeconds, writeMicros] = secondsAndMicros(m_config.writeTimeout);
    client.set_connection_timeout(connectSeconds, connectMicros);
    client.set_read_timeout(readSeconds, readMicros);
    client.set_write_timeout(writeSeconds, writeMicros);
    client.set_keep_alive(false);
    client.set_follow_location(false);
    client.set_logger([sink = m_config.log](const httplib::Request& request, const httplib::Response& response) {
        logHttpExchange(request, response, sink);
    });

    httplib::Result response{ nullptr, httplib::Error::Connection };
    if (!m_config.beforeConnect || m_config.beforeConnect(host, port))
        response = client.Post(path, httplib::Headers{ { "User-Agent", "Mozilla/5.0" } }, body, "application/json");
    if (!response) {
        errorMessage = stdext::format("Failed to connect to server ({}). Check the address and port.", scheme);
        g_logger.warning("{} error: {}", scheme, errorText(response.error()));
        return {};
    }
    if (response->status == 200) {
        g_logger.debug("{} status: HTTP {}", scheme, response->status);
    } else {
        errorMessage = "HTTP " + std::to_string(response->status) + (response->reason.empty() ? "" : " - " + response->reason);
        g_logger.warning("{} request returned HTTP {} {}", scheme, response->status, response->reason);
    }
    return { true, response->status, response->reason, response->body };
}

LoginHttpResult LoginHttp::loginHttpsJson(const std::string& host, const std::string& path, uint16_t port,
                                          const std::string& email, const std::string& password, const std::string& token,
                                          std::string& errorMessage) const
{
    const std::string body = requestBody(email, password, token, true);
    httplib::SSLClient client(host, port);
    // Chain and host name are always checked: against the system store, or the given anchors.
    client.enable_server_certificate_verification(true);
    if (!m_config.caCertificates.empty())
        client.set_ca_cert_store(storeOf(m_config.caCertificates));
    return post(client, true, host, port, path, body, errorMessage);
}

LoginHttpResult LoginHttp::loginHttpJson(const std::string& host, const std::string& path, uint16_t port,
                                         const std::string& email, const std::string& password, const std::string& token,
                                         std::string& errorMessage) const
{
    const std::string body = requestBody(email, password, token, false);
    httplib::Client client(host, port);
    return post(client, false, host, port, path, body, errorMessage);
}

void LoginHttp::httpLogin(const std::string& host, const std::string& path, uint16_t port, const std::string& email,
                          const std::string& password, int32_t requestId, bool plainHttp, const std::string& token)
{
    // The members hold one result: a second login waits for none and is refused.
    if (m_pending.exchange(true)) {
        postFailure(requestId, "A login is already in progress.", -1, false);
        return;
    }
    m_errorMessage.clear();
    auto self = std::static_pointer_cast<LoginHttp>(shared_from_this());
    g_threadPool->detach([task = LoginTask{ self, host, path, port, email, password, token, requestId, plainHttp }] {
        runLogin(task);
    });
}

void LoginHttp::runLogin(const LoginTask& task)
{
    LoginHttp& login = *task.owner;
    if (login.m_abandoned.load())
        return;
    try {
        if (task.plainHttp && !isLoopbackHost(task.host)) {
            // Credentials travel unencrypted only within this machine.
            login.postFailure(task.requestId, "Plain HTTP login is only allowed to this computer; use HTTPS.", -1, true);
            return;
        }
        std::string errorMessage;
        const LoginHttpResult result =
            task.plainHttp
                ? login.loginHttpJson(task.host, task.path, task.port, task.email, task.password, task.token, errorMessage)
                : login.loginHttpsJson(task.host, task.path, task.port, task.email, task.password, task.token, errorMessage);
        LoginReply reply;
        if (result.ok && result.status == 200 && parseLoginReply(result.body, reply)) {
            login.postSuccess(task.requestId, std::move(reply));
            return;
        }
        if (!reply.errorMessage.empty())
            errorMessage = reply.errorMessage;
        LoginFailure failure = mapLoginFailure(result, errorMessage);
        login.postFailure(task.requestId, std::move(failure.message), failure.code, true);
    } catch (const nlohmann::json::type_error&) {
        login.postFailure(task.requestId, "The login details are not valid UTF-8 text.", -1, true);
    } catch (const std::exception& e) {
        login.postFailure(task.requestId, stdext::format("Login failed: {}", e.what()), -1, true);
    }
}

void LoginHttp::postFailure(int32_t requestId, std::string message, int code, bool endsLogin)
{
    auto self = std::static_pointer_cast<LoginHttp>(shared_from_this());
    g_dispatcher.addEvent([self, requestId, message = std::move(message), code, endsLogin] {
        if (endsLogin) {
            self->m_pending.store(false);
            self->m_errorMessage = message;
        }
        if (self->m_abandoned.load())
            return;
        g_lua.callGlobalField("EnterGame", "loginFailed", requestId, message, code);
    });
}

void LoginHttp::postSuccess(int32_t requestId, LoginReply reply)
{
    auto self = std::static_pointer_cast<LoginHttp>(shared_from_this());
    g_dispatcher.addEvent([self, requestId, reply = std::move(reply)] {
        self->m_pending.store(false);
        if (self->m_abandoned.load())
            return;
        self->m_session = reply.session;
        self->m_worlds = reply.worlds;
        self->m_characters = reply.characters;
        g_lua.callGlobalField("EnterGame", "loginSuccess", requestId, reply.session, reply.worlds, reply.characters);
    });
}

void LoginHttp::startHttpLogin(const std::string& host, const std::string& path, uint16_t port, const std::string& email,
                               const std::string& password) const
{
    const nlohmann::json body{ { "email", email }, { "password", password }, { "stayloggedin", true }, { "type", "login" } };
    httplib::SSLClient client(host, port);
    client.enable_server_certificate_verification(true);
    if (!m_config.caCertificates.empty())
        client.set_ca_cert_store(storeOf(m_config.caCertificates));
    client.set_logger([sink = m_config.log](const httplib::Request& request, const httplib::Response& response) {
        logHttpExchange(request, response, sink);
    });
    httplib::Result response{ nullptr, httplib::Error::Connection };
    if (!m_config.beforeConnect || m_config.beforeConnect(host, port))
        response = client.Post(path, httplib::Headers{ { "User-Agent", "Mozilla/5.0" } }, body.dump(1), "application/json");
    if (!response) {
        g_logger.warning("HTTP error: {}", errorText(response.error()));
        return;
    }
    if (response->status == 200 && m_config.log.enabled && m_config.log.enabled())
        m_config.log.write(formatLogBody(response->body));
}
