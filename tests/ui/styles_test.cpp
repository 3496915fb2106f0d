#include "uimanager_fixture.h"

#include "resources/kvml/kvmldocument.h"

#include <sstream>

namespace {

class StylesTest : public UiRootFixture<WidgetTest>
{
protected:
    static KVMLNodePtr declaration(const std::string& text)
    {
        std::istringstream in(text);
        return KVMLDocument::parse(in, "styles.kvui")->children().front();
    }
    static std::string importError(const std::string& text)
    {
        try {
            g_ui.importStyleNode(declaration(text));
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
};

}

TEST_F(StylesTest, ClassNamesAreStylesAndDeclarationsInheritTheirClass)
{
    EXPECT_EQ(g_ui.getStyle("U"), nullptr);
    EXPECT_EQ(g_ui.getStyle("Button"), nullptr);
    const KVMLNodePtr button = g_ui.getStyle("UIButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->tag(), "UIButton");
    EXPECT_EQ(g_ui.getStyleClass("UIButton"), "UIButton");
    EXPECT_EQ(g_ui.getStyle("uibutton"), button);

    g_ui.importStyleNode(declaration("Button < UIButton\n  size: 88 28\n"));
    g_ui.importStyleNode(declaration("PrimaryButton < Button\n  color: red\n"));
    EXPECT_EQ(g_ui.getStyleClass("PrimaryButton"), "UIButton");
    EXPECT_EQ(g_ui.getStyleName("primarybutton"), "PrimaryButton");
    EXPECT_EQ(g_ui.getStyle("PrimaryButton")->valueAt<std::string>("size", ""), "88 28");
    // Lookups fold nothing beyond the two registered forms.
    EXPECT_EQ(g_ui.getStyleName("PRIMARYBUTTON"), "");
    EXPECT_EQ(runString("return g_ui.getStyleName('Button') .. ' ' .. g_ui.getStyleClass('Button') .. ' ' .. "
                        "tostring(g_ui.getStyle('nothing'))"),
              "Button UIButton nil");
}

TEST_F(StylesTest, UniqueStylesIgnoreOrdinaryRedeclarations)
{
    // KVML text reads "#" as a comment: unique declarations come as nodes.
    g_ui.importStyleNode(KVMLNode::create("#Panel < UIWidget"));
    g_ui.importStyleNode(declaration("Panel < UIButton\n"));
    EXPECT_EQ(g_ui.getStyleClass("Panel"), "UIWidget");
    g_ui.importStyleNode(KVMLNode::create("#Panel < UIButton"));
    EXPECT_EQ(g_ui.getStyleClass("Panel"), "UIButton");
    EXPECT_EQ(g_ui.getStyleName("Panel"), "Panel");
}

TEST_F(StylesTest, BadDeclarationsThrowTheirMessages)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    for (const Case& c : std::vector<Case>{
             { "< UIWidget\n", "not a valid style declaration" },
             { "Panel <\n", "not a valid style declaration" },
             { "A < B < UIWidget\n", "not a valid style declaration" },
             { "Panel < Missing\n", "base style 'Missing', is not defined" },
         }) {
        EXPECT_TRUE(contains(importError(c.text), c.message)) << c.text << ": " << importError(c.text);
    }
    // A tag without "<" is no declaration either.
    EXPECT_TRUE(contains(importError("Panel\n"), "not a valid style declaration"));
}

TEST_F(StylesTest, FilesImportInOrderAndKeepWhatCameBeforeAFailure)
{
    writeFile("/styles/10-buttons.kvui", "&accent: red\n"
                                         "Button < UIButton\n"
                                         "  color: $accent\n"
                                         "Broken < Nowhere\n"
                                         "Late < UIWidget\n");
    {
        LogCapture log;
        EXPECT_FALSE(g_ui.importStyle("/styles/10-buttons", false));
        EXPECT_TRUE(contains(log.text(), "Failed to import UI styles from '/styles/10-buttons.kvui': "
                                         "base style 'Nowhere', is not defined"))
            << log.text();
    }
    EXPECT_EQ(g_ui.getStyleClass("Button"), "UIButton");
    EXPECT_EQ(g_ui.getStyle("Late"), nullptr);

    writeFile("/styles/bad-unique.kvui", "Odd < UIWidget\n  __unique: maybe\nOdd < UIWidget\n");
    {
        LogCapture log;
        EXPECT_FALSE(g_ui.importStyle("/styles/bad-unique.kvui", false));
        EXPECT_TRUE(contains(log.text(), "Failed to import UI styles from '/styles/bad-unique.kvui'")) << log.text();
    }
    {
        LogCapture log;
        EXPECT_FALSE(g_ui.importStyle("/styles/missing", false));
        EXPECT_TRUE(contains(log.text(), "Failed to import UI styles from '/styles/missing.kvui'")) << log.text();
    }
}

TEST_F(StylesTest, VariablesCarryAcrossFilesAndLaterDefinitionsWin)
{
    writeFile("/styles/a.kvui", "&accent: red\nA < UIWidget\n  color: $accent\n");
    writeFile("/styles/b.kvui", "B < UIWidget\n  color: $accent\n");
    writeFile("/styles/c.kvui", "&accent: blue\nC < UIWidget\n  color: $accent\n");
    ASSERT_TRUE(g_ui.importStyle("/styles/a", false));
    ASSERT_TRUE(g_ui.importStyle("/styles/b", false));
    ASSERT_TRUE(g_ui.importStyle("/styles/c", false));
    ASSERT_TRUE(g_ui.importStyle("/styles/b", false));
    EXPECT_EQ(g_ui.getStyle("A")->valueAt<std::string>("color", ""), "red");
    EXPECT_EQ(g_ui.getStyle("C")->valueAt<std::string>("color", ""), "blue");
    EXPECT_EQ(g_ui.getStyle("B")->valueAt<std::string>("color", ""), "blue");

    g_ui.clearStyles();
    EXPECT_EQ(g_ui.getStyle("A"), nullptr);
    EXPECT_TRUE(g_ui.getGlobalVariables().empty());
}

TEST_F(StylesTest, DeviceThenSystemVariantsFollowTheFile)
{
    EXPECT_EQ(variantStylePath("/data/styles/10-buttons.kvui", "desktop"), "/data/styles/desktop.10-buttons");
    EXPECT_EQ(variantStylePath("buttons", "linux"), "linux.buttons");

    g_platform.setDevice({ DeviceDesktop, OsLinux });
    writeFile("/styles/buttons.kvui", "Button < UIWidget\n  color: red\n");
    writeFile("/styles/desktop.buttons.kvui", "Button < UIWidget\n  color: green\n  size: 1 1\n");
    writeFile("/styles/linux.buttons.kvui", "Button < UIWidget\n  color: blue\n");
    ASSERT_TRUE(g_ui.importStyle("/styles/buttons", true));
    EXPECT_EQ(g_ui.getStyle("Button")->valueAt<std::string>("color", ""), "blue");
    EXPECT_EQ(g_ui.getStyle("Button")->valueAt<std::string>("size", ""), "");

    // Missing variants leave the result alone.
    writeFile("/styles/lonely.kvui", "Lonely < UIWidget\n");
    EXPECT_TRUE(g_ui.importStyle("/styles/lonely.kvui", true));
    EXPECT_TRUE(runString("return tostring(g_ui.importStyle('/styles/lonely', true))") == "true");
}
