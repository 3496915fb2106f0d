#include "login_support.h"

#include "app/core/threadpool.h"

using namespace logintest;

namespace {

constexpr const char* Email = "player@example.org";
constexpr const char* Password = "hunter2-secret-pw";
constexpr const char* Token = "tok-XYZ-123";

TEST_F(LoginTest, RequestsCarryExactlyTheirMembers)
{
    HttpsServer https(m_server, [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"session":1,"playdata":{"characters":[],"worlds":[]}})", "application/json");
    });
    auto login = std::make_shared<LoginHttp>(config());
    login->httpLogin("127.0.0.1", "/login", https.port(), Email, Password, 1, false, "");
    ASSERT_EQ(waitForResults(1).size(), 1u);
    login->httpLogin("127.0.0.1", "/login", https.port(), Email, Password, 2, false, Token);
    ASSERT_EQ(waitForResults(2).size(), 2u);

    const auto seen = https.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].body, R"({"email":"player@example.org","password":"hunter2-secret-pw","stayloggedin":true,"type":"login"})");
    EXPECT_EQ(seen[1].body, R"({"authenticatorToken":"tok-XYZ-123","email":"player@example.org",)"
                            R"("password":"hunter2-secret-pw","stayloggedin":true,"token":"tok-XYZ-123","type":"login"})");
    EXPECT_EQ(seen[0].userAgent, "Mozilla/5.0");
    EXPECT_EQ(seen[0].contentType, "application/json");

    RawHttpServer plain(httpReply("HTTP/1.1 200 OK", R"({"session":1,"playdata":{"characters":[],"worlds":[]}})"));
    login->httpLogin("127.0.0.1", "/login", plain.port(), "caf\xc3\xa9@example.org", Password, 3, true, Token);
    ASSERT_EQ(waitForResults(3).size(), 3u);
    const auto requests = plain.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("POST /login HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(bodyOf(requests[0]), "{\"email\":\"caf\xc3\xa9@example.org\",\"password\":\"hunter2-secret-pw\","
                                   "\"stayloggedin\":true,\"token\":\"tok-XYZ-123\",\"type\":\"login\"}");
    EXPECT_EQ(results()[2], "ok|3|1|[]|[]");
}

// A reply whose characters are nested arrays, the whole reply this deep.
std::string nestedReply(size_t depth)
{
    const size_t arrays = depth - 2;
    return R"({"session":1,"playdata":{"worlds":[],"characters":)" + std::string(arrays, '[') + std::string(arrays, ']') + "}}";
}

