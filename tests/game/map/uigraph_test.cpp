#include "game/kit/gamescript.h"

#include "app/core/eventdispatcher.h"
#include "game/map/widgets/uigraph.h"
#include "resources/kvml_test_helpers.h"
#include "resources/resources_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class GraphTest : public ::testing::Test
{
protected:
    // Geometry changes post work that holds the widgets.
    void TearDown() override { g_dispatcher.poll(); }

    std::shared_ptr<UIGraph> laidOut(const Rect& rect = Rect(100, 50, 201, 101))
    {
        auto graph = std::make_shared<UIGraph>();
        graph->setId("graph");
        graph->setRect(rect);
        return graph;
    }

    static std::vector<int32_t> values(const UIGraph& widget, int index)
    {
        const auto& kept = widget.getGraph(index)->values;
        return { kept.begin(), kept.end() };
    }

    qentest::GameScript m_script;
};

TEST_F(GraphTest, FormatValue)
{
    const std::pair<int32_t, const char*> cases[] = {
        { 0, "0" },          { 999, "999" },         { 1000, "1K" },          { 1500, "1.5K" },       { 1999, "2.0K" },
        { -2500, "-2.5K" },  { 1000000, "1KK" },     { 1500000, "1.5KK" },    { 12345678, "12.3KK" }, { 25000000, "25KK" },
        { 123456789, "123KK" }, { -2147483647 - 1, "-2147KK" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(UIGraph::formatValue(value), text) << value;
}

TEST_F(GraphTest, RecordsAndLabels)
{
    auto graph = laidOut();
    graph->updateGraph();
    EXPECT_EQ(graph->createGraph(), 1u);
    EXPECT_EQ(graph->createGraph(), 2u);
    EXPECT_EQ(graph->getGraphsCount(), 2u);
    // createGraph alone asks for no update.
    EXPECT_FALSE(graph->needsUpdate());
    const UIGraph::Graph* record = graph->getGraph(2);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->infoText, "Value: ");
    EXPECT_EQ(record->infoIndex, -1);
    EXPECT_EQ(record->textBackground.rgba(), 0x64000000u);
    EXPECT_EQ(record->infoIconRect, Rect::fromCorners(0, 0, 9, 9));
    EXPECT_EQ(record->markerRect, Rect::fromCorners(0, 0, 4, 4));
    EXPECT_EQ(record->markerBackgroundRect, Rect::fromCorners(0, 0, 6, 6));
    EXPECT_FALSE(record->unadjustedInfoRect.isValid());
    graph->setLineWidth(2, 3);
    EXPECT_EQ(graph->getGraph(2)->lineWidth, 3);

    graph->updateGraph();
    EXPECT_EQ(graph->getMaxText(), "1");
    EXPECT_EQ(graph->getMinText(), "0");
    EXPECT_EQ(graph->getAverageText(), "0.5");

    graph->addValue(2, 2000);
    graph->addValue(2, 4000);
    graph->addValue(1, 10);
    graph->addValue(1, 21);
    graph->updateGraph();
    // Min and max from the last graph holding values, the rest from the first.
    EXPECT_EQ(graph->getMinText(), "2K");
    EXPECT_EQ(graph->getMaxText(), "4K");
    EXPECT_EQ(graph->getLastText(), "21");
    EXPECT_EQ(graph->getAverageText(), "15");
    // The smallest value lands one pixel below the rect, the largest on its top row.
    const auto& points = graph->getGraph(2)->points;
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], Point(100, 151));
    EXPECT_EQ(points[1], Point(301, 50));
    EXPECT_FALSE(graph->needsUpdate());

    graph->clear();
    EXPECT_TRUE(graph->needsUpdate());
    EXPECT_EQ(graph->createGraph(), 1u);
}

TEST_F(GraphTest, CapacityAndSmallValues)
{
    auto graph = laidOut();
    graph->createGraph();
    graph->setCapacity(3);
    for (int value : { 1, 2, 3, 4 })
        graph->addValue(1, value);
    EXPECT_EQ(values(*graph, 1), (std::vector<int32_t>{ 2, 3, 4 }));

    graph->setCapacity(-1);
    EXPECT_GT(graph->getCapacity(), 1u << 30);
    for (int value = 0; value < 200; ++value)
        graph->addValue(1, value);
    EXPECT_EQ(values(*graph, 1).size(), 203u);

    auto run = laidOut();
    run->createGraph();
    run->addValue(1, 1, true);
    for (int i = 0; i < 11; ++i)
        run->addValue(1, 2, true);
    EXPECT_EQ(values(*run, 1), (std::vector<int32_t>{ 1, 2 }));
    EXPECT_EQ(run->getSmallValueRun(), 0u);
    // Without the flag the run is left as it was.
    run->addValue(1, 0, true);
    run->addValue(1, 0);
    EXPECT_EQ(run->getSmallValueRun(), 1u);
    run->addValue(1, 50, true);
    EXPECT_EQ(run->getSmallValueRun(), 0u);
    EXPECT_EQ(values(*run, 1), (std::vector<int32_t>{ 1, 2, 0, 50 }));
}

