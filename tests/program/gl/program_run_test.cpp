#include "program/childprocess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

namespace {

const std::string WorkDir = QEN_TEST_DATA_DIR "/program/workdir";

ChildProcess::Options withMode(const std::string& mode, std::vector<std::string> args = {})
{
    args.insert(args.begin(), "--no-update");
    return { std::move(args), WorkDir, { "QEN_HEADLESS=1", "QEN_TEST_MODE=" + mode }, {} };
}

TEST(ProgramRunTest, RunsBothLoopsPublishesTheFrameRateAndExitsCleanly)
{
    ChildProcess program(QEN_PROGRAM, withMode("exit", { "--encrypt", "hunter2", "--session-token=abc123", "plain" }));
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.wait(), 0) << program.output();

    const std::string& out = program.output();
    // Frame-rate reports come from the graphics loop and reach the script
    // on the processing loop, while the loops run.
    EXPECT_EQ(program.count("running true"), 2u) << out;
    const size_t ran = out.find("init.lua ran");
    const size_t run = out.find("onRun");
    const size_t fps = out.find("onFps");
    const size_t exit = out.find("onExit");
    const size_t terminate = out.find("onTerminate");
    ASSERT_NE(terminate, std::string::npos) << out;
    EXPECT_LT(ran, run);
    EXPECT_LT(run, fps);
    EXPECT_LT(fps, exit);
    EXPECT_LT(exit, terminate);

    EXPECT_NE(out.find("Startup options:  --encrypt *** --session-token=*** plain"), std::string::npos) << out;
    EXPECT_EQ(out.find("hunter2"), std::string::npos);
    EXPECT_EQ(out.find("abc123"), std::string::npos);
}

TEST(ProgramRunTest, AnInterruptClosesTheProgram)
{
    ChildProcess program(QEN_PROGRAM, withMode("close"));
    ASSERT_TRUE(program.waitForOutput("onRun")) << program.output();
    program.signal(SIGINT);
    EXPECT_EQ(program.wait(), 0) << program.output();
    EXPECT_EQ(program.count("onClose"), 1u);
    EXPECT_LT(program.output().find("onClose"), program.output().find("onExit"));
}

TEST(ProgramRunTest, TwoInterruptsGiveOneCloseAndARefusedCloseKeepsRunning)
{
    ChildProcess program(QEN_PROGRAM, withMode("refuse"));
    ASSERT_TRUE(program.waitForOutput("onRun")) << program.output();
    program.signal(SIGINT);
    ASSERT_TRUE(program.waitForOutput("onClose")) << program.output();
    program.signal(SIGINT);
    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(), 0) << program.output();

    const std::string& out = program.output();
    EXPECT_EQ(program.count("onClose"), 1u) << out;
    // Still running after the refusal: frame-rate reports follow it.
    EXPECT_GT(out.rfind("onFps"), out.find("onClose")) << out;
}

TEST(ProgramRunTest, AFailingStartScriptIsFatal)
{
    ChildProcess program(QEN_PROGRAM, { { "--no-update" }, QEN_TEST_DATA_DIR "/program/failing", { "QEN_HEADLESS=1" }, {} });
    EXPECT_EQ(program.wait(), 255);
    const std::string& out = program.output();
    EXPECT_NE(out.find("Failed to load script 'init.lua'"), std::string::npos) << out;
    EXPECT_NE(out.find("broken start-up script"), std::string::npos);
    EXPECT_NE(out.find("Unable to run script init.lua!"), std::string::npos);
}

}
