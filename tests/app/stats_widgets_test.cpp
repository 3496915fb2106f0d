#include "app/core/stats.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Stats sees widgets as opaque pointers; this fake stands in for the toolkit.
struct FakeWidget
{
    std::string id;
    std::string source;
    std::vector<FakeWidget*> children;
    long uses{ 2 };
};

UIWidget* asWidget(FakeWidget* widget) { return reinterpret_cast<UIWidget*>(widget); }
FakeWidget* asFake(UIWidget* widget) { return reinterpret_cast<FakeWidget*>(widget); }

class FakeInspector : public Stats::WidgetInspector
{
public:
    explicit FakeInspector(FakeWidget* root) : m_root(root) {}
    UIWidget* getRootWidget() override { return asWidget(m_root); }
    std::string getId(UIWidget* widget) override { return asFake(widget)->id; }
    std::string getSource(UIWidget* widget) override { return asFake(widget)->source; }
    std::vector<UIWidget*> getChildren(UIWidget* widget) override
    {
        std::vector<UIWidget*> children;
        for (FakeWidget* child : asFake(widget)->children)
            children.push_back(asWidget(child));
        return children;
    }
    long getUseCount(UIWidget* widget) override { return asFake(widget)->uses; }

private:
    FakeWidget* m_root;
};

std::vector<long long> counters(const std::string& plainReport);

// root (60 children) -> list0 (55 children) -> rows; three popups outside the tree.
class StatsWidgetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        before = counters(g_stats.getWidgetsInfo(0, false));
        root.id = "root";
        root.source = "root.kvui:1";
        lists.resize(60);
        rows.resize(55);
        popups.resize(3);
        for (size_t i = 0; i < lists.size(); ++i) {
            lists[i] = { "list" + std::to_string(i), "list.kvui:5", {}, 2 };
            root.children.push_back(&lists[i]);
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            rows[i] = { "row" + std::to_string(i), "row.kvui:2", {}, 2 };
            lists[0].children.push_back(&rows[i]);
        }
        for (auto& popup : popups)
            popup = { "popup", "popup.kvui:9", {}, 2 };

        all.push_back(&root);
        for (auto& w : lists)
            all.push_back(&w);
        for (auto& w : rows)
            all.push_back(&w);
        for (auto& w : popups)
            all.push_back(&w);
        for (FakeWidget* widget : all)
            g_stats.addWidget(asWidget(widget));
        FakeWidget gone;
        g_stats.addWidget(asWidget(&gone));
        g_stats.removeWidget(asWidget(&gone));

        for (int i = 0; i < 3; ++i)
            g_stats.addTexture();
        g_stats.removeTexture();
        g_stats.addThing();
        g_stats.addCreature();
        g_stats.addCreature();
        g_stats.removeCreature();
        g_stats.setWidgetInspector(&inspector);
    }
    void TearDown() override
    {
        g_stats.setWidgetInspector(nullptr);
        for (FakeWidget* widget : all)
            g_stats.removeWidget(asWidget(widget));
    }

    FakeWidget root;
    std::vector<FakeWidget> lists, rows, popups;
    std::vector<FakeWidget*> all;
    FakeInspector inspector{ &root };
    std::vector<long long> before;
};

}

namespace {

// The object counters are process-wide; compare what this fixture added.
std::vector<long long> counters(const std::string& plainReport)
{
    std::vector<long long> values;
    size_t pos = 0;
    for (int line = 0; line < 4; ++line) {
        const size_t end = plainReport.find('\n', pos);
        std::string text = plainReport.substr(pos, end - pos);
        for (char& c : text)
            c = c == '|' ? ' ' : c;
        std::istringstream in(text);
        for (long long v; in >> v;)
            values.push_back(v);
        pos = end + 1;
    }
    return values;
}

std::string afterCounters(const std::string& report)
{
    return report.substr(report.find("Active widgets"));
}

}

TEST_F(StatsWidgetsTest, CountersCountLiveDestroyedCreatedAndOrphans)
{
    const auto after = counters(g_stats.getWidgetsInfo(0, false));
    ASSERT_EQ(after.size(), 13u);
    const std::vector<long long> delta = {
        after[0] - before[0], after[1] - before[1], after[2] - before[2], after[3],
        after[4] - before[4], after[5] - before[5], after[6] - before[6],
        after[7] - before[7], after[8] - before[8], after[9] - before[9],
        after[10] - before[10], after[11] - before[11], after[12] - before[12],
    };
    // widgets: live, destroyed, created, orphans; then textures, creatures, things.
    EXPECT_EQ(delta, (std::vector<long long>{ 119, 1, 120, 3, 2, 1, 3, 1, 1, 2, 1, 0, 1 }));

    const std::string pretty = g_stats.getWidgetsInfo(0, true);
    EXPECT_EQ(pretty.rfind("Widgets: ", 0), 0u);
    EXPECT_NE(pretty.find("\nTextures: "), std::string::npos);
    EXPECT_LT(pretty.find("\nCreatures: "), pretty.find("\nThings: "));
}

TEST_F(StatsWidgetsTest, PrettyReport)
{
    EXPECT_EQ(afterCounters(g_stats.getWidgetsInfo(2, true)),
              "Active widgets (Widget|Childerns)\n"
              "root|60\n"
              "-list0|55\n"
              "\n\nAll Widgets (Source|Widgets|UseCount)\n\n"
              "list.kvui:5|60|120\n"
              "row.kvui:2|55|110\n"
              "\n\nUnused Widgets (Source|Widgets|UseCount)\n\n"
              "popup.kvui:9|3|6\n");
}

TEST_F(StatsWidgetsTest, PlainReportWithoutLimit)
{
    EXPECT_EQ(afterCounters(g_stats.getWidgetsInfo(0, false)),
              "Active widgets (Widget|Childerns)\n"
              "AllWidgets|Source|Widgets|UseCount\n"
              "list.kvui:5|60|120\n"
              "UnusedWidgets|Source|Widgets|UseCount\n"
              "popup.kvui:9|3|6\n");
}

TEST_F(StatsWidgetsTest, TreeStopsAtTheDepthLimitAndAtSmallWidgets)
{
    const std::string depthOne = g_stats.getWidgetsInfo(1, false);
    EXPECT_NE(depthOne.find("\nroot|60\n"), std::string::npos);
    EXPECT_EQ(depthOne.find("-list0"), std::string::npos);

    root.children.resize(49); // below 50 children the branch ends at once
    EXPECT_EQ(afterCounters(g_stats.getWidgetsInfo(5, false)),
              "Active widgets (Widget|Childerns)\n"
              "AllWidgets|Source|Widgets|UseCount\n"
              "list.kvui:5|60|120\n"
              "row.kvui:2|55|110\n"
              "UnusedWidgets|Source|Widgets|UseCount\n"
              "list.kvui:5|11|22\n"
              "popup.kvui:9|3|6\n");
}
