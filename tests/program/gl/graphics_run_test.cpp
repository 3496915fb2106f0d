#include "program/childprocess.h"

#include <gtest/gtest.h>

#include <string>

// The running client starts graphics through its hooks: the driver lines
// are logged and shut-down is clean.
TEST(ProgramGraphicsTest, StartsGraphicsAndLogsTheDriver)
{
    ChildProcess program(QEN_PROGRAM, { {}, QEN_TEST_DATA_DIR "/program/workdir", { "QEN_HEADLESS=1", "QEN_TEST_MODE=exit" }, {} });
    EXPECT_EQ(program.wait(), 0) << program.output();
    const std::string out = program.output();
    EXPECT_NE(out.find("GPU "), std::string::npos) << out;
    EXPECT_NE(out.find("OpenGL "), std::string::npos) << out;
    EXPECT_EQ(out.find("Unable to init GLEW"), std::string::npos) << out;
}
