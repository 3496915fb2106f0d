#include "html_page_fixture.h"

#include "html_test_support.h"
#include "ui/html/htmlnode.h"

namespace {

using HtmlManagerTest = HtmlPageTest;

TEST_F(HtmlManagerTest, LoadsNumberDocumentsAndSkipEmptyFiles)
{
    const uint32_t first = loadPage("<html><div id='a'></div></html>", "a.html");
    ASSERT_NE(first, 0u);
    EXPECT_EQ(loadPage(" \n\t ", "blank.html"), 0u);
    const uint32_t second = loadPage("<html><div id='b'></div></html>", "b.html");
    EXPECT_EQ(second, first + 1);
    ASSERT_NE(g_html.findDocument(first), nullptr);
    EXPECT_EQ(g_html.findDocument(first)->moduleName, "m");
    EXPECT_EQ(g_html.findDocument(first + 2), nullptr);

    // The UI root is the parent of a page loaded without one.
    const UIWidgetPtr a = byId("a");
    const UIWidgetPtr b = byId("b");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getParent(), g_ui.getRootWidget());

    g_html.destroy(first);
    EXPECT_TRUE(a->isDestroyed());
    EXPECT_FALSE(b->isDestroyed());
    EXPECT_EQ(g_html.findDocument(first), nullptr);
    EXPECT_EQ(g_html.getRootWidget(first), nullptr);
    g_html.destroy(first);
    EXPECT_EQ(g_html.getRootWidget(second), b);
}

TEST_F(HtmlManagerTest, AnUnreadableFileFailsTheScriptCallAndStoresNothing)
{
    const uint32_t before = loadPage("<html><p></p></html>", "before.html");
    const std::string error = runString("local ok, e = pcall(g_html.load, 'm', 'missing.html', nil) return e");
    EXPECT_TRUE(contains(error, "unable to open file '/modules/m/missing.html'")) << error;
    EXPECT_EQ(loadPage("<html><p></p></html>", "after.html"), before + 1);
}

TEST_F(HtmlManagerTest, APageRunsItsHooksInOrder)
{
    writeFile("/modules/m/page.css", "#title { color: red; }");
    loadPage("<style>div { width: 10px; }</style>"
             "<link href='page.css'>"
             "<link>"
             "<script>first()</script>"
             "<script>second()</script>"
             "<html><div id='title' title='x'><p id='body'>hi</p></div></html>");
    const std::string color = "{color=" + byId("title")->getHtmlId() + "}";
    const std::string text = byId("body")->getChildren().front()->getId();
    EXPECT_EQ(takeCalls(), "script title|m|second()|<script>second()</script> ; "
                           "attr title|title|x|false ; "
                           "finished title|{} ; created title|div|{id=title,title=x}|m ; "
                           "finished body|" + color + " ; created body|p|{id=body}|m ; "
                           "finished " + text + "|" + color + " ; created " + text + "||{}|m");
    // Both sheets, the linked one read from the module folder.
    const HtmlNodePtr node = byId("title")->getHtmlNode();
    EXPECT_EQ(node->getStyle("width"), "10px");
    EXPECT_EQ(node->getStyle("color"), "red");
    EXPECT_EQ(byId("body")->getText(), "");
}

TEST_F(HtmlManagerTest, TheRootWidgetIsTheLastElementOfTheHtmlElement)
{
    const uint32_t id = loadPage("<html><div id='one'></div><div id='two'></div></html>");
    EXPECT_EQ(g_html.getRootWidget(id), byId("two"));
    const uint32_t textOnly = loadPage("<html>just text</html>", "text.html");
    EXPECT_EQ(g_html.getRootWidget(textOnly), nullptr);
    EXPECT_EQ(g_html.getRootWidget(999), nullptr);
}

struct FragmentCase
{
    const char* name;
    int insertIndex;
    const char* ids;
};

class HtmlFragmentPlacement : public HtmlPageTest, public testing::WithParamInterface<FragmentCase>
{
};

TEST_P(HtmlFragmentPlacement, PutsTheNodeWhereTheWidgetGoes)
{
    const uint32_t id = loadPage("<html><div id='list'><p id='a'></p><p id='b'></p><p id='c'></p></div></html>");
    const UIWidgetPtr list = byId("list");
    list->setHtmlInsertIndex(GetParam().insertIndex);
    ASSERT_NE(g_html.createWidgetFromHTML("<p id='n'></p>", list, id), nullptr);
    EXPECT_EQ(list->getHtmlInsertIndex(), -1);
    std::string nodes;
    for (const auto& child : list->getHtmlNode()->children)
        nodes += (nodes.empty() ? "" : " ") + child->getAttr("id");
    EXPECT_EQ(nodes, GetParam().ids);
    EXPECT_EQ(ids(list->getChildren()), GetParam().ids);
    EXPECT_EQ(htmltest::checkTree(list->getHtmlNode()->getRoot()), "");
}

