#include "updater/window/layout.h"
#include "updater/window/paintframe.h"
#include "updater/window/windowtexts.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

using namespace qen::updater;

namespace {

ProgressState stateOf(uint32_t phase, const char* language = "en")
{
    ProgressState state;
    state.phase = phase;
    state.language = language;
    return state;
}

void expectRect(const Rect& r, int32_t left, int32_t top, int32_t width, int32_t height, const char* name)
{
    EXPECT_EQ(r.left, left) << name;
    EXPECT_EQ(r.top, top) << name;
    EXPECT_EQ(r.width, width) << name;
    EXPECT_EQ(r.height, height) << name;
}

} // namespace

TEST(UpdaterLayout, EveryNumberGrowsWithTheScale)
{
    for (const int32_t a : { 1, 2, 3, 4 }) {
        const WindowLayout layout = layoutWindow(stateOf(3), static_cast<uint32_t>(a));
        EXPECT_EQ(layout.scale, a);
        EXPECT_EQ(layout.width, 504 * a);
        EXPECT_EQ(layout.height, 324 * a);
        expectRect(layout.card, 12 * a, 12 * a, 480 * a, 300 * a, "card");
        expectRect(layout.header, 12 * a, 12 * a, 480 * a, 120 * a, "header");
        expectRect(layout.closeBox, 460 * a, 20 * a, 24 * a, 24 * a, "close");
        expectRect(layout.statusRect, 36 * a, 146 * a, 432 * a, 28 * a, "status");
        expectRect(layout.detailRect, 36 * a, 176 * a, 432 * a, 20 * a, "detail");
        expectRect(layout.barRect, 37 * a, 208 * a, 430 * a, 10 * a, "bar");
        expectRect(layout.statsRect, 36 * a, 224 * a, 300 * a, 20 * a, "stats");
        expectRect(layout.percentRect, 368 * a, 224 * a, 100 * a, 20 * a, "percent");
    }
    const WindowLayout two = layoutWindow(stateOf(0), 2);
    EXPECT_EQ(two.width, 1008);
    EXPECT_EQ(two.height, 648);
    expectRect(two.closeBox, 920, 40, 48, 48, "close at scale 2");
    // Scale 0 is taken as 1.
    EXPECT_EQ(layoutWindow(stateOf(0), 0).width, 504);
}

TEST(UpdaterLayout, ButtonsArePlacedFromTheRightAtLeast96Wide)
{
    const WindowLayout layout = layoutWindow(stateOf(4), 1);
    ASSERT_EQ(layout.buttons.size(), 3u);
    const LayoutButton& cancel = layout.buttons[0];
    const LayoutButton& site = layout.buttons[1];
    const LayoutButton& retry = layout.buttons[2];
    EXPECT_EQ(cancel.label, "Cancel");
    EXPECT_EQ(site.label, "Open the website");
    EXPECT_EQ(retry.label, "Try again");
    EXPECT_EQ(retry.left + retry.width, 468);
    EXPECT_EQ(site.left + site.width, retry.left - 12);
    EXPECT_EQ(cancel.left + cancel.width, site.left - 12);
    for (const LayoutButton& b : layout.buttons) {
        EXPECT_GE(b.width, 96);
        EXPECT_EQ(b.top, 260);
        EXPECT_EQ(b.height, 36);
        EXPECT_TRUE(b.enabled);
    }
    // The long label grows its button past the minimum.
    EXPECT_GT(site.width, 96);
    EXPECT_EQ(retry.id, static_cast<uint32_t>(UiRequest::Retry));
    EXPECT_TRUE(retry.primary);
    EXPECT_FALSE(site.primary);
}

TEST(UpdaterLayout, EachPhaseOffersItsButtons)
{
    struct Expect
    {
        uint32_t id;
        bool primary;
        bool enabled;
    };
    const uint32_t play = 1, cancel = 2, retry = 3, site = 4;
    const std::vector<std::vector<Expect>> phases = {
        { { cancel, false, true }, { play, true, false } },
        { { cancel, false, true }, { play, true, false } },
        { { cancel, false, false }, { play, true, false } },
        { { cancel, false, true }, { play, true, true } },
        { { cancel, false, true }, { site, false, true }, { retry, true, true } },
        { { cancel, false, true }, { site, true, true } },
        {},
    };
    for (uint32_t phase = 0; phase < phases.size(); ++phase) {
        const WindowLayout layout = layoutWindow(stateOf(phase == 6 ? 99 : phase, "pl"), 2);
        ASSERT_EQ(layout.buttons.size(), phases[phase].size()) << phase;
        for (size_t n = 0; n < layout.buttons.size(); ++n) {
            EXPECT_EQ(layout.buttons[n].id, phases[phase][n].id) << phase;
            EXPECT_EQ(layout.buttons[n].primary, phases[phase][n].primary) << phase;
            EXPECT_EQ(layout.buttons[n].enabled, phases[phase][n].enabled) << phase;
            EXPECT_FALSE(layout.buttons[n].label.empty());
        }
    }
}

