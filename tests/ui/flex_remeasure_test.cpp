#include "flex_fixture.h"

#include "ui/layout/flexremeasure.h"

namespace {

class FlexRemeasureTest : public FlexTest
{
protected:
    void SetUp() override
    {
        FlexTest::SetUp();
        flexDepth() = 1;
    }
    void TearDown() override
    {
        flushFlexRemeasure();
        flexDepth() = 0;
        FlexTest::TearDown();
    }

    // Subtrees the flush invalidated.
    static uint64_t flushed()
    {
        const uint64_t before = flexRemeasureInvalidations();
        flushFlexRemeasure();
        return flexRemeasureInvalidations() - before;
    }
};

TEST_F(FlexRemeasureTest, AQueuedAncestorCoversItsSubtree)
{
    auto parent = box(nullptr, "parent", "width: 100px; height: 100px");
    auto child = box(parent, "child", "width: 50px; height: 50px");
    auto grandChild = box(child, "grand", "width: auto; height: auto");

    struct Case
    {
        const char* name;
        std::vector<UIWidgetPtr> queued;
    };
    for (const Case& c : { Case{ "twice", { child, child } }, Case{ "child then parent", { grandChild, child } },
                           Case{ "parent then child", { child, grandChild } } }) {
        for (const auto& widget : c.queued)
            queueFlexRemeasure(widget);
        EXPECT_EQ(flushed(), 1u) << c.name;
    }

    // Outside a flex layout neither queueing nor flushing does anything.
    flexDepth() = 0;
    queueFlexRemeasure(child);
    flushFlexRemeasure();
    flexDepth() = 1;
    EXPECT_EQ(flushed(), 0u);

    // Each depth keeps its own queue.
    queueFlexRemeasure(child);
    flexDepth() = 2;
    EXPECT_EQ(flushed(), 0u);
    flexDepth() = 1;
    EXPECT_EQ(flushed(), 1u);
}

TEST_F(FlexRemeasureTest, AWidgetDestroyedBeforeTheFlushIsSkipped)
{
    auto parent = box(nullptr, "parent", "width: 100px; height: 100px");
    auto first = box(parent, "first", "width: 50px; height: 50px");
    auto second = box(parent, "second", "width: 50px; height: 50px");
    queueFlexRemeasure(first);
    queueFlexRemeasure(second);
    first->destroy();
    EXPECT_EQ(flushed(), 1u);

    // A destroyed widget is not queued at all, and leaves no entry behind.
    queueFlexRemeasure(first);
    EXPECT_EQ(flushed(), 0u);
}

TEST_F(FlexRemeasureTest, InvalidationMarksContentSizesOfShownDescendants)
{
    auto parent = box(nullptr, "parent", "width: 100px; height: 100px");
    auto fixedWidth = box(parent, "fixed", "width: 20px; height: auto");
    auto inner = box(fixedWidth, "inner", "width: 50%; height: 10px");
    auto hidden = box(parent, "hidden", "display: none; width: fit-content; height: fit-content");
    auto hiddenChild = box(hidden, "hiddenChild", "width: fit-content; height: fit-content");
    UIWidgetList all = parent->recursiveGetChildren();
    all.push_back(parent);
    for (const auto& widget : all) {
        for (bool isWidth : { true, false }) {
            auto& length = const_cast<SizeLength&>(isWidth ? widget->getWidthLength() : widget->getHeightLength());
            length.pending = false;
            length.resolvedGeneration = 7;
        }
    }

    parent->invalidateHtmlSizes();
    const auto state = [](const SizeLength& length) { return std::make_pair(length.pending, length.resolvedGeneration); };
    EXPECT_EQ(state(fixedWidth->getWidthLength()), std::make_pair(false, 7));
    EXPECT_EQ(state(fixedWidth->getHeightLength()), std::make_pair(true, 0));
    EXPECT_EQ(state(inner->getWidthLength()), std::make_pair(true, 0));
    EXPECT_EQ(state(inner->getHeightLength()), std::make_pair(false, 7));
    for (const auto& untouched : { hidden, hiddenChild }) {
        EXPECT_EQ(state(untouched->getWidthLength()), std::make_pair(false, 7)) << untouched->getId();
        EXPECT_EQ(state(untouched->getHeightLength()), std::make_pair(false, 7)) << untouched->getId();
    }
    EXPECT_EQ(state(parent->getWidthLength()), std::make_pair(false, 7));
}

}