TEST_F(LoginTest, RepliesMapToSuccessOrToAMessageAndACode)
{
    const struct { const char* what; std::string reply; std::string result; } cases[] = {
        { "redirect", httpReply("HTTP/1.1 302 Found", "", "Location: http://127.0.0.1/x\r\n"), "fail|7|HTTP 302 - Found|302" },
        { "no reason", httpReply("HTTP/1.1 500", ""), "fail|7|HTTP 500|500" },
        { "refused with a code", httpReply("HTTP/1.1 401 Unauthorized", R"({"errorCode":3,"errorMessage":"nope"})"),
          "fail|7|HTTP 401 - Unauthorized|3" },
        { "accepted", httpReply("HTTP/1.1 200 OK", R"({"errorCode":0,"session":1,"playdata":{"characters":[],"worlds":[]}})"),
          "ok|7|1|[]|[]" },
        { "token needed", httpReply("HTTP/1.1 200 OK", R"({"errorCode":5})"), "fail|7|Authenticator token required.|5" },
        { "locked", httpReply("HTTP/1.1 200 OK", R"({"errorCode":true,"errorMessage":"Account locked"})"),
          "fail|7|Account locked|1" },
        { "fraction", httpReply("HTTP/1.1 200 OK", R"({"errorCode":2.9})"), "fail|7|Authenticator token required.|2" },
        { "low 32 bits", httpReply("HTTP/1.1 200 OK", R"({"errorCode":4294967297})"), "fail|7|Authenticator token required.|1" },
        { "array root", httpReply("HTTP/1.1 200 OK", "[1,2]"), "fail|7|Missing session or playdata.|200" },
        { "no session", httpReply("HTTP/1.1 200 OK", R"({"playdata":{}})"), "fail|7|Missing session or playdata.|200" },
        { "playdata array", httpReply("HTTP/1.1 200 OK", R"({"session":1,"playdata":[]})"),
          "fail|7|Missing characters or worlds.|200" },
        { "not json", httpReply("HTTP/1.1 200 OK", "<html>"),
          "fail|7|Invalid response received from server (expected JSON).|200" },
        { "128 levels", httpReply("HTTP/1.1 200 OK", nestedReply(128)),
          "ok|7|1|[]|" + std::string(126, '[') + std::string(126, ']') },
        // Brackets inside strings do not count.
        { "brackets in a string", httpReply("HTTP/1.1 200 OK", R"({"session":")" + std::string(300, '[') + R"(\"","playdata":{"worlds":[],"characters":[]}})"),
          "ok|7|\"" + std::string(300, '[') + "\\\"\"|[]|[]" },
        { "129 levels", httpReply("HTTP/1.1 200 OK", nestedReply(129)),
          "fail|7|Invalid response received from server (expected JSON).|200" },
        { "a million levels", httpReply("HTTP/1.1 200 OK", nestedReply(1000000)),
          "fail|7|Invalid response received from server (expected JSON).|200" },
        { "string session", httpReply("HTTP/1.1 200 OK", R"({"session":"abc","playdata":{"worlds":{"b":1,"a":"\u00e9"},"characters":[{"n":1}]}})"),
          "ok|7|\"abc\"|{\"a\":\"\xc3\xa9\",\"b\":1}|[{\"n\":1}]" },
        // Malformed members end in one failure all the same.
        { "string errorCode", httpReply("HTTP/1.1 200 OK", R"({"errorCode":"5"})"),
          "fail|7|Invalid response received from server (errorCode is not a number).|200" },
        { "odd errorMessage", httpReply("HTTP/1.1 200 OK", R"({"errorCode":4,"errorMessage":7})"),
          "fail|7|Invalid response received from server (errorMessage is not a string).|4" },
        { "10 MB", httpReply("HTTP/1.1 200 OK", std::string(10 << 20, 'x')),
          "fail|7|Invalid response received from server (expected JSON).|200" },
    };
    auto login = std::make_shared<LoginHttp>(config());
    for (const auto& c : cases) {
        RawHttpServer peer(c.reply);
        clearResults();
        ::testing::internal::CaptureStdout();
        login->httpLogin("127.0.0.1", "/login", peer.port(), Email, Password, 7, true, "");
        const auto got = waitForResults(1);
        const std::string log = ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(got.size(), 1u) << c.what;
        EXPECT_EQ(got[0], c.result) << c.what;
        if (std::string(c.what) == "not json") {
            EXPECT_NE(log.find("Failed to parse json response"), std::string::npos);
        }
        if (std::string(c.what) == "no reason") {
            EXPECT_NE(log.find("HTTP request returned HTTP 500"), std::string::npos);
        }
    }
    // A failed login leaves the last accepted texts.
    EXPECT_EQ(login->getSession(), "\"abc\"");
    EXPECT_EQ(login->getErrorMessage(), "Invalid response received from server (expected JSON).");
}

TEST_F(LoginTest, NoAnswerIsAFailureWithCodeMinusOne)
{
    auto login = std::make_shared<LoginHttp>(config());
    uint16_t closedPort;
    {
        RawHttpServer gone("");
        closedPort = gone.port();
    }
    RawHttpServer reset(httpReply("HTTP/1.1 200 OK", std::string(1000, '{')).substr(0, 60), true);
    const struct { bool plain; uint16_t port; std::string result; std::string line; } cases[] = {
        { false, closedPort, "fail|1|Failed to connect to server (HTTPS). Check the address and port.|-1",
          "HTTPS error: Could not establish connection" },
        { true, closedPort, "fail|1|Failed to connect to server (HTTP). Check the address and port.|-1",
          "HTTP error: Could not establish connection" },
        { true, reset.port(), "fail|1|Failed to connect to server (HTTP). Check the address and port.|-1", "HTTP error: " },
    };
    for (const auto& c : cases) {
        clearResults();
        ::testing::internal::CaptureStdout();
        login->httpLogin("127.0.0.1", "/login", c.port, Email, Password, 1, c.plain, "");
        const auto got = waitForResults(1);
        const std::string log = ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], c.result);
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
    }
}

