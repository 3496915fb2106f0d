#include "script/dialect/edits.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using dialect::Edits;

namespace {

struct Case
{
    const char* name;
    std::string source;
    std::function<void(Edits&)> record;
    std::string expected;
};

std::string applied(const Case& c)
{
    Edits edits(c.source.size());
    c.record(edits);
    return edits.apply(c.source);
}

TEST(Edits, WriteTheSourceWithEveryEditInItsPlace)
{
    const std::vector<Case> cases = {
        { "closings inner first, openings outer first, then the replacement", "ab",
          [](Edits& e) {
              e.insertClosing(1, "]");
              e.insertOpening(1, "<");
              e.replace(1, 2, "B");
              e.insertClosing(1, ")");
              e.insertOpening(1, "{");
          },
          "a]){<B" },
        { "an opening recorded after the edits it encloses", "x+y",
          [](Edits& e) {
              e.replace(1, 2, ",");
              e.insertClosing(3, ")");
              e.insertOpening(0, "f(");
              e.insertOpening(0, "g(");
              e.insertClosing(3, ")");
          },
          "g(f(x,y))" },
        { "a blank where two words would meet, none at the start", "a b",
          [](Edits& e) {
              e.insertOpening(0, "local");
              e.replace(1, 2, "");
              e.insertClosing(3, "end");
          },
          "local a b end" },
        { "no blank beside a non-word byte", "(a)",
          [](Edits& e) {
              e.insertOpening(1, "not");
              e.insertClosing(2, "x");
              e.insertClosing(3, "y");
          },
          "(not a x)y" },
        { "a replaced range keeps its line ends", "a\nb\r\nc",
          [](Edits& e) { e.replace(0, 5, "z"); }, "z\n\r\nc" },
        { "edits inside a replaced range are dropped, one at its end stays", "abcdef",
          [](Edits& e) {
              e.replace(1, 4, "X");
              e.insertOpening(2, "!");
              e.replace(3, 5, "?");
              e.insertClosing(4, "]");
          },
          "a X]ef" },
        { "pieces of every kind join into one text", "v",
          [](Edits& e) {
              const std::string number = std::to_string(42);
              const std::string_view name = "name";
              // A view with no bytes may have no pointer either.
              e.replace(0, 1, "(", number, std::string_view(), ",", name, ")");
          },
          "(42,name)" },
        { "another text for an edit, and the edits after a mark dropped", "abc",
          [](Edits& e) {
              const size_t first = e.mark();
              e.insertOpening(0, "old");
              e.insertClosing(3, ";");
              const size_t mark = e.mark();
              e.insertOpening(1, "gone");
              e.replace(2, 3, "gone");
              e.dropFrom(mark);
              e.setText(first, "new", "(");
          },
          "new(abc;" },
        { "long pieces and edits at the very end of a short source", "ab",
          [](Edits& e) {
              e.insertClosing(2, "a text longer than sixteen bytes, and longer than thirty-two");
              e.insertOpening(0, "x");
          },
          "x ab a text longer than sixteen bytes, and longer than thirty-two" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(applied(c), c.expected) << c.name;
}

// Openings recorded innermost first, each going back over all the edits
// before it: far more moves than sorting by insertion is allowed.
TEST(Edits, ManyOpeningsGoingBackKeepTheirOrder)
{
    std::string source;
    std::string expected;
    for (int i = 0; i < 300; ++i)
        source += "x;";
    Edits edits(source.size());
    for (uint32_t i = 0; i < 300; ++i)
        edits.insertClosing(2 * i + 1, ")");
    for (uint32_t i = 300; i-- > 0;)
        edits.insertOpening(2 * i, "f(", std::to_string(i), ",");
    for (int i = 0; i < 300; ++i)
        expected += "f(" + std::to_string(i) + ",x);";
    EXPECT_EQ(edits.apply(source), expected);
}

// A recycled text's bytes are overwritten: the next text, longer or shorter,
// has exactly its own bytes.
TEST(Edits, ARecycledTextLeavesNothingBehind)
{
    const std::string longSource(5000, 'a');
    const std::string shortSource = "bb";
    for (const std::string* source : { &longSource, &shortSource, &longSource }) {
        Edits edits(source->size());
        edits.insertOpening(0, "(");
        edits.insertClosing(static_cast<uint32_t>(source->size()), ")");
        std::string text = edits.apply(*source);
        EXPECT_EQ(text, "(" + *source + ")");
        Edits::recycle(std::move(text));
    }
}

}
