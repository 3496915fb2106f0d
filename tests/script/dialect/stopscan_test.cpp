#include "script/dialect/stopscan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using dialect::StopScan;

namespace {

void expectSameCandidates(const std::string& text, const char* what)
{
    const auto size = static_cast<uint32_t>(text.size());
    for (uint32_t base = 0; base < size; ++base)
        ASSERT_EQ(StopScan::candidates(text.data(), base, size), StopScan::candidatesBytewise(text.data(), base, size))
            << what << ", base " << base;
}

// Every byte, after a name byte and after a blank, at every offset around
// the 16-byte steps and the 64-byte end of a wide look.
TEST(StopScan, WideLookMatchesBytewiseForEveryByteAtEveryOffset)
{
    for (const char filler : { 'x', ' ' }) {
        for (int byte = 0; byte < 256; ++byte) {
            for (size_t offset = 0; offset < 100; offset += 3) {
                std::string text(100, filler);
                text[offset] = static_cast<char>(byte);
                const std::string what = "byte " + std::to_string(byte) + " at " + std::to_string(offset);
                expectSameCandidates(text, what.c_str());
            }
        }
    }
}

TEST(StopScan, WideLookMatchesBytewiseOnMixedText)
{
    const std::string alphabet = "cdefirunoxyzC_09 \t\n\r()=,..-+[]|~&!?\"'\x80\xff";
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::string text(static_cast<size_t>(random() % 200), ' ');
        for (char& c : text)
            c = alphabet[random() % alphabet.size()];
        expectSameCandidates(text, "mixed");
    }
}

struct CandidateCase
{
    const char* text;
    uint64_t mask;
};

// What the survey relies on: the bytes that may begin something are
// candidates, a word only at the start of a name, by its first two bytes.
TEST(StopScan, CandidatesAreTheBytesThatBeginSomething)
{
    const CandidateCase cases[] = {
        { "a = b", 0 },
        { "x.y", 0 },
        { "x..y", 0b0010 },
        { "x .5", 0b1100 },
        { "cat co", 0b010000 },
        { "do end", 0b001001 },
        { "f(\n", 0b010 },
        { "fu(\n", 0b101 },
        { "a1 [b]", 0b001000 },
        { "x1 1x .1", 0b11001000 },
        { "x|y~z", 0b01010 },
    };
    for (const CandidateCase& c : cases) {
        const std::string text = c.text;
        EXPECT_EQ(StopScan::candidates(text.data(), 0, static_cast<uint32_t>(text.size())), c.mask) << c.text;
    }
}

// Lines counted by their feeds, and no count where a return could pair.
TEST(StopScan, LineFeedsAreCountedUnlessReturnsStandAmong)
{
    std::string longText(100, 'x');
    longText[3] = longText[40] = longText[99] = '\n';
    std::string withReturn = longText;
    withReturn[70] = '\r';
    // Every byte a feed, past the 255 rows a column counts before it is summed.
    const std::string pages(5000, '\n');
    const struct
    {
        std::string text;
        bool feedsOnly;
        int lines;
    } cases[] = {
        { "", true, 0 }, { "a\nb\n\n", true, 3 }, { longText, true, 3 }, { pages, true, 5000 }, { "a\r\nb", false, 0 }, { withReturn, false, 0 },
    };
    for (const auto& c : cases) {
        int lines = 0;
        EXPECT_EQ(StopScan::lineFeedsOnly(c.text.data(), static_cast<uint32_t>(c.text.size()), lines), c.feedsOnly) << c.text;
        EXPECT_EQ(lines, c.lines) << c.text;
    }
}

}