TEST_F(LoginTest, CertificatesThatDoNotVerifyGetNoRequest)
{
    Identity otherCa;
    otherCa.make("Other CA", nullptr, nullptr);
    Identity untrusted;
    untrusted.make("127.0.0.1", &otherCa, "IP:127.0.0.1");
    Identity otherHost;
    otherHost.make("login.example", &m_ca, "DNS:login.example");

    for (const Identity* identity : { &untrusted, &otherHost }) {
        HttpsServer https(*identity, [](const httplib::Request&, httplib::Response& response) { response.set_content("{}", "application/json"); });
        RawHttpServer plain("");
        clearResults();
        ::testing::internal::CaptureStdout();
        auto login = std::make_shared<LoginHttp>(config());
        login->httpLogin("127.0.0.1", "/login", https.port(), Email, Password, 4, false, "");
        const auto got = waitForResults(1);
        const std::string log = ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], "fail|4|Failed to connect to server (HTTPS). Check the address and port.|-1");
        EXPECT_NE(log.find("HTTPS error: SSL server verification failed"), std::string::npos) << log;
        EXPECT_TRUE(https.seen().empty());
        EXPECT_TRUE(plain.requests().empty());
    }

    // Without the test's anchors the system store does not know the CA either.
    HttpsServer https(m_server, [](const httplib::Request&, httplib::Response& response) { response.set_content("{}", "application/json"); });
    clearResults();
    auto config = this->config();
    config.caCertificates.clear();
    ::testing::internal::CaptureStdout();
    auto login = std::make_shared<LoginHttp>(config);
    login->httpLogin("127.0.0.1", "/login", https.port(), Email, Password, 5, false, "");
    ASSERT_EQ(waitForResults(1).size(), 1u);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(results()[0], "fail|5|Failed to connect to server (HTTPS). Check the address and port.|-1");
    EXPECT_TRUE(https.seen().empty());
}

TEST_F(LoginTest, RefusedRequestsOpenNoConnection)
{
    std::vector<std::string> attempts;
    auto config = this->config();
    config.beforeConnect = [&attempts](const std::string& host, uint16_t port) {
        attempts.push_back(host + ":" + std::to_string(port));
        return false;
    };
    auto login = std::make_shared<LoginHttp>(config);
    const struct { std::string host; std::string email; bool plain; std::string result; } cases[] = {
        { "192.0.2.10", Email, true, "fail|1|Plain HTTP login is only allowed to this computer; use HTTPS.|-1" },
        { "login.example", Email, true, "fail|1|Plain HTTP login is only allowed to this computer; use HTTPS.|-1" },
        { "127.0.0.1", "bad\xff@example.org", false, "fail|1|The login details are not valid UTF-8 text.|-1" },
    };
    for (const auto& c : cases) {
        clearResults();
        login->httpLogin(c.host, "/login", 80, c.email, Password, 1, c.plain, "");
        const auto got = waitForResults(1);
        ASSERT_EQ(got.size(), 1u) << c.host;
        EXPECT_EQ(got[0], c.result) << c.host;
    }
    EXPECT_TRUE(attempts.empty());
    for (const char* host : { "127.0.0.1", "127.1.2.3", "localhost", "LocalHost", "::1", "[::1]" })
        EXPECT_TRUE(LoginHttp::isLoopbackHost(host)) << host;
    for (const char* host : { "192.0.2.10", "10.0.0.1", "localhost.example", "::2", "" })
        EXPECT_FALSE(LoginHttp::isLoopbackHost(host)) << host;
}

TEST_F(LoginTest, ASecondLoginWhileOneIsPendingIsRefused)
{
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    HttpsServer https(m_server, [answered](const httplib::Request&, httplib::Response& response) {
        answered.wait();
        response.set_content(R"({"session":"s","playdata":{"characters":[],"worlds":[]}})", "application/json");
    });
    auto login = std::make_shared<LoginHttp>(config());
    login->httpLogin("127.0.0.1", "/login", https.port(), Email, Password, 1, false, "");
    login->httpLogin("127.0.0.1", "/login", https.port(), Email, Password, 2, false, "");
    ASSERT_EQ(waitForResults(1).size(), 1u);
    EXPECT_EQ(results()[0], "fail|2|A login is already in progress.|-1");
    answer.set_value();
    ASSERT_EQ(waitForResults(2).size(), 2u);
    EXPECT_EQ(results()[1], "ok|1|\"s\"|[]|[]");

    // Once its event has run the object takes the next login.
    login->httpLogin("127.0.0.1", "/login", https.port(), Email, Password, 3, false, "");
    ASSERT_EQ(waitForResults(3).size(), 3u);
    EXPECT_EQ(results()[2], "ok|3|\"s\"|[]|[]");

    // An abandoned object raises nothing more.
    EXPECT_FALSE(login->abandon());
    login->httpLogin("127.0.0.1", "/login", https.port(), Email, Password, 4, false, "");
    g_threadPool->wait();
    g_dispatcher.poll();
    EXPECT_EQ(results().size(), 3u);
}

TEST_F(LoginTest, ScriptsCreateAndStartLogins)
{
    RawHttpServer plain(httpReply("HTTP/1.1 200 OK", R"({"session":9,"playdata":{"characters":[],"worlds":[]}})"));
    run("login = LoginHttp.create()\n"
        "login:httpLogin('127.0.0.1', '/login', " + std::to_string(plain.port()) + ", 'a@b.c', 'pw', 42, true, '')");
    const auto got = waitForResults(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "ok|42|9|[]|[]");
}

}
