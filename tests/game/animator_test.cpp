#include "kit/datwriter.h"
#include "kit/gameclock.h"

#include "app/core/timer.h"
#include "app/stdext/exception.h"
#include "app/stdext/random.h"
#include "game/things/types/animator.h"
#include "game/things/appearances/appearances.pb.h"
#include "resources/filestream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace proto = kvengine::protobuf::appearances;
using Durations = std::vector<std::pair<uint32_t, uint32_t>>;

proto::SpriteAnimation catalogueAnimation(const Durations& durations, bool synchronized = false)
{
    proto::SpriteAnimation animation;
    animation.set_synchronized(synchronized);
    for (const auto& [minimum, maximum] : durations) {
        auto* phase = animation.add_sprite_phase();
        phase->set_duration_min(minimum);
        phase->set_duration_max(maximum);
    }
    return animation;
}

std::shared_ptr<FileStream> memoryStream(const std::string& bytes = {})
{
    auto stream = std::make_shared<FileStream>("memory", nullptr, true);
    stream->cache();
    for (char byte : bytes)
        stream->addU8(static_cast<uint8_t>(byte));
    stream->seek(0);
    return stream;
}

Animator datAnimator(uint8_t mode, int32_t loop, int8_t start, const Durations& durations)
{
    Animator animator;
    const auto stream = memoryStream(qentest::datAnimationBlock(mode, loop, start, durations));
    animator.loadFromDat(static_cast<int>(durations.size()), *stream);
    return animator;
}

class AnimatorTest : public ::testing::Test
{
protected:
    void SetUp() override { stdext::random_engine().seed(84); }
    qentest::GameClock m_clock;
};

TEST_F(AnimatorTest, Sequences)
{
    struct Case
    {
        const char* name;
        uint8_t mode; // 0 async, 1 sync
        int32_t loop;
        Durations durations;
        std::vector<std::pair<int, int>> steps; // advance ms, phase then drawn
        bool complete;
    };
    const Durations three(3, { 100, 100 });
    const Case cases[] = {
        { "endless", 0, 0, Durations(2, { 100, 100 }), { { 0, 0 }, { 100, 1 }, { 100, 0 }, { 100, 1 }, { 99, 1 }, { 1, 0 } }, false },
        { "ping-pong", 0, -1, Durations(4, { 100, 100 }),
          { { 0, 0 }, { 100, 1 }, { 100, 2 }, { 100, 3 }, { 100, 2 }, { 100, 1 }, { 100, 0 }, { 100, 1 } }, false },
        { "two passes", 0, 2, three,
          { { 100, 1 }, { 100, 2 }, { 100, 0 }, { 100, 1 }, { 100, 2 }, { 100, 2 }, { 1000, 2 } }, true },
        // Time overshot in a phase is taken from the next: 150 ms into a
        // 100 ms phase leaves 50 ms of the next.
        { "overshoot within the next phase", 0, 0, three, { { 150, 1 }, { 49, 1 }, { 1, 2 } }, false },
        // More than the next phase: one phase per call, then on with time.
        { "asynchronous overshoot", 0, 0, three, { { 350, 1 }, { 0, 1 }, { 1, 2 }, { 98, 2 }, { 1, 0 } }, false },
        { "one endless phase ends at once", 0, 0, Durations(1, { 100, 100 }), { { 100, 0 }, { 500, 0 } }, true },
    };
    for (const auto& c : cases) {
        Animator animator = datAnimator(c.mode, c.loop, 0, c.durations);
        animator.restart();
        std::string seen;
        std::string wanted;
        for (const auto& [advance, phase] : c.steps) {
            m_clock.advance(advance);
            seen += std::to_string(animator.phaseToDraw()) + " ";
            wanted += std::to_string(phase) + " ";
        }
        EXPECT_EQ(seen, wanted) << c.name;
        EXPECT_EQ(animator.isComplete(), c.complete) << c.name;
    }
}

