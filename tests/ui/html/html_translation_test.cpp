#include "html_page_fixture.h"

#include "resources/kvml/kvmlnode.h"
#include "ui/html/htmlnode.h"

namespace {

using HtmlTranslationTest = HtmlPageTest;

std::string inlineStyle(const UIWidgetPtr& widget)
{
    std::string out;
    for (const auto& [name, value] : widget->getHtmlNode()->inlineStyle)
        out += (out.empty() ? "" : " ") + name + "=" + value;
    return out;
}

TEST_F(HtmlTranslationTest, TextNodesBecomePhantomTextWidgets)
{
    loadPage("<html><p id='p'>Hello {{ name }}</p></html>");
    const UIWidgetPtr p = byId("p");
    ASSERT_EQ(p->getChildCount(), 2);
    const UIWidgetPtr text = p->getChildren()[0];
    EXPECT_EQ(text->getText(), "Hello ");
    EXPECT_EQ(text->getStyleName(), "UIHTML");
    EXPECT_TRUE(text->isPhantom());
    EXPECT_FALSE(text->isFocusable());
    EXPECT_EQ(text->getTextAlign(), static_cast<uint32_t>(Fw::AlignTopLeft));
    // The expression's text is bound by the script side through "*text".
    const UIWidgetPtr expression = p->getChildren()[1];
    EXPECT_EQ(takeCalls("attr"), "attr " + expression->getId() + "|*text|name|false");
}

TEST_F(HtmlTranslationTest, TagsPickTheirStyles)
{
    loadPage("<html><input id='password' type='password'><input id='check' type='checkbox'>"
             "<input id='radio' type='radio'><input id='capital' type='Checkbox'><select id='select'></select>"
             "<hr id='hr'><textarea id='area'></textarea><table id='table'></table><heading id='heading'></heading>"
             "<div id='div'></div></html>");
    const std::pair<const char*, const char*> expected[] = {
        { "password", "TextEdit" },   { "check", "QtCheckBox" },       { "radio", "QtCheckBox" },
        { "capital", "TextEdit" },    { "select", "QtComboBox" },      { "hr", "HorizontalSeparator" },
        { "area", "MultilineTextEdit" }, { "table", "UIHTML" },        { "heading", "Heading" },
        { "div", "UIHTML" },
    };
    for (const auto& [id, style] : expected) {
        ASSERT_NE(byId(id), nullptr) << id;
        EXPECT_EQ(byId(id)->getStyleName(), style) << id;
    }
}

TEST_F(HtmlTranslationTest, PresentationalHintsBecomeDeclarations)
{
    loadPage("<html><table id='t' border='2' cellpadding='4' cellspacing='1' align='center'>"
             "<tr><td id='c1' width='50%'></td><td id='c2' width=' 10 ' valign='top' bgcolor='#fff'></td></tr></table>"
             "<table id='plain' border='0'><tr><td id='c3'></td></tr></table>"
             "<table id='word' border='thick' align='left'></table>"
             "<div id='d' align='center'></div><div id='d2' align='middle'></div>"
             "<img id='i' width='0' height='12' align='center' hspace='3'></html>");
    EXPECT_EQ(inlineStyle(byId("t")), "border-color=#808080 border-width=2px margin-left=auto margin-right=auto");
    EXPECT_EQ(inlineStyle(byId("c1")), "border-color=#808080 border-width=1px padding=4px width=50%");
    EXPECT_EQ(inlineStyle(byId("c2")),
              "background-color=#fff border-color=#808080 border-width=1px padding=4px vertical-align=top width=10px");
    EXPECT_EQ(inlineStyle(byId("plain")), "");
    EXPECT_EQ(inlineStyle(byId("c3")), "");
    EXPECT_EQ(inlineStyle(byId("word")), "float=left");
    EXPECT_EQ(inlineStyle(byId("d")), "text-align=center");
    EXPECT_EQ(inlineStyle(byId("d2")), "");
    EXPECT_EQ(inlineStyle(byId("i")), "height=12px margin-left=3px margin-right=3px");
    // Consumed attributes reach no script; an image's size does, under its image name.
    const std::string attrs = takeCalls("attr");
    EXPECT_FALSE(contains(attrs, "border")) << attrs;
    EXPECT_FALSE(contains(attrs, "cellpadding")) << attrs;
    EXPECT_TRUE(contains(attrs, "attr i|image-width|0|false")) << attrs;
    EXPECT_TRUE(contains(attrs, "attr i|image-height|12|false")) << attrs;
    EXPECT_FALSE(contains(attrs, "align")) << attrs;
    EXPECT_EQ(toCssLength(" 12 "), "12px");
    EXPECT_EQ(toCssLength("1.5"), "1.5");
    EXPECT_EQ(toCssLength("  "), "");
}

TEST_F(HtmlTranslationTest, InlineStylesAndAuthorRulesRankAboveHints)
{
    loadPage("<style>p { color: red !important; } td { width: 20px; } * { height: 5px; }</style>"
             "<html><p id='p' style='color: blue'></p>"
             "<table><tr><td id='cell' width='50' height='7'></td></tr></table></html>");
    EXPECT_EQ(byId("p")->getStyle()->valueAt<std::string>("color", ""), "blue");
    const UIWidgetPtr cell = byId("cell");
    EXPECT_EQ(inlineStyle(cell), "height=7px");
    EXPECT_EQ(cell->getStyle()->valueAt<std::string>("width", ""), "20px");
    EXPECT_EQ(cell->getStyle()->valueAt<std::string>("height", ""), "7px");
}

TEST_F(HtmlTranslationTest, RadioInputsShareTheirDocumentsGroup)
{
    const uint32_t id = loadPage("<html><div id='form'><input id='r1' type='radio' name='g'>"
                                 "<input id='r2' type='radio' name='g'><input id='r0' type='radio'></div></html>");
    g_html.createWidgetFromHTML("<input id='r3' type='radio' name='g'><input id='r4' type='radio' name='h'>",
                                byId("form"), id);
    EXPECT_EQ(takeCalls("join"), "join group1|r1 ; join group1|r2 ; join group1|r3 ; join group2|r4");
    // A group made for a fragment stays with it.
    EXPECT_EQ(g_html.findDocument(id)->radioGroups.size(), 1u);
    const auto group = std::dynamic_pointer_cast<UIWidget>(g_html.findDocument(id)->radioGroups.at("g"));
    g_html.destroy(id);
    EXPECT_TRUE(group->isDestroyed());
}

TEST_F(HtmlTranslationTest, AGroupFactoryThatGivesNothingStoresNoGroup)
{
    run("UIRadioGroup.create = function() groups = groups + 1 return nil end");
    LogCapture log;
    const uint32_t id = loadPage("<html><input id='a' type='radio' name='g'><input id='b' type='radio' name='g'></html>");
    EXPECT_TRUE(contains(log.text(), "UIRadioGroup.create gave no group for the radio inputs named 'g'")) << log.text();
    EXPECT_TRUE(g_html.findDocument(id)->radioGroups.empty());
    EXPECT_EQ(runString("return tostring(groups)"), "2");
    EXPECT_EQ(takeCalls("join"), "");
}

TEST_F(HtmlTranslationTest, ForTemplatesGoToTheParentOutsideTopLevelLoads)
{
    // A page's top-level elements under the UI root are never templates.
    const uint32_t id = loadPage("<html><ul id='list' *for='x in xs'><li id='one'></li><li id='two'></li></ul></html>");
    EXPECT_NE(byId("list"), nullptr);
    EXPECT_FALSE(contains(takeCalls("attr"), "*for"));

    const UIWidgetPtr list = byId("list");
    const UIWidgetPtr made = g_html.createWidgetFromHTML(
        "<li id='tpl' *for='item in items' *for-finished='done()'><b>{{item}}</b></li>", list, id);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(list->getChildCount(), 2);
    EXPECT_EQ(takeCalls(), "for list|m|item in items|<li id=\"tpl\"><b>{{item}}</b></li>|2|done()");
}

TEST_F(HtmlTranslationTest, SelectChildrenBecomeOptions)
{
    loadPage("<html><select id='s'><option value='1'>One</option><option>Two</option><!-- c -->"
             "<option value='3'>Three</option></select><option id='loose'>x</option></html>");
    EXPECT_EQ(byId("s")->getChildCount(), 0);
    EXPECT_EQ(takeCalls("option"), "option s|One|1 ; option s|Two| ; option s|| ; option s|Three|3");
    EXPECT_NE(byId("loose"), nullptr);
}

TEST_F(HtmlTranslationTest, AttributesAreRenamedFilteredAndMerged)
{
    loadPage("<html><img id='img' src='a.png' *src='pic' offset='1 2'><div id='div' src='b'></div>"
             "<div id='click' onclick='go()' *if='shown' *style='s' anchor='x' style='color: red'></div>"
             "<input id='box' type='checkbox' value='v'><input id='edit' *value='name'>"
             "<div id='k' class='Heading other' layout='type: verticalBox'></div></html>");
    const std::string calls = takeCalls();
    for (const char* expected : { "attr img|image-source|a.png|false", "attr img|*image-source|pic|false",
                                  "attr img|image-offset|1 2|false", "attr div|src|b|false",
                                  "attr click|*condition-if|shown|false", "attr click|*mergeStyle|s|false",
                                  "attr box|text|v|false", "attr edit|*text|name|false" })
        EXPECT_TRUE(contains(calls, expected)) << expected << " in " << calls;
    for (const char* absent : { "|onclick|", "|anchor|", "|style|", "|class|", "|layout|" })
        EXPECT_FALSE(contains(calls, absent)) << absent << " in " << calls;
    EXPECT_TRUE(contains(calls, "created click|div|{*if=shown,*style=s,anchor=x,id=click,onclick=go(),style=color: red}|m"))
        << calls;

    const UIWidgetPtr k = byId("k");
    EXPECT_FLOAT_EQ(k->getOpacity(), 0.5f);
    EXPECT_EQ(k->getStyleName(), "UIHTML");
    ASSERT_NE(k->getLayout(), nullptr);
}

}
