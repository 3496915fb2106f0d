#include "program/childprocess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Information widgets of script creatures and widgets attached to things,
// live and destroyed, are all in the map's table when the program ends: the
// table must let them go before the graphics objects do, every time.
TEST(WidgetExitRunTest, AttachedWidgetsEndWithTheProgramTwentyTimesOver)
{
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        ChildProcess program(QEN_PROGRAM, { { "--no-update" }, QEN_TEST_DATA_DIR "/program/widgetexit", { "QEN_HEADLESS=1" }, {} });
        ASSERT_TRUE(program.started());
        ASSERT_EQ(program.wait(), 0) << program.output();
        const std::string& out = program.output();
        ASSERT_NE(out.find("widgets attached"), std::string::npos) << out;
        ASSERT_NE(out.find("widgetexit leaves"), std::string::npos) << out;
        ASSERT_EQ(out.find("LUA ERROR"), std::string::npos) << out;
        ASSERT_EQ(out.find("Sanitizer"), std::string::npos) << out;
    }
}

} // namespace