const FragmentCase fragmentCases[] = {
    { "Append", -1, "a b c n" },
    { "Prepend", 1, "n a b c" },
    { "InsertAtThree", 3, "a b n c" },
};

INSTANTIATE_TEST_SUITE_P(Fragments, HtmlFragmentPlacement, testing::ValuesIn(fragmentCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HtmlManagerTest, FragmentsAreTrimmedAndWrapped)
{
    const uint32_t id = loadPage("<html><div id='host'></div></html>");
    const UIWidgetPtr host = byId("host");
    takeCalls();

    const UIWidgetPtr made = g_html.createWidgetFromHTML("  \n<div id='made'></div>\t ", host, id);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getId(), "made");
    EXPECT_EQ(made->getParent(), host);

    // The check is case-sensitive: "<HTML>" is wrapped, and becomes an element of the fragment.
    const UIWidgetPtr upper = g_html.createWidgetFromHTML("<HTML><span id='upper'></span></HTML>", host, id);
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->getHtmlNode()->tag, "html");
    EXPECT_EQ(upper->getChildren().front()->getId(), "upper");

    EXPECT_EQ(g_html.createWidgetFromHTML("<p></p>", host, id + 7), nullptr);
    EXPECT_EQ(host->getChildCount(), 2);
}

TEST_F(HtmlManagerTest, OnlyTheLastTopLevelElementOfAFragmentJoinsTheDocument)
{
    const uint32_t id = loadPage("<html><div id='host'></div></html>");
    const UIWidgetPtr host = byId("host");
    takeCalls();
    const UIWidgetPtr made = g_html.createWidgetFromHTML(
        "<style>p { color: blue; }</style><p id='first'></p><p id='second' x='1'></p>", host, id);
    ASSERT_EQ(made, byId("second"));
    const UIWidgetPtr first = byId("first");
    EXPECT_EQ(first->getParent(), host);
    EXPECT_EQ(host->getHtmlNode()->children.size(), 1u);
    EXPECT_EQ(first->getHtmlNode()->getStyle("color"), "");
    EXPECT_EQ(made->getHtmlNode()->getStyle("color"), "blue");
    EXPECT_EQ(takeCalls("created"), "created first|p|{id=first}|m ; created second|p|{id=second,x=1}|m");
    // The fragment's sheet stays with the fragment.
    EXPECT_TRUE(g_html.findDocument(id)->styleSheets.empty());
}

TEST_F(HtmlManagerTest, AGlobalSheetAddedLateReachesOnlyLaterNodes)
{
    const uint32_t id = loadPage("<html><div id='old'></div></html>");
    writeFile("/data/late.css", "div { color: green; }");
    run("g_html.addGlobalStyle('/data/late.css')");
    EXPECT_EQ(byId("old")->getHtmlNode()->getStyle("color"), "");
    const UIWidgetPtr made = g_html.createWidgetFromHTML("<div id='new'></div>", byId("old"), id);
    EXPECT_EQ(made->getHtmlNode()->getStyle("color"), "green");
    EXPECT_EQ(byId("old")->getHtmlNode()->getStyle("color"), "");
}

TEST_F(HtmlManagerTest, LinksThatLeaveTheModuleFolderAreRefused)
{
    writeFile("/modules/other/secret.css", "div { color: red; }");
    writeFile("/modules/m/sub/ok.css", "div { width: 5px; }");
    LogCapture log;
    loadPage("<link href='../other/secret.css'><link href='sub/../../other/secret.css'><link href='sub/ok.css'>"
             "<html><div id='d'></div></html>");
    EXPECT_TRUE(contains(log.text(), "style sheet link '../other/secret.css' refused")) << log.text();
    EXPECT_TRUE(contains(log.text(), "style sheet link 'sub/../../other/secret.css' refused")) << log.text();
    EXPECT_EQ(byId("d")->getHtmlNode()->getStyle("color"), "");
    EXPECT_EQ(byId("d")->getHtmlNode()->getStyle("width"), "5px");
}

TEST_F(HtmlManagerTest, ImagesResolveInsideTheModuleAndAnEmptyLinkIsSkipped)
{
    writeFile("/modules/m/css/look.css", "#linked { image-source: pic.png; } #up { image-source: ../../other/x.png; }");
    LogCapture log;
    loadPage("<style>#own { image-source: img/own.png; } #abs { image-source: /data/x.png; }"
             "</style>"
             "<link href=''><link href='css/look.css'>"
             "<html><div id='top'><div id='linked'></div><div id='up'></div><div id='own'></div><div id='abs'></div>"
             "<img id='pic' src='../other/x.png'><img id='fine' src='pics/a.png'></div></html>");
    EXPECT_TRUE(contains(log.text(), "style sheet link without a file skipped")) << log.text();
    EXPECT_EQ(byId("linked")->getHtmlNode()->getStyle("image-source"), "/modules/m/css/pic.png");
    EXPECT_EQ(byId("own")->getHtmlNode()->getStyle("image-source"), "/modules/m/img/own.png");
    EXPECT_EQ(byId("up")->getHtmlNode()->getStyle("image-source"), "");
    EXPECT_EQ(byId("abs")->getHtmlNode()->getStyle("image-source"), "");
    EXPECT_TRUE(contains(log.text(), "image '../../other/x.png' refused")) << log.text();
    EXPECT_TRUE(contains(log.text(), "image '/data/x.png' refused")) << log.text();
    EXPECT_TRUE(contains(log.text(), "image '../other/x.png' refused")) << log.text();
    const std::string attributes = takeCalls("attr");
    EXPECT_TRUE(contains(attributes, "image-source|pics/a.png")) << attributes;
    EXPECT_FALSE(contains(attributes, "other/x.png")) << attributes;
}

