#include "http_support.h"

#include "script/api/framework/httpapi.h"

#include <gmock/gmock.h>
#include <lua.hpp>

using ::testing::HasSubstr;

namespace {

// The script functions of g_http reach the engine with their arguments in place.
class HttpScriptApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_lua.init();
        script::registerHttpApi();
    }
    void TearDown() override
    {
        g_http.terminate();
        g_lua.terminate();
    }

    static std::string run(const char* code)
    {
        lua_State* L = g_lua.getCurrentState();
        if (luaL_loadstring(L, code) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            std::string error = lua_tostring(L, -1);
            lua_pop(L, 1);
            return "error: " + error;
        }
        const char* text = lua_tostring(L, -1);
        std::string result = text ? text : "nil";
        lua_pop(L, 1);
        return result;
    }
};

TEST_F(HttpScriptApiTest, FunctionsPassTheirArguments)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(run("return g_http.get('http://127.0.0.1:1/s', 3)"), "-1");
    EXPECT_EQ(run("return g_http.post('http://127.0.0.1:1/p', '', 3, true, false)"), "-1");
    EXPECT_EQ(run("return g_http.ws('ws://127.0.0.1:1/w', 3)"), "-1");
    EXPECT_EQ(run("return tostring(g_http.wsSend(7, 'x'))"), "false");
    EXPECT_EQ(run("return tostring(g_http.wsClose(7))"), "true");
    EXPECT_EQ(run("return tostring(g_http.cancel(7))"), "true");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, HasSubstr("Http::get called while the client is not running (http://127.0.0.1:1/s)"));
    EXPECT_THAT(log, HasSubstr("Invalid post request for http://127.0.0.1:1/p"));
    EXPECT_THAT(log, HasSubstr("Http::ws called while the client is not running (ws://127.0.0.1:1/w)"));

    httptest::RawServer stalled("");
    g_http.init();
    run("g_http.setUserAgent('Script/1') g_http.addCustomHeader('X-A', '1') g_http.addCustomHeader('X-B', '2') "
        "g_http.removeCustomHeader('X-B') g_http.setEnableTimeOutOnReadWrite(true)");
    const std::string url = stalled.url("/");
    const int get = std::stoi(run(("return g_http.get('" + url + "', 4)").c_str()));
    const int post = std::stoi(run(("return g_http.post('" + url + "', 'a=1', 6, true, false)").c_str()));
    const int capped = std::stoi(run(("return g_http.downloadMax('" + url + "', 'f', 5, 10)").c_str()));
    const int plain = std::stoi(run(("return g_http.download('" + url + "', 'g', 9)").c_str()));
    ASSERT_GT(get, 0);
    const auto getArgs = g_http.findOperation(get)->request;
    EXPECT_EQ(getArgs->connectTimeout, std::chrono::seconds(4));
    EXPECT_EQ(getArgs->transferTimeout, std::chrono::seconds(4));
    EXPECT_EQ(getArgs->headers.at("User-Agent"), "Script/1");
    EXPECT_EQ(getArgs->headers.at("X-A"), "1");
    EXPECT_EQ(getArgs->headers.count("X-B"), 0u);
    const auto postArgs = g_http.findOperation(post)->request;
    EXPECT_EQ(postArgs->verb, "POST");
    EXPECT_EQ(postArgs->body, "a=1");
    EXPECT_EQ(postArgs->headers.at("Content-Type"), "application/json");
    EXPECT_FALSE(g_http.findOperation(capped)->request->followRedirects);
    EXPECT_TRUE(g_http.findOperation(plain)->request->followRedirects);
    EXPECT_EQ(g_http.findOperation(plain)->request->connectTimeout, std::chrono::seconds(9));
}

}