TEST(UpdaterLayout, ByteCountsSpeedsAndPercentages)
{
    struct Progress
    {
        uint64_t done, total;
        const char* expected;
    };
    const Progress progress[] = {
        { 1048575, 0, "1024.0 KB" },
        { 1048576, 0, "1.0 MB" },
        { 5, 3ull * 1073741824, "0.0 / 3.0 GB" },
        { 12900000, 47800000, "12.3 / 45.6 MB" },
        { 2048, 1024, "2.0 / 1.0 KB" },
        { 0, 0, "0.0 KB" },
        { UINT64_MAX, 0, "17179869184.0 GB" },
    };
    for (const Progress& p : progress)
        EXPECT_EQ(formatProgress("en", p.done, p.total), p.expected);
    EXPECT_EQ(formatSpeed("en", 1048575.9), "1024.0 KB/s");
    EXPECT_EQ(formatSpeed("en", 1048576), "1.0 MB/s");
    EXPECT_EQ(formatSpeed("en", 3.0 * 1073741824), "3072.0 MB/s");

    EXPECT_EQ(formatPercent(999, 1000), "99%");
    EXPECT_EQ(formatPercent(995, 1000), "99%");
    EXPECT_EQ(formatPercent(1000, 1000), "100%");
    EXPECT_EQ(formatPercent(424, 1000), "42%");
    EXPECT_EQ(formatPercent(0, 1000), "0%");
}

TEST(UpdaterLayout, DecimalCommaFollowsTheLanguageNotTheProcessLocale)
{
    // A process locale with a decimal comma changes nothing.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    struct Case
    {
        const char* language;
        const char* expected;
    };
    for (const Case c : { Case{ "pt-BR", "12,3 / 45,6 MB" }, Case{ "pl", "12,3 / 45,6 MB" }, Case{ "es", "12,3 / 45,6 MB" },
                          Case{ "PT", "12,3 / 45,6 MB" }, Case{ "en", "12.3 / 45.6 MB" }, Case{ "de", "12.3 / 45.6 MB" },
                          Case{ "", "12.3 / 45.6 MB" } })
        EXPECT_EQ(formatProgress(c.language, 12900000, 47800000), c.expected) << c.language;
    EXPECT_EQ(formatDecimal("en", 0.05), "0.1");
    EXPECT_EQ(formatDecimal("es", 1.25), "1,2");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(UpdaterLayout, StatusAndDetailKeys)
{
    struct Case
    {
        uint32_t phase;
        const char* status;
        const char* detail;
        const char* statusKeyExpected;
        const char* detailExpected;
    };
    const Case cases[] = {
        { 0, "checking", "", "updater.checking", "Contacting the update server" },
        { 0, "updater.checking", "", "updater.checking", "Contacting the update server" },
        { 1, "no.such.thing", "", "updater.downloading", "Downloading the game files" },
        { 3, "updater.offline", "", "updater.offline", "Updates will resume when you are back online" },
        { 3, "offline", "", "updater.offline", "Updates will resume when you are back online" },
        { 4, "updater.error.title", "updater.error.http", "updater.error.title", "Download failed. Check your connection." },
        { 4, "", "updater.error.unknown", "updater.error.title", "updater.error.unknown" },
        { 4, "", "Disk full on /games", "updater.error.title", "Disk full on /games" },
        { 4, "", "updater.", "updater.error.title", "updater." },
        { 5, "", "updater.required.body", "updater.required.title",
          "This version is outdated. Go online or get the new one." },
        { 5, "", "", "updater.required.title", "" },
        { 2, "updater.", "", "updater.installing", "Please keep this window open" },
        { 9, "", "", "updater.checking", "" },
    };
    for (const Case& c : cases) {
        ProgressState state = stateOf(c.phase);
        state.status = c.status;
        state.detail = c.detail;
        EXPECT_EQ(statusKey(state), c.statusKeyExpected) << c.status;
        EXPECT_EQ(detailText(state), c.detailExpected) << c.detail;
    }
    ProgressState offline = stateOf(3, "pt-BR");
    offline.status = "updater.offline";
    EXPECT_EQ(statusText(offline), "Sem conexão. Iniciando a versão instalada.");
}

TEST(UpdaterLayout, AnimationAndTheMovingLight)
{
    ProgressState state = stateOf(0);
    EXPECT_TRUE(state.isAnimated());
    state.phase = 2;
    EXPECT_TRUE(state.isAnimated());
    state.phase = 1;
    EXPECT_TRUE(state.isAnimated());
    state.total = 10;
    EXPECT_FALSE(state.isAnimated());
    for (const uint32_t phase : { 3u, 4u, 5u, 6u })
        EXPECT_FALSE(stateOf(phase).isAnimated());

    // The head is the last lit cell, at full intensity.
    auto head = [](int32_t counter) {
        int32_t last = -1;
        for (int32_t k = 0; k < 48; ++k)
            if (barCellIntensity(stateOf(0), counter, k) > 0.0f)
                last = k;
        return last;
    };
    EXPECT_EQ(head(0), 0);
    EXPECT_EQ(head(2), 1);
    EXPECT_EQ(head(18), 9);
    EXPECT_EQ(head(116), 0);
    EXPECT_FLOAT_EQ(barCellIntensity(stateOf(0), 18, 9), 1.0f);
    EXPECT_FLOAT_EQ(barCellIntensity(stateOf(0), 18, 0), 0.0f);
    EXPECT_NEAR(barCellIntensity(stateOf(0), 18, 1), std::pow(1.0f / 9.0f, 1.1f), 1e-6f);

    ProgressState half = stateOf(1);
    half.done = 500;
    half.total = 1000;
    EXPECT_FLOAT_EQ(barCellIntensity(half, 0, 23), 1.0f);
    EXPECT_FLOAT_EQ(barCellIntensity(half, 0, 24), 0.0f);
    half.done = 510; // 24.48 cells
    EXPECT_NEAR(barCellIntensity(half, 0, 24), 0.48f, 1e-4f);
    half.phase = 4;
    EXPECT_FLOAT_EQ(barCellIntensity(half, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(barCellIntensity(stateOf(4), 0, 0), 0.0f);
    EXPECT_FLOAT_EQ(barCellIntensity(stateOf(3), 0, 47), 1.0f);
    EXPECT_FLOAT_EQ(barCellIntensity(stateOf(7), 0, 0), 0.0f);
}
