#include "login_support.h"

#include "net/login/logintrafficlog.h"

#include <nlohmann/json.hpp>

using namespace logintest;

namespace {

TEST(LoginTrafficLogTest, SecretHeadersAndMembersAreMaskedOnBothSides)
{
    for (const char* name : { "Authorization", "Proxy-Authorization", "Set-Cookie", "SET-COOKIE", "Cookie", "X-Auth-Token",
                              "X-Custom-Token", "X-Session-Id", "Api-Key", "X-Secret", "X-Password" })
        EXPECT_TRUE(isSecretHeader(name)) << name;
    for (const char* name : { "User-Agent", "Content-Type", "Host", "Accept" })
        EXPECT_FALSE(isSecretHeader(name)) << name;

    const struct { std::string body; std::string logged; } cases[] = {
        { "", "" },
        { R"({"email":"a@b.c","password":"pw","stayloggedin":true,"type":"login","token":"t","authenticatorToken":"t"})",
          R"({"authenticatorToken":"***","email":"***","password":"***","stayloggedin":true,"token":"***","type":"login"})" },
        { R"({"sessionKey":"0123456789abcdef0123456789abcdef","session":{"id":1},"cookies":[1],"name":"Kai"})",
          R"({"cookies":"***","name":"Kai","session":"***","sessionKey":"***"})" },
        { R"({"list":[{"token":"deep","x":1},[{"Email":"e"}]],"apiKey":5,"secretAnswer":"s","authCode":"c"})",
          R"({"apiKey":"***","authCode":"***","list":[{"token":"***","x":1},[{"Email":"***"}]],"secretAnswer":"***"})" },
        { std::string(3000, 'x'), "[unparsed-body] 3000 bytes" },
        { "password=hunter2", "[unparsed-body] 16 bytes" },
        { std::string(1000000, '[') + std::string(1000000, ']'), "[unparsed-body] 2000000 bytes" },
        { std::string(128, '[') + std::string(128, ']'), std::string(128, '[') + std::string(128, ']') },
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatLogBody(c.body), c.logged) << c.body.substr(0, 200);
}

class LoginExchangeLogTest : public LoginTest
{
protected:
    std::vector<std::string> m_lines;
    bool m_enabled{ true };
    int m_asked{ 0 };

    LoginHttpConfig loggedConfig()
    {
        auto c = config();
        c.log.enabled = [this] {
            ++m_asked;
            return m_enabled;
        };
        c.log.write = [this](const std::string& line) { m_lines.push_back(line); };
        return c;
    }
};

TEST_F(LoginExchangeLogTest, TheBlockShowsBothSidesWithoutASecret)
{
    const std::string sessionValue = "sess-ABC-999-0123456789";
    const std::string cookieValue = "cookie-VAL-42";
    HttpsServer https(m_server, [&](const httplib::Request&, httplib::Response& response) {
        response.set_header("Set-Cookie", "sid=" + cookieValue);
        response.set_header("X-Session-Token", sessionValue);
        response.set_content(R"({"session":{"sessionkey":")" + sessionValue + R"("},"playdata":{"characters":[{"name":"Kai",)"
                                 R"("email":"player@example.org"}],"worlds":[]}})",
                             "application/json");
    });
    auto login = std::make_shared<LoginHttp>(loggedConfig());
    login->httpLogin("127.0.0.1", "/login", https.port(), "player@example.org", "hunter2-secret-pw", 1, false, "tok-XYZ-123");
    ASSERT_EQ(waitForResults(1).size(), 1u);
    EXPECT_EQ(results()[0].rfind("ok|1|", 0), 0u);

    // Events run after the task, so the whole block is there.
    ASSERT_GE(m_lines.size(), 14u);
    EXPECT_EQ(m_lines[0], "======= HTTP LOG =======");
    EXPECT_EQ(m_lines[1], "-- REQUEST --");
    EXPECT_EQ(m_lines[2], "POST");
    EXPECT_EQ(m_lines[3], "/login");
    EXPECT_EQ(m_lines[4], R"({"authenticatorToken":"***","email":"***","password":"***","stayloggedin":true,"token":"***","type":"login"})");
    const auto response = std::find(m_lines.begin(), m_lines.end(), "-- RESPONSE --");
    ASSERT_NE(response, m_lines.end());
    ASSERT_GE(m_lines.end() - response, 7);
    EXPECT_EQ(response[1], "HTTP/1.1");
    EXPECT_EQ(response[2], "200");
    EXPECT_EQ(response[3], "OK");
    EXPECT_EQ(response[4], R"({"playdata":{"characters":[{"email":"***","name":"Kai"}],"worlds":[]},"session":"***"})");
    EXPECT_EQ(response[5], "");
    EXPECT_EQ(m_lines.back(), "=========");
    EXPECT_NE(std::find(response, m_lines.end(), "Set-Cookie\t***"), m_lines.end());
    EXPECT_NE(std::find(response, m_lines.end(), "X-Session-Token\t***"), m_lines.end());
    EXPECT_NE(std::find(m_lines.begin(), response, "User-Agent\tMozilla/5.0"), response);

    for (const auto& line : m_lines)
        for (const std::string& secret : { std::string("hunter2"), std::string("tok-XYZ"), sessionValue.substr(0, 8),
                                           sessionValue.substr(sessionValue.size() - 4), cookieValue, std::string("player@") })
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

TEST_F(LoginExchangeLogTest, ALogNobodyReadsIsNotBuilt)
{
    m_enabled = false;
    HttpsServer https(m_server, [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"session":1,"playdata":{"characters":[],"worlds":[]}})", "application/json");
    });
    auto login = std::make_shared<LoginHttp>(loggedConfig());
    login->httpLogin("127.0.0.1", "/login", https.port(), "a@b.c", "pw", 1, false, "");
    ASSERT_EQ(waitForResults(1).size(), 1u);
    EXPECT_EQ(m_asked, 1);
    EXPECT_TRUE(m_lines.empty());

    // The release sink asks spdlog's default logger, and g_logger drops debug lines.
    httplib::Request request;
    request.body = R"({"password":"pw"})";
    httplib::Response reply;
    ::testing::internal::CaptureStdout();
    logHttpExchange(request, reply, LoginLogSink::debugLog());
    EXPECT_EQ(::testing::internal::GetCapturedStdout().find("pw"), std::string::npos);
}

TEST_F(LoginExchangeLogTest, TheUnregisteredLoginChecksItsPeerAndLogsTheReplyMasked)
{
    HttpsServer https(m_server, [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"sessionKey":"0123456789"})", "application/json");
    });
    LoginHttp login(loggedConfig());
    login.startHttpLogin("127.0.0.1", "/login", https.port(), "a@b.c", "pw");
    const auto seen = https.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].body, "{\n \"email\": \"a@b.c\",\n \"password\": \"pw\",\n \"stayloggedin\": true,\n \"type\": \"login\"\n}");
    ASSERT_FALSE(m_lines.empty());
    EXPECT_EQ(m_lines.back(), R"({"sessionKey":"***"})");

    auto untrusted = loggedConfig();
    untrusted.caCertificates.clear();
    ::testing::internal::CaptureStdout();
    LoginHttp(untrusted).startHttpLogin("127.0.0.1", "/login", https.port(), "a@b.c", "pw");
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("HTTP error: SSL server verification failed"), std::string::npos);
    EXPECT_EQ(https.seen().size(), 1u);
}

}
