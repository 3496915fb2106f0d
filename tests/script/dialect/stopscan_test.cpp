#include "script/dialect/stopscan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using dialect::Look;
using dialect::StopScan;

namespace {

template<Look L>
void expectSameCandidates(const std::string& text, const char* what)
{
    const auto size = static_cast<uint32_t>(text.size());
    for (uint32_t base = 0; base < size; ++base)
        ASSERT_EQ(StopScan::candidates<L>(text.data(), base, size), StopScan::candidatesBytewise<L>(text.data(), base, size))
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
                expectSameCandidates<Look::Forms>(text, what.c_str());
                expectSameCandidates<Look::Blocks>(text, what.c_str());
            }
        }
    }
}

TEST(StopScan, WideLookMatchesBytewiseOnMixedText)
{
    const std::string alphabet = "cdefiruxyzC_09 \t\n\r()=,..-+[]|~&!?\"'\x80\xff";
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::string text(static_cast<size_t>(random() % 200), ' ');
        for (char& c : text)
            c = alphabet[random() % alphabet.size()];
        expectSameCandidates<Look::Forms>(text, "mixed");
        expectSameCandidates<Look::Blocks>(text, "mixed");
    }
}

struct CandidateCase
{
    const char* text;
    Look look;
    uint64_t mask;
};

// What the survey relies on: the bytes that may begin something are
// candidates, a word only at the start of a name.
TEST(StopScan, CandidatesAreTheBytesThatBeginSomething)
{
    const CandidateCase cases[] = {
        { "a = b", Look::Forms, 0 },
        { "x.y", Look::Forms, 0 },
        { "x..y", Look::Forms, 0b0010 },
        { "x .5", Look::Forms, 0b1100 },
        { "cat ac", Look::Forms, 0b000001 },
        { "do end", Look::Blocks, 0b001001 },
        { "do end", Look::Forms, 0 },
        { "f(\n", Look::Blocks, 0b111 },
        { "f(\n", Look::Forms, 0b010 },
        { "a1 [b]", Look::Forms, 0b001010 },
        { "x|y~z", Look::Forms, 0b01010 },
    };
    for (const CandidateCase& c : cases) {
        const std::string text = c.text;
        const auto size = static_cast<uint32_t>(text.size());
        const uint64_t mask = c.look == Look::Forms ? StopScan::candidates<Look::Forms>(text.data(), 0, size)
                                                    : StopScan::candidates<Look::Blocks>(text.data(), 0, size);
        EXPECT_EQ(mask, c.mask) << c.text;
    }
}

}