TEST_F(HtmlManagerTest, AFragmentScriptIsNotRun)
{
    const uint32_t id = loadPage("<html><div id='host'></div></html>");
    takeCalls();
    g_html.createWidgetFromHTML("<script>evil()</script><p id='p'></p>", byId("host"), id);
    EXPECT_EQ(takeCalls("script"), "");
}

TEST_F(HtmlManagerTest, AFragmentNeedsAParentBuiltFromHtml)
{
    const uint32_t id = loadPage("<html><div id='host'></div></html>");
    LogCapture log;
    EXPECT_EQ(g_html.createWidgetFromHTML("<p></p>", nullptr, id), nullptr);
    EXPECT_EQ(g_html.createWidgetFromHTML("<p></p>", makeWidget("plain"), id), nullptr);
    EXPECT_TRUE(contains(log.text(), "must be a widget built from HTML")) << log.text();
}

TEST_F(HtmlManagerTest, FailingAndDestroyingHooksLeaveTheBuildGoing)
{
    run("UIHTML.create = function()\n"
        "  local w = hooked(UIWidget.create())\n"
        "  w.__onHtmlProcessFinished = function(self) if self:getId() == 'bad' then error('boom') end end\n"
        "  w.__applyOrBindHtmlAttribute = function(self, name) if name == 'kill' then self:destroy() end end\n"
        "  return w\n"
        "end");
    LogCapture log;
    loadPage("<html><div id='bad'></div><div id='victim' kill='1'><p id='inner'></p></div><div id='last'></div></html>");
    EXPECT_TRUE(contains(log.text(), "boom")) << log.text();
    EXPECT_TRUE(byId("last") != nullptr);
    // The destroyed widget and its subtree get no further hooks.
    EXPECT_EQ(takeCalls("created"), "created bad|div|{id=bad}|m ; created last|div|{id=last}|m");
}

TEST_F(HtmlManagerTest, AHookMayBuildIntoTheSameDocumentMidBuild)
{
    run("UIHTML.create = function()\n"
        "  local w = hooked(UIWidget.create())\n"
        "  w.onCreateByHTML = function(self, tag, attributes)\n"
        "    if attributes.id == 'host' then g_html.createWidgetFromHTML('<b id=\"extra\"></b>', self, doc) end\n"
        "  end\n"
        "  return w\n"
        "end");
    run("doc = 1 + " + std::to_string(loadPage("<!-- warm-up -->", "warm.html")));
    const uint32_t id = loadPage("<html><div id='host'></div><div id='after'></div></html>");
    ASSERT_EQ(runString("return tostring(doc)"), std::to_string(id));
    const UIWidgetPtr host = byId("host");
    ASSERT_EQ(host->getChildCount(), 1);
    EXPECT_EQ(host->getChildren().front()->getId(), "extra");
    EXPECT_EQ(host->getHtmlNode()->children.size(), 1u);
    EXPECT_NE(byId("after"), nullptr);
}

TEST_F(HtmlManagerTest, ReleasingTheDocumentsForgetsThem)
{
    const uint32_t id = loadPage("<html><div></div></html>");
    g_html.clear();
    EXPECT_EQ(g_html.findDocument(id), nullptr);
}

TEST_F(HtmlManagerTest, DeeplyNestedMarkupBuildsNoDeeperThanTheWidgetLimit)
{
    // Plain widgets: the recording hooks would serialise the deep rest at every level.
    run("UIHTML = { create = function() return UIWidget.create() end }");
    constexpr int depth = 100000;
    std::string markup = "<html><div id='top'>";
    markup.reserve(depth * 5 + 64);
    for (int i = 0; i < depth; ++i)
        markup += "<div>";
    markup += "x</html>";
    ASSERT_NE(loadPage(markup, "deep.html"), 0u);
    settle(); // the layout the page asked for runs on the cut tree
    const UIWidgetPtr top = byId("top");
    ASSERT_NE(top, nullptr);
    size_t levels = 1; // the UI root
    for (UIWidgetPtr widget = top; widget; widget = widget->getChildren().empty() ? nullptr : widget->getChildren().front())
        ++levels;
    EXPECT_EQ(levels, HtmlManager::MaxWidgetDepth);
}

}
