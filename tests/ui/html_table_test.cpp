#include "widgettest.h"

#include "ui/base/csstypes.h"
#include "ui/htmllayout/htmltablecolumns.h"

#include <string>

namespace {

// Tables built by hand: each part a page widget with its display set.
class HtmlTableTest : public HtmlWidgetTest
{
protected:
    UIWidgetPtr part(const UIWidgetPtr& parent, uint8_t display, const Rect& rect = Rect(0, 0, 0, 0))
    {
        UIWidgetPtr widget = makeHtmlWidget("", "", rect);
        widget->setDisplayRaw(display);
        if (parent)
            parent->addChild(widget);
        widget->setRect(rect);
        return widget;
    }

    // A cell whose width and height come from the layout, at the given size.
    UIWidgetPtr cell(const UIWidgetPtr& row, int width, int height = 0,
                     std::initializer_list<std::pair<const char*, const char*>> attributes = {})
    {
        UIWidgetPtr widget = part(row, DisplayTableCell);
        widget->setSizeFromText(true, "fit-content");
        widget->setSizeFromText(false, "fit-content");
        widget->setRect(Rect(0, 0, width, height));
        for (const auto& [name, value] : attributes)
            widget->getHtmlNode()->setAttr(name, value);
        return widget;
    }

    static int width(const UIWidgetPtr& widget) { return widget->getRect().width(); }
    static int height(const UIWidgetPtr& widget) { return widget->getRect().height(); }
};

TEST_F(HtmlTableTest, SpansShareTheirContributionAndRowSpansOccupyColumns)
{
    // A px table without a width: nothing is spread or shrunk.
    const UIWidgetPtr table = part(nullptr, DisplayTable);
    const UIWidgetPtr first = part(table, DisplayTableRow);
    cell(first, 100, 10, { { "colspan", "3" } });
    const UIWidgetPtr second = part(table, DisplayTableRow);
    const UIWidgetPtr a = cell(second, 0);
    const UIWidgetPtr b = cell(second, 0);
    const UIWidgetPtr c = cell(second, 0);
    table->layoutHtmlTable();
    EXPECT_EQ(width(a), 34);
    EXPECT_EQ(width(b), 34);
    EXPECT_EQ(width(c), 34);

    // "colrows" stands in for an empty rowspan; the tall cell takes its first row's height.
    const UIWidgetPtr grid = part(nullptr, DisplayTable);
    const UIWidgetPtr top = part(grid, DisplayTableRow);
    const UIWidgetPtr tall = cell(top, 20, 60, { { "rowspan", "" }, { "colrows", "2" } });
    const UIWidgetPtr beside = cell(top, 50, 30);
    const UIWidgetPtr bottom = part(grid, DisplayTableRow);
    const UIWidgetPtr below = cell(bottom, 0, 50);
    grid->layoutHtmlTable();
    EXPECT_EQ(width(below), 50); // pushed into the second column
    EXPECT_EQ(width(tall), 20);
    EXPECT_EQ(height(tall), 30);
    EXPECT_EQ(height(beside), 30);
    EXPECT_EQ(height(below), 50);
}

TEST_F(HtmlTableTest, SpanValuesAreReadWithFallbacks)
{
    // A 3,000-wide cell over its span; the cell below shows the first column.
    for (const auto& [value, expected] : std::initializer_list<std::pair<const char*, int>>{
             { "0", 3000 }, { "-2", 3000 }, { "wide", 3000 }, { "", 3000 }, { "2", 1500 }, { "2.5", 1000 }, { "5000", 3 } }) {
        const UIWidgetPtr table = part(nullptr, DisplayTable);
        cell(part(table, DisplayTableRow), 3000, 0, { { "colspan", value } });
        const UIWidgetPtr below = cell(part(table, DisplayTableRow), 0);
        table->layoutHtmlTable();
        EXPECT_EQ(width(below), expected) << value;
    }

    // A rowspan past the last row is cut to the rows left.
    const UIWidgetPtr table = part(nullptr, DisplayTable);
    const UIWidgetPtr upper = part(table, DisplayTableRow);
    upper->setSizeFromText(false, "fit-content");
    cell(upper, 10, 10);
    const UIWidgetPtr last = part(table, DisplayTableRow);
    last->setSizeFromText(false, "fit-content");
    cell(last, 10, 90, { { "rowspan", "3" } });
    table->layoutHtmlTable();
    EXPECT_EQ(height(upper), 10);
    EXPECT_EQ(height(last), 90);
}

TEST_F(HtmlTableTest, RowsAreCollectedOwnRowsFirstThenGroupsFromTheLast)
{
    const UIWidgetPtr table = part(nullptr, DisplayTable);
    const UIWidgetPtr own = part(table, DisplayTableRow);
    cell(own, 40);
    cell(own, 70);
    const UIWidgetPtr head = part(table, DisplayTableHeaderGroup);
    const UIWidgetPtr inHead = cell(part(head, DisplayTableRow), 0);
    const UIWidgetPtr body = part(table, DisplayTableRowGroup);
    const UIWidgetPtr inBody = cell(part(body, DisplayTableRow), 0);
    const UIWidgetPtr ownLast = part(table, DisplayTableRow);
    cell(ownLast, 10, 0, { { "rowspan", "2" } });
    table->layoutHtmlTable();
    // The row after the table's last own row is the body's: its cell moves aside.
    EXPECT_EQ(width(inBody), 70);
    EXPECT_EQ(width(inHead), 40);
}

TEST_F(HtmlTableTest, AFitContentTableShrinksToItsParentAPxTableNever)
{
    const UIWidgetPtr page = makeHtmlWidget("", "", Rect(0, 0, 110, 50));
    page->setPadding({ 0, 5, 0, 5 });
    const UIWidgetPtr table = part(page, DisplayTable);
    table->setSizeFromText(true, "fit-content");
    const UIWidgetPtr row = part(table, DisplayTableRow);
    row->setSizeFromText(true, "auto");
    const UIWidgetPtr a = cell(row, 80);
    const UIWidgetPtr b = cell(row, 80);
    table->layoutHtmlTable();
    EXPECT_EQ(width(table), 100);
    EXPECT_EQ(width(a), 50);
    EXPECT_EQ(width(b), 50);
    EXPECT_EQ(width(row), 100);

    const UIWidgetPtr fixed = part(page, DisplayTable);
    fixed->setSizeFromText(true, "120px");
    const UIWidgetPtr fixedRow = part(fixed, DisplayTableRow);
    const UIWidgetPtr c = cell(fixedRow, 80);
    const UIWidgetPtr d = cell(fixedRow, 80);
    fixed->layoutHtmlTable();
    EXPECT_EQ(width(fixed), 120);
    EXPECT_EQ(width(c), 80);
    EXPECT_EQ(width(d), 80);

    // Room left is spread over the free columns, the remainder to the first.
    fixed->setSizeFromText(true, "200px");
    fixed->layoutHtmlTable();
    EXPECT_EQ(width(c), 100);
    EXPECT_EQ(width(d), 100);
}

TEST_F(HtmlTableTest, TheColumnStepSplitsTheContentWidth)
{
    const auto columnsOf = [this](int tableWidth, std::initializer_list<const char*> cellWidths) {
        const UIWidgetPtr table = part(nullptr, DisplayTable, Rect(0, 0, tableWidth, 20));
        const UIWidgetPtr row = part(table, DisplayTableRow);
        std::vector<UIWidgetPtr> cells;
        for (const char* text : cellWidths) {
            cells.push_back(part(row, DisplayTableCell, Rect(0, 0, 1, 1)));
            cells.back()->setSizeFromText(true, text);
        }
        computeAndApplyTableColumns(table.get());
        std::string out;
        for (const auto& widget : cells)
            out += (out.empty() ? "" : " ") + std::to_string(width(widget));
        return out;
    };
    EXPECT_EQ(columnsOf(200, { "100px", "300px" }), "50 150");
    EXPECT_EQ(columnsOf(10, { "auto", "auto", "auto" }), "4 3 3");
    EXPECT_EQ(columnsOf(200, { "25%", "auto" }), "50 150");
    EXPECT_EQ(columnsOf(3, { "auto", "auto", "auto", "auto" }), "1 1 1 0");

    // A cell's fixed-width content is its minimum.
    const UIWidgetPtr table = part(nullptr, DisplayTable, Rect(0, 0, 100, 20));
    const UIWidgetPtr row = part(table, DisplayTableRow);
    const UIWidgetPtr wide = part(row, DisplayTableCell);
    const UIWidgetPtr narrow = part(row, DisplayTableCell);
    const UIWidgetPtr content = part(wide, DisplayBlock);
    content->setSizeFromText(true, "70px");
    content->setMargin({ 0, 5, 0, -3 });
    computeAndApplyTableColumns(table.get());
    EXPECT_EQ(measureFixedWidth(content.get(), 0), 75);
    EXPECT_EQ(width(wide), 75);
    EXPECT_EQ(width(narrow), 25);
}

TEST_F(HtmlTableTest, MalformedTablesDoNothingHarmful)
{
    const UIWidgetPtr empty = part(nullptr, DisplayTable, Rect(0, 0, 100, 20));
    empty->layoutHtmlTable();
    computeAndApplyTableColumns(empty.get());
    computeAndApplyTableColumns(nullptr);
    part(empty, DisplayTableRowGroup);
    empty->layoutHtmlTable();
    EXPECT_EQ(width(empty), 100);

    // A cell of no page spans one column and one row.
    const UIWidgetPtr table = part(nullptr, DisplayTable);
    const UIWidgetPtr row = part(table, DisplayTableRow);
    const UIWidgetPtr bare = makeWidget("", Rect(0, 0, 30, 10));
    bare->setDisplayRaw(DisplayTableCell);
    row->addChild(bare);
    const UIWidgetPtr next = cell(row, 0);
    table->layoutHtmlTable();
    EXPECT_EQ(width(next), 0);

    // Tables nested 40 deep; the fixed-width measure stops at depth 32.
    const UIWidgetPtr page = makeHtmlWidget("", "", Rect(0, 0, 500, 100));
    const UIWidgetPtr outer = part(page, DisplayTable, Rect(0, 0, 400, 20));
    const UIWidgetPtr outerCell = cell(part(outer, DisplayTableRow), 0);
    UIWidgetPtr parent = outerCell;
    UIWidgetPtr deepest;
    for (int depth = 0; depth < 40; ++depth) {
        deepest = part(parent, DisplayTable);
        deepest->setSizeFromText(true, "fit-content");
        const UIWidgetPtr innerRow = part(deepest, DisplayTableRow);
        innerRow->setSizeFromText(true, "fit-content");
        parent = cell(innerRow, 0);
    }
    const UIWidgetPtr leaf = part(parent, DisplayBlock);
    leaf->setSizeFromText(true, "10px");
    EXPECT_EQ(measureFixedWidth(outerCell.get(), 0), 0);
    EXPECT_EQ(measureFixedWidth(deepest.get(), 0), 10);
    outer->updateHtmlLayout();
    deepest->updateHtmlLayout();
    settle();
}

}
