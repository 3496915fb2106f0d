#pragma once

#include "net/login/logintrafficlog.h"
#include "script/luaobject.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// How a login reaches its server; the defaults are those of a release.
struct LoginHttpConfig
{
    // PEM certificates that anchor trust instead of the system store (tests).
    std::string caCertificates;
    std::chrono::milliseconds connectTimeout{ std::chrono::seconds(300) };
    std::chrono::milliseconds readTimeout{ std::chrono::seconds(300) };
    std::chrono::milliseconds writeTimeout{ std::chrono::seconds(5) };
    // Asked before any connection is opened; false opens none.
    std::function<bool(const std::string& host, uint16_t port)> beforeConnect;
    LoginLogSink log{ LoginLogSink::debugLog() };
};

struct LoginHttpResult
{
    bool ok{ false };
    int32_t status{ -1 };
    std::string reason;
    std::string body;
};

// What an accepted reply hands to the script, as compact JSON texts.
struct LoginReply
{
    std::string session;
    std::string worlds;
    std::string characters;
    std::string errorMessage;
};

// Signs a player in with one JSON document posted over HTTPS (or plain HTTP
// to this machine) on the worker pool; the outcome reaches the scripts as
// EnterGame.loginSuccess or EnterGame.loginFailed.
class LoginHttp : public LuaObject
{
public:
    explicit LoginHttp(LoginHttpConfig config = {});

    void httpLogin(const std::string& host, const std::string& path, uint16_t port, const std::string& email,
                   const std::string& password, int32_t requestId, bool plainHttp, const std::string& token);
    // Queued or running logins end without an event; true when it was set before.
    bool abandon() { return m_abandoned.exchange(true); }

    // Results of the last login, read on the script thread.
    const std::string& getCharacters() const { return m_characters; }
    const std::string& getWorlds() const { return m_worlds; }
    const std::string& getSession() const { return m_session; }
    const std::string& getErrorMessage() const { return m_errorMessage; }

    // Blocking; they record a failure text in errorMessage.
    LoginHttpResult loginHttpsJson(const std::string& host, const std::string& path, uint16_t port, const std::string& email,
                                   const std::string& password, const std::string& token, std::string& errorMessage) const;
    LoginHttpResult loginHttpJson(const std::string& host, const std::string& path, uint16_t port, const std::string& email,
                                  const std::string& password, const std::string& token, std::string& errorMessage) const;
    static bool parseLoginReply(const std::string& body, LoginReply& reply);
    void startHttpLogin(const std::string& host, const std::string& path, uint16_t port, const std::string& email,
                        const std::string& password) const;

    static bool isLoopbackHost(const std::string& host);

private:
    struct LoginTask
    {
        std::shared_ptr<LoginHttp> owner;
        std::string host;
        std::string path;
        uint16_t port;
        std::string email;
        std::string password;
        std::string token;
        int32_t requestId;
        bool plainHttp;
    };

    static void runLogin(const LoginTask& task);
    template<typename Client>
    LoginHttpResult post(Client& client, bool https, const std::string& host, uint16_t port, const std::string& path,
                         const std::string& body, std::string& errorMessage) const;
    void postFailure(int32_t requestId, std::string message, int code, bool endsLogin);
    void postSuccess(int32_t requestId, LoginReply reply);

    const LoginHttpConfig m_config;
    // Written only on the script thread, by the events.
    std::string m_characters;
    std::string m_worlds;
    std::string m_session;
    std::string m_errorMessage;
    std::atomic<bool> m_abandoned{ false };
    // One login at a time: from httpLogin until its event has run.
    std::atomic<bool> m_pending{ false };
};

using LoginHttpPtr = std::shared_ptr<LoginHttp>;
