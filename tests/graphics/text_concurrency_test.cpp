#include "graphics/text/bitmapfont.h"
#include "graphics/fontfixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace fixtures;

TEST(TextLayoutConcurrency, OneFontLaysOutOnFourThreads)
{
    const auto font = syntheticFont(5, Size(1, 1));
    std::atomic<int> failures{ 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // Each thread its own text length, so a shared buffer would show.
            const std::string text(static_cast<size_t>(20 + t * 7), static_cast<char>('A' + t));
            const int width = static_cast<int>(text.size()) * 6 - 1;
            const auto coords = std::make_shared<CoordsBuffer>();
            std::vector<Point> positions;
            for (int i = 0; i < 500; ++i) {
                Size box;
                font->calculateGlyphsPositions(text, Fw::AlignRight, positions, &box);
                if (box != Size(width, 10) || positions[text.size() - 1] != Point(width - 5, 0))
                    ++failures;
                font->fillTextCoords(coords, text, box, Fw::AlignRight, Rect(0, 0, 400, 20), positions);
                if (coords->getVertexCount() != static_cast<int>(text.size()) * 6)
                    ++failures;
                if (font->calculateTextRectSize(text + "\n" + text) != Size(width, 21))
                    ++failures;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}
