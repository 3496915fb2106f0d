#include "game/kit/datwriter.h"
#include "game/things/dat/datdump.h"
#include "resources/resources_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

using namespace qentest;

namespace {

struct ToolRun
{
    int exitCode;
    std::string out;
    std::string err;
};

// The dump tool started in `dir` as a user starts it.
ToolRun runTool(const std::filesystem::path& dir, const std::string& args)
{
    const std::filesystem::path errFile = dir / "stderr.txt";
    const std::string command = "cd '" + dir.string() + "' && '" QEN_DATDUMP "' " + args + " 2>'" + errFile.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return { -1, "", "popen failed" };
    std::string out;
    std::array<char, 4096> buffer;
    while (const size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
        out.append(buffer.data(), n);
    const int status = pclose(pipe);
    return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, readDiskFile(errFile) };
}

std::string attr(uint8_t byte, std::initializer_list<uint16_t> values = {})
{
    ByteWriter out;
    out.u8(byte);
    for (uint16_t v : values)
        out.u16(v);
    return out.bytes();
}

// Items 100 to 102, one creature, one effect and one missile in the 772
// layout, each showing some of the keys of the document.
std::string velka772()
{
    DatRecord ground = plainDatRecord(1);
    ground.attributes = attr(0, { 150 }) + attr(28, { 24 });
    DatRecord lamp = plainDatRecord();
    lamp.attributes = attr(21, { 7, 215 }) + attr(24, { 8, 8 }) + attr(25, { 16 }) + attr(29, { 11 }) + attr(30) + attr(16) +
                      attr(3) + attr(23);
    lamp.groups.front().patternX = 4;
    lamp.groups.front().layers = 2;
    lamp.groups.front().sprites.assign(8, 2);
    DatRecord large = plainDatRecord();
    large.groups.front().width = large.groups.front().height = 2;
    large.groups.front().exactSize = 64;
    large.groups.front().sprites.assign(4, 3);
    DatRecord creature = plainDatRecord();
    creature.groups.front().patternX = 4;
    creature.groups.front().phases = 3;
    creature.groups.front().sprites.assign(12, 4);
    DatRecord effect = plainDatRecord();
    effect.attributes = attr(24, { 5, 6 });
    effect.groups.front().phases = 2;
    effect.groups.front().sprites = { 5, 6 };
    DatRecord missile = plainDatRecord();
    missile.groups.front().patternX = missile.groups.front().patternY = 3;
    missile.groups.front().sprites.assign(9, 7);
    return datFile(1234567, { 102, 1, 1, 1 }, { ground, lamp, large, creature, effect, missile });
}

TEST(DatDumpOptionsTest, ParsesTheDumpArguments)
{
    struct Case
    {
        std::vector<std::string> args;
        std::string datPath;
        int32_t version;
        std::string output;
        bool compact;
    };
    const Case cases[] = {
        { { "q", "--dump-dat-to-json=1098" }, "data/things/1098/Velka.dat", 1098, "", false },
        { { "q", "--dump-dat-to-json", "1098" }, "data/things/1098/Velka.dat", 1098, "", false },
        { { "q", "--dump-dat-to-json=772a" }, "data/things/772a/Velka.dat", 772, "", false },
        { { "q", "--dump-dat-compact", "--dump-dat-to-json=772", "--dump-dat-output", "a.json", "--dump-dat-output=b.json" },
          "data/things/772/Velka.dat", 772, "b.json", true },
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        const auto options = parseDatDumpOptions(args);
        ASSERT_TRUE(options) << c.args[1];
        EXPECT_EQ(options->datPath, c.datPath);
        EXPECT_EQ(options->clientVersion, c.version);
        EXPECT_EQ(options->outputPath, c.output);
        EXPECT_EQ(options->compact, c.compact);
        EXPECT_EQ(args, std::vector<std::string>{ "q" });
    }
    std::vector<std::string> plain{ "q", "--user-dir=x" };
    EXPECT_FALSE(parseDatDumpOptions(plain));
    EXPECT_EQ(plain.size(), 2u);

    const std::pair<std::vector<std::string>, std::string> refused[] = {
        { { "q", "--dump-dat-to-json" }, "--dump-dat-to-json requires an argument (e.g. --dump-dat-to-json=version)" },
        { { "q", "--dump-dat-to-jsonx" }, "--dump-dat-to-json requires an argument (e.g. --dump-dat-to-json=version)" },
        { { "q", "--dump-dat-to-json=abc" }, "stoi" },
        { { "q", "--dump-dat-to-json=99999999999" }, "stoi" },
        { { "q", "--dump-dat-to-json=772", "--user-dir=x" }, "unknown datdump argument: --user-dir=x" },
    };
    for (const auto& [args, message] : refused) {
        std::vector<std::string> copy = args;
        try {
            parseDatDumpOptions(copy);
            ADD_FAILURE() << "accepted " << args[1];
        } catch (const std::exception& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

class DatDumpToolTest : public ::testing::Test
{
protected:
    void writeDat(const std::string& version, const std::string& bytes)
    {
        writeDiskFile(m_dir.path() / "data/things" / version / "Velka.dat", bytes);
    }
    TempDir m_dir;
};

TEST_F(DatDumpToolTest, WritesTheDocumentOfA772File)
{
    writeDat("772", velka772());
    const ToolRun run = runTool(m_dir.path(), "--dump-dat-to-json=772");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, readDiskFile(std::filesystem::path(QEN_TEST_DATA_DIR) / "datdump/velka772.json"));

    const ToolRun compact = runTool(m_dir.path(), "--dump-dat-to-json 772 --dump-dat-compact");
    ASSERT_EQ(compact.exitCode, 0) << compact.err;
    EXPECT_EQ(compact.out.find('\n'), compact.out.size() - 1);
    EXPECT_EQ(compact.out.find(' '), std::string::npos);

    const ToolRun toFile = runTool(m_dir.path(), "--dump-dat-to-json=772 --dump-dat-output=out.json");
    ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(readDiskFile(m_dir.path() / "out.json"), run.out);
}

TEST_F(DatDumpToolTest, VersionsTurnOnTheirLayouts)
{
    // The record after the first only reads right in the version's layout.
    const auto probe = [](DatRecord first, const DatLayout& layout, uint8_t groundByte) {
        DatRecord second = plainDatRecord(9);
        second.attributes = attr(groundByte, { 150 });
        return datFile(1, { 101, 0, 0, 0 }, { std::move(first), second }, layout);
    };
    DatRecord animated = plainDatRecord();
    animated.groups.front().phases = 2;
    animated.groups.front().animation = datAnimationBlock(0, 0, 0, { { 100, 100 }, { 100, 100 } });
    animated.groups.front().sprites = { 1, 2 };
    DatRecord grouped = plainDatRecord(70000);
    grouped.groupCount = 1;
    grouped.groups.front().type = 0;
    writeDat("960", probe(plainDatRecord(70000), { true }, 0));
    writeDat("1050", probe(animated, { true }, 0));
    writeDat("1057", datFile(1, { 99, 1, 0, 0 }, { grouped }, { true }));
    writeDat("0", datFile(1, { 99, 0, 0, 0 }, {}));

    for (const char* version : { "960", "1050" }) {
        const ToolRun run = runTool(m_dir.path(), std::string("--dump-dat-to-json=") + version + " --dump-dat-compact");
        ASSERT_EQ(run.exitCode, 0) << version << ": " << run.err;
        EXPECT_NE(run.out.find(R"("id":101,"category":"items","name":"","size":{"width":1,"height":1,"layers":1},)"
                               R"("patterns":{"x":1,"y":1,"z":1},"animationPhases":1,"displacement":"none","groundSpeed":150)"),
                  std::string::npos)
            << version << ": " << run.out;
    }
    const ToolRun idle = runTool(m_dir.path(), "--dump-dat-to-json=1057 --dump-dat-compact");
    ASSERT_EQ(idle.exitCode, 0) << idle.err;
    EXPECT_NE(idle.out.find(R"("creatures":[{"id":1,)"), std::string::npos) << idle.out;
    const ToolRun none = runTool(m_dir.path(), "--dump-dat-to-json=0 --dump-dat-compact");
    ASSERT_EQ(none.exitCode, 0) << none.err;
    EXPECT_NE(none.out.find(R"("clientVersion":0,"categories":{"items":[],"creatures":[],"effects":[],"missiles":[]}})"),
              std::string::npos)
        << none.out;
}

TEST_F(DatDumpToolTest, FailuresGoToStandardErrorWithExitCodeOne)
{
    writeDat("772", velka772());
    const std::pair<std::string, std::string> cases[] = {
        { "--dump-dat-to-json", "--dump-dat-to-json requires an argument (e.g. --dump-dat-to-json=version)\n" },
        { "--dump-dat-to-json=x", "stoi\n" },
        { "--dump-dat-to-json=772 --verbose", "unknown datdump argument: --verbose\n" },
        { "--dump-dat-to-json=800", "unable to load DAT file: data/things/800/Velka.dat\n" },
        { "--dump-dat-to-json=772 --dump-dat-output=missing/out.json", "unable to open output file: missing/out.json\n" },
    };
    for (const auto& [args, message] : cases) {
        const ToolRun run = runTool(m_dir.path(), args);
        EXPECT_EQ(run.exitCode, 1) << args;
        EXPECT_EQ(run.out, "") << args;
        // The engine's own error line may come first.
        ASSERT_GE(run.err.size(), message.size()) << args;
        EXPECT_EQ(run.err.substr(run.err.size() - message.size()), message) << args;
    }
}

}