TEST_F(GraphTest, BadIndicesWarnAndChangeNothing)
{
    auto graph = laidOut();
    graph->createGraph();
    graph->updateGraph();
    qentest::LogCapture log;
    graph->addValue(0, 5);
    graph->addValue(2, 5);
    graph->setLineWidth(0, 4);
    graph->setLineColor(5, Color::red);
    graph->setGraphVisible(9, false);
    graph->setInfoLineColor(0, Color::red);
    graph->setTextBackground(0, Color::red);
    graph->setInfoText(0, "x");
    const std::string text = log.text();
    EXPECT_NE(text.find("[UIGraph::addValue (graph)] Graph of index 0 out of bounds. Use:\n"
                        "    if graph:getGraphsCount() == 0 then\n"
                        "        graph:createGraph()\n"
                        "        graph:setLineWidth(1, 1)\n"
                        "        graph:setLineColor(1, \"#FF0000\")\n"
                        "    end\n"
                        "    graph:addValue(1,value)"),
              std::string::npos)
        << text;
    for (const char* line : { "[UIGraph::setLineWidth (graph)] Graph of index 0 out of bounds.",
                              "[UIGraph::setLineColor (graph)] Graph of index 5 out of bounds.",
                              "[UIGraph::setGraphVisible (graph)] Graph of index 9 out of bounds.",
                              "[UIGraph::setInfoLineColor (graph)] Graph of index 0 out of bounds.",
                              "[UIGraph::setTextBackground (graph)] Graph of index 0 out of bounds.",
                              "[UIGraph::setInfoText (graph)] Graph of index 0 out of bounds." })
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_TRUE(values(*graph, 1).empty());
    EXPECT_EQ(graph->getGraph(1)->lineWidth, 1);
    EXPECT_FALSE(graph->needsUpdate());
}

TEST_F(GraphTest, HoverBoxBesideTheLine)
{
    auto graph = laidOut(Rect(0, 0, 101, 101));
    graph->createGraph();
    for (int value : { 0, 50, 100 })
        graph->addValue(1, value);
    UIGraph::Graph& record = const_cast<UIGraph::Graph&>(*graph->getGraph(1));

    // Right half: the box ends 10 pixels left of the line.
    ASSERT_TRUE(graph->updateInfo(record, 95));
    EXPECT_EQ(record.infoIndex, 2);
    EXPECT_EQ(record.infoLine.first, Point(101, 0));
    EXPECT_EQ(record.infoLine.second, Point(101, 100));
    EXPECT_EQ(record.infoRect.right(), 91);
    EXPECT_EQ(record.composedInfoText, "Value:  100");
    // The same index again changes nothing.
    EXPECT_FALSE(graph->updateInfo(record, 99));

    ASSERT_TRUE(graph->updateInfo(record, 10));
    EXPECT_EQ(record.infoIndex, 0);
    EXPECT_EQ(record.infoRect.left(), 10);
    // The marker sits on the value, its halo centred behind it.
    EXPECT_EQ(record.markerRect, Rect::fromCorners(-3, 98, 1, 102));
    EXPECT_EQ(record.markerBackgroundRect, Rect::fromCorners(-4, 97, 2, 103));
}

TEST_F(GraphTest, BoxesOfSeveralGraphsAreSeparatedAndClamped)
{
    auto graph = laidOut(Rect(0, 0, 101, 101));
    for (int index : { 1, 2 }) {
        graph->createGraph();
        graph->addValue(index, 0);
        graph->addValue(index, 100);
    }
    auto& first = const_cast<UIGraph::Graph&>(*graph->getGraph(1));
    auto& second = const_cast<UIGraph::Graph&>(*graph->getGraph(2));
    graph->updateInfo(first, 0);
    graph->updateInfo(second, 0);
    ASSERT_EQ(first.unadjustedInfoRect, second.unadjustedInfoRect);
    graph->arrangeInfoBoxes();
    // The first box sank to the bottom edge; the second went above it.
    EXPECT_EQ(first.infoRect.bottom(), 100);
    EXPECT_EQ(second.infoRect.bottom(), first.infoRect.top() - 2);
    EXPECT_EQ(second.infoRect.height(), first.infoRect.height());

    // Both at the top: the second cannot go above, so it goes below.
    graph->updateInfo(first, 101);
    graph->updateInfo(second, 101);
    graph->arrangeInfoBoxes();
    EXPECT_EQ(first.infoRect.top(), 0);
    EXPECT_EQ(second.infoRect.top(), first.infoRect.bottom() + 2);

    // A single graph's box is neither separated nor clamped.
    auto single = laidOut(Rect(0, 0, 101, 101));
    single->createGraph();
    single->addValue(1, 0);
    single->addValue(1, 100);
    auto& only = const_cast<UIGraph::Graph&>(*single->getGraph(1));
    single->updateInfo(only, 0);
    single->arrangeInfoBoxes();
    EXPECT_EQ(only.infoRect, only.unadjustedInfoRect);
    EXPECT_GT(only.infoRect.bottom(), 100);
}

TEST_F(GraphTest, ScriptsAndStyles)
{
    ASSERT_EQ(m_script.run(R"(
        g = UIGraph.create()
        if g:getGraphsCount() == 0 then
            g:createGraph()
            g:setLineWidth(1, 1)
            g:setLineColor(1, "#FF0000")
        end
        g:addValue(1, 5)
        g:addValue(1, 1, true)
        g:setCapacity(10)
        g:setTitle("Experience")
        g:setGraphVisible(1, false)
    )"), "");
    EXPECT_EQ(m_script.eval("g:getGraphsCount()"), "1");

    auto graph = laidOut();
    graph->onStyleApply("UIGraph", kvmltest::parseNode("UIGraph\n  capacity: 2\n  show-labels: false\n  title: Loot\n"));
    EXPECT_EQ(graph->getCapacity(), 2u);
    EXPECT_ANY_THROW(graph->onStyleApply("UIGraph", kvmltest::parseNode("UIGraph\n  capacity: lots\n")));
}

} // namespace