TEST_F(AnimatorTest, ASynchronousAnimatorFollowsTheClock)
{
    Animator animator = datAnimator(1, 0, 0, { { 100, 100 }, { 200, 200 }, { 300, 300 } });
    animator.restart();
    // The clock dictates the phase: 600 ms a round.
    const auto dictated = [&] {
        const int64_t position = m_clock.millis() % 600;
        return position < 100 ? 0 : position < 300 ? 1 : 2;
    };
    EXPECT_EQ(animator.getCurrentPhase(), dictated());
    for (int advance : { 1000, 250, 90, 2000, 333 }) {
        m_clock.advance(advance);
        EXPECT_EQ(animator.phaseToDraw(), dictated()) << m_clock.millis();
    }
}

TEST_F(AnimatorTest, SameMillisecondConsumesNothing)
{
    Animator animator = datAnimator(0, 0, 0, Durations(2, { 100, 100 }));
    animator.restart();
    m_clock.advance(40);
    EXPECT_EQ(animator.phaseToDraw(), 0);
    const uint16_t left = animator.getCurrentDuration();
    EXPECT_EQ(left, 60);
    EXPECT_EQ(animator.phaseToDraw(), 0);
    EXPECT_EQ(animator.getCurrentDuration(), left);
}

TEST_F(AnimatorTest, CatalogueAnimations)
{
    {
        Animator animator;
        animator.loadFromCatalogue(catalogueAnimation({ { 0, 0 }, { 50, 80 }, { 0, 0 } }));
        EXPECT_EQ(animator.getPhaseDurations(), (std::vector<Animator::PhaseDuration>(3, { 50, 80 })));
        EXPECT_EQ(animator.getMinDuration(), 0);
        animator.loadFromCatalogue(catalogueAnimation({ { 0, 0 }, { 0, 0 } }));
        EXPECT_EQ(animator.getPhaseDurations(), (std::vector<Animator::PhaseDuration>(2, { 1, 1 })));
    }
    {
        // Start phase 200 reads as a negative byte: a random start.
        auto message = catalogueAnimation(Durations(5, { 100, 100 }));
        message.set_default_start_phase(200);
        for (int i = 0; i < 20; ++i) {
            Animator animator;
            animator.loadFromCatalogue(message);
            EXPECT_LT(animator.getCurrentPhase(), 5);
            EXPECT_EQ(animator.pickStartPhase() < 5, true);
        }
    }
    {
        // The loop follows loop_count; loop_type is only kept.
        auto pingPong = catalogueAnimation(Durations(2, { 100, 100 }));
        pingPong.set_loop_type(proto::ANIMATION_LOOP_TYPE_PINGPONG);
        Animator animator;
        animator.loadFromCatalogue(pingPong);
        EXPECT_EQ(animator.getLoop(), 0);
        EXPECT_EQ(animator.getLoopType(), -1);
        pingPong.set_loop_count(3);
        animator.loadFromCatalogue(pingPong);
        EXPECT_EQ(animator.getLoop(), 3);
        Animator none;
        none.loadFromCatalogue(catalogueAnimation(Durations(2, { 100, 100 })));
        EXPECT_EQ(none.getLoopType(), 0);
    }
}

TEST_F(AnimatorTest, RandomDurationsStayWithinTheirBounds)
{
    Animator animator;
    animator.loadFromCatalogue(catalogueAnimation({ { 100, 300 } }));
    for (int i = 0; i < 50; ++i) {
        const uint16_t duration = animator.pickPhaseDuration(0);
        EXPECT_GE(duration, 100);
        EXPECT_LE(duration, 300);
    }
    EXPECT_EQ(animator.pickPhaseDuration(1), 0);
}

TEST_F(AnimatorTest, PhaseForTimer)
{
    Animator animator = datAnimator(0, 0, 0, Durations(3, { 50, 100 }));
    Timer timer;
    struct Step
    {
        int advance;
        float factor;
        int phase;
    };
    const Step steps[] = {
        { 99, 1, 0 }, { 1, 1, 1 }, { 99, 1, 1 }, { 100, 1, 2 },
        { 1, 1, 2 },  // 300 ms: past the end, the timer restarts
        { 49, 2, 0 }, { 1, 2, 1 },
        { 0, 0, 0 },  // no speed: no division, phase 0
        { 0, -1, 0 },
    };
    for (const auto& [advance, factor, phase] : steps) {
        m_clock.advance(advance);
        EXPECT_EQ(animator.phaseForTimer(timer, factor), phase) << "at " << timer.ticksElapsed() << " factor " << factor;
    }
}

