// Script strings with zero bytes inside: a parameter typed as a whole string
// gets every byte, one typed as a view ends at the first zero.

#include "app/core/graphicalapplication.h"
#include "app/core/crypt.h"
#include "script/api/framework/applicationapi.h"
#include "script/luatest.h"
#include "tempkeyfile.h"
#include "ui/manager/uimanager.h"
#include "ui/textedit/uitextedit.h"

#include <memory>
#include <string>
#include <string_view>

namespace {

using namespace std::string_literals;

class TextBytesTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        script::registerFrameworkApi();
    }
};

TEST_F(TextBytesTest, WholeStringParametersKeepZeroBytes)
{
    useTemporaryKeyFile();
    const std::string text = "a\0b"s;
    const std::string cases[][2] = {
        { "return g_crypt.sha256('a\\0b')", Crypt::sha256(text) },
        { "return g_crypt.crc32('a\\0b', true)", Crypt::crc32(text, true) },
        { "return g_crypt.decrypt(g_crypt.encrypt('a\\0b'))", text },
        // One text each: a second argument is dropped, the text stays sealed to this machine.
        { "return g_crypt.decrypt(g_crypt.encrypt('a\\0b', false), false)", text },
    };
    for (const auto& [code, expected] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(runString(code), expected);
    }
    EXPECT_NE(runString("return g_crypt.sha256('a\\0b')"), runString("return g_crypt.sha256('a')"));
    EXPECT_EQ(g_crypt.decrypt(runString("return g_crypt.encrypt('x')"), true), "x") << "sealed to this machine";
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(TextBytesTest, WidgetTextsKeepZeroBytesAndViewsEndAtTheFirst)
{
    g_ui.init();
    const auto edit = std::make_shared<UITextEdit>();
    g_lua.pushObject(edit);
    g_lua.setGlobal("edit");
    run("edit:setPlaceholder('p\\0q') edit:setTextOverflowCharacter('.\\0.')");
    EXPECT_EQ(edit->getPlaceholder(), "p\0q"s);
    EXPECT_EQ(edit->getTextOverflowCharacter(), ".\0."s);

    const std::string name = g_app.getName();
    run("g_app.setName('cut\\0here')");
    EXPECT_EQ(g_app.getName(), "cut") << "a view parameter";
    g_app.setName(name);

    g_lua.pushNil();
    g_lua.setGlobal("edit");
    g_lua.collectGarbage();
    g_ui.terminate();
}

} // namespace
