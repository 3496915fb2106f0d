#include "app/gl/privatewindowfixture.h"
#include "resources/mouse/mouse.h"
#include "resources/resourcemanager.h"

#include <filesystem>
#include <fstream>

using namespace windowtest;

namespace {

constexpr unsigned long Grey = 0x808080;
constexpr unsigned long Red = 0xff0000;
constexpr unsigned long Green = 0x00ff00;

// A cursor set in a search-path folder: "default" grey, "walk" red,
// "attack" green, each an 8 x 8 picture.
class MouseTest : public PrivateWindowFixture<false>
{
protected:
    void SetUp() override
    {
        PrivateWindowFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(showWindow());
        pointAtWindow();

        m_dir = std::filesystem::temp_directory_path() / ("qen-mouse-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_dir / "cursors");
        const struct
        {
            const char* name;
            unsigned long colour;
            int channels;
        } pictures[] = { { "grey", Grey, 4 }, { "red", Red, 4 }, { "green", Green, 4 }, { "flat", Red, 3 } };
        for (const auto& p : pictures) {
            const unsigned char rgba[4] = { static_cast<unsigned char>(p.colour >> 16),
                                            static_cast<unsigned char>(p.colour >> 8),
                                            static_cast<unsigned char>(p.colour), 0xff };
            ASSERT_TRUE(writePng((m_dir / "cursors" / (std::string(p.name) + ".png")).string(), 8, 8, p.channels, rgba));
        }
        g_resources.init("test");
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.string(), true));
    }

    void TearDown() override
    {
        g_resources.terminate();
        std::filesystem::remove_all(m_dir);
        PrivateWindowFixture::TearDown();
    }

    void writeCursorFile(const std::string& name, const std::string& text)
    {
        std::ofstream(m_dir / "cursors" / name) << text;
    }

    std::filesystem::path m_dir;
};

TEST_F(MouseTest, CursorStack)
{
    writeCursorFile("cursors.kvml", "Cursors\n"
                                    "  default\n    image: grey\n    hot-spot: 0 0\n"
                                    "  walk\n    image: red\n    hot-spot: 4 4\n"
                                    "  attack\n    image: green.png\n    hot-spot: 9 9\n");
    Mouse mouse;
    mouse.loadCursors("/cursors/cursors");
    ASSERT_GE(mouse.getCursorId("default"), 0);
    EXPECT_TRUE(showsCursorColour(Grey));
    EXPECT_EQ(mouse.getCursorId("never added"), -1);

    enum Op { Push, Pop };
    const struct
    {
        Op op;
        const char* name;
        bool pushed;
        unsigned long shown;
        bool changed;
    } steps[] = {
        { Push, "never added", false, Grey, false },
        { Push, "walk", true, Red, true },
        { Push, "attack", true, Green, true },
        // The lower entry goes; the top stays shown.
        { Pop, "walk", false, Green, true },
        { Pop, "", false, Grey, false },
        { Pop, "", false, Grey, false },
        { Push, "walk", true, Red, true },
        // Known, but not on the stack: nothing changes.
        { Pop, "attack", false, Red, true },
        // Unknown names pop the top.
        { Pop, "never added", false, Grey, false },
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.op == Push ? "push " : "pop ") + s.name);
        if (s.op == Push)
            EXPECT_EQ(mouse.pushCursor(s.name), s.pushed);
        else
            mouse.popCursor(s.name);
        EXPECT_TRUE(showsCursorColour(s.shown));
        EXPECT_EQ(mouse.isCursorChanged(), s.changed);
    }
}

TEST_F(MouseTest, WithoutDefaultTheLastPopGivesTheSystemArrowBack)
{
    Mouse mouse;
    mouse.addCursor("walk", "/cursors/red", Point(0, 0));
    ASSERT_TRUE(mouse.pushCursor("walk"));
    ASSERT_TRUE(showsCursorColour(Red));
    mouse.popCursor("");
    EXPECT_FALSE(mouse.isCursorChanged());
    EXPECT_TRUE(pumpUntil([] { return shownCursorColour() != Red; }));
}

TEST_F(MouseTest, BadCursorFilesAreLoggedAndKeepWhatLoaded)
{
    Mouse mouse;
    mouse.addCursor("flat", "/cursors/flat", Point(0, 0));
    EXPECT_TRUE(loggedLine("The cursor image must have 4 channels"));
    EXPECT_TRUE(loggedLine("Unable to load cursor flat"));
    EXPECT_EQ(mouse.getCursorId("flat"), -1);

    writeCursorFile("nocursors.kvml", "Pointers\n  walk\n    image: red\n    hot-spot: 0 0\n");
    mouse.loadCursors("/cursors/nocursors");
    EXPECT_TRUE(loggedLine("Unable to load cursors file: "));
    EXPECT_TRUE(loggedLine("Cursors"));

    // The first cursor stays when a later one is broken.
    writeCursorFile("broken.kvml", "Cursors\n  walk\n    image: red\n    hot-spot: 0 0\n  attack\n    image: green\n");
    mouse.loadCursors("/cursors/broken");
    EXPECT_GE(mouse.getCursorId("walk"), 0);
    EXPECT_EQ(mouse.getCursorId("attack"), -1);
}

}