TEST_F(AnimatorTest, TotalDuration)
{
    const Durations rising{ { 100, 100 }, { 200, 200 }, { 300, 300 } };
    EXPECT_EQ(datAnimator(0, 2, 0, rising).totalDuration(), 1200);
    EXPECT_EQ(datAnimator(0, 0, 0, rising).totalDuration(), 600);
    EXPECT_EQ(datAnimator(0, -1, 0, rising).totalDuration(), 600);
    // 30 phases of 2500 ms saturate instead of wrapping to 9464.
    EXPECT_EQ(datAnimator(0, 0, 0, Durations(30, { 2500, 2500 })).totalDuration(), 65535);
    EXPECT_EQ(datAnimator(0, 100, 0, Durations(2, { 400, 400 })).totalDuration(), 65535);
}

TEST_F(AnimatorTest, JumpAndRestart)
{
    Animator animator = datAnimator(0, 1, 0, Durations(3, { 100, 100 }));
    animator.restart();
    m_clock.advance(100);
    m_clock.advance(100);
    EXPECT_EQ(animator.phaseToDraw(), 1);
    m_clock.advance(100);
    EXPECT_EQ(animator.phaseToDraw(), 2);
    m_clock.advance(100);
    animator.phaseToDraw();
    ASSERT_TRUE(animator.isComplete());

    animator.jumpToPhase(1);
    EXPECT_FALSE(animator.isComplete());
    EXPECT_EQ(animator.getCurrentPhase(), 1);
    EXPECT_EQ(animator.getCurrentDuration(), 100);
    animator.jumpToPhase(255);
    EXPECT_EQ(animator.getCurrentPhase(), 0);
    animator.jumpToPhase(9); // beyond the phases: the start phase
    EXPECT_EQ(animator.getCurrentPhase(), 0);
    animator.jumpToPhase(254);
    EXPECT_LT(animator.getCurrentPhase(), 3);

    animator.restart();
    EXPECT_EQ(animator.getCurrentPhase(), 0);
    EXPECT_EQ(animator.getCurrentLoop(), 0);
}

TEST_F(AnimatorTest, ZeroPhasesOfADatFileKeepTheSynchronousPhase)
{
    Animator animator = datAnimator(1, 0, 1, Durations(3, { 0, 0 }));
    EXPECT_EQ(animator.getCurrentPhase(), 1);
    m_clock.advance(500);
    EXPECT_EQ(animator.phaseToDraw(), 1);
    animator.syncToClock();
    EXPECT_EQ(animator.getCurrentPhase(), 1);
}

TEST_F(AnimatorTest, DatBlockRoundTripAndShortBlock)
{
    const Durations durations{ { 0, 40 }, { 120, 200 }, { 80, 80 } };
    const Animator read = datAnimator(1, -1, 2, durations);
    EXPECT_FALSE(read.isAsync());
    EXPECT_EQ(read.getLoop(), -1);
    EXPECT_EQ(read.getStartPhase(), 2);
    EXPECT_EQ(read.getMinDuration(), 80);

    const auto out = memoryStream();
    read.saveToDat(*out);
    out->seek(0);
    Animator again;
    again.loadFromDat(3, *out);
    EXPECT_EQ(again.getPhaseDurations(), read.getPhaseDurations());
    EXPECT_EQ(again.isAsync(), read.isAsync());
    EXPECT_EQ(again.getLoop(), read.getLoop());
    EXPECT_EQ(again.getStartPhase(), read.getStartPhase());

    std::string cut = qentest::datAnimationBlock(0, 0, 0, durations);
    cut.resize(cut.size() - 3);
    Animator shortBlock;
    const auto stream = memoryStream(cut);
    try {
        shortBlock.loadFromDat(3, *stream);
        FAIL() << "a cut block was read";
    } catch (const stdext::exception& e) {
        EXPECT_NE(std::string(e.what()).find("read failed"), std::string::npos) << e.what();
    }
}

} // namespace
