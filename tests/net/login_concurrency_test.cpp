#include "login_support.h"

using namespace logintest;

namespace {

using LoginConcurrencyTest = LoginTest;

// Two objects log in at once; each event carries its own object's result.
TEST_F(LoginConcurrencyTest, TwoObjectsLogInAtOnce)
{
    HttpsServer https(m_server, [](const httplib::Request& request, httplib::Response& response) {
        const auto body = nlohmann::json::parse(request.body);
        response.set_content(nlohmann::json{ { "session", body["email"] },
                                             { "playdata", { { "characters", nlohmann::json::array() }, { "worlds", 1 } } } }
                                 .dump(),
                             "application/json");
    });
    auto first = std::make_shared<LoginHttp>(config());
    auto second = std::make_shared<LoginHttp>(config());
    for (int round = 0; round < 5; ++round) {
        clearResults();
        first->httpLogin("127.0.0.1", "/login", https.port(), "one@x", "pw", 1, false, "");
        second->httpLogin("127.0.0.1", "/login", https.port(), "two@x", "pw", 2, false, "t");
        auto got = waitForResults(2);
        ASSERT_EQ(got.size(), 2u);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got[0], "ok|1|\"one@x\"|1|[]");
        EXPECT_EQ(got[1], "ok|2|\"two@x\"|1|[]");
        EXPECT_EQ(first->getSession(), "\"one@x\"");
        EXPECT_EQ(second->getSession(), "\"two@x\"");
    }
}

}
