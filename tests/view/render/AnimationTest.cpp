/*
 * Pins down playback as small functions on plain numbers, so no window or timer is needed. A rate
 * becomes a tick interval, a tick steps the current frame between start and end, and a pose blends
 * that frame towards the one the next tick will reach. The step and the pose must agree on
 * wrapping and stopping, or the drawn model would jump at a tick. The shader clock is separate and
 * reads its time from a function the test supplies.
 */
#include "view/uAnimation.h"
#include "view/uShaderClock.h"

#include "tests/view/render/ModelFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Playing needs at least two frames. The maximum is the last frame's index, so 40 frames give 39,
// while 0 frames give 0 and not an unsigned wrap below zero.
TEST(Animation, ResetSetsFrameZeroAndTheBarsMaximum) {
  struct TCase {
    uint32_t Frames;
    bool Playable;
    int32_t Maximum;
  };
  const TCase cases[] = {{0, false, 0}, {1, false, 0}, {2, true, 1}, {40, true, 39}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Frames);
    int32_t currentFrame = 7;
    const TAnimationReset reset = ResetAnimation(MakeModel(c.Frames, {}), currentFrame);
    EXPECT_EQ(currentFrame, 0);
    EXPECT_EQ(reset.Playable, c.Playable);
    EXPECT_EQ(reset.Maximum, c.Maximum);
  }
}

TEST(Animation, IntervalIsTheRoundedPeriod) {
  const std::pair<int32_t, int64_t> cases[] = {
      {20, 50}, {60, 17}, {7, 143}, {125, 8}, {3, 333}, {1, 1000}, {400, 2}, {1999, 1},
      {2000, 0}, {2001, 0}, {2147483647, 0}, {0, 0},
  };
  for (const auto& [rate, interval] : cases) EXPECT_EQ(FrameInterval(rate), interval) << rate;
  // Negative rates give intervals that never elapse.
  EXPECT_LT(FrameInterval(-20), 0);
  // The lowest 32-bit rate has a period so close to zero that it may round to 0, hence the bound
  // of 1 here.
  EXPECT_LT(FrameInterval(-2147483647 - 1), 1);
}

TEST(Animation, RateTextMustBeAnInteger) {
  EXPECT_EQ(RateTextInterval("20"), 50);
  EXPECT_EQ(RateTextInterval("+7"), 143);
  EXPECT_EQ(ReadRate("-3"), -3);
  for (const char* text : {"", "abc", "2x", "1.5", " 20", "+", "+-3", "99999999999"}) {
    SCOPED_TRACE(text);
    try {
      RateTextInterval(text);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), "'" + std::string(text) + "' is not a valid integer value");
    }
  }
}

// The end is tested before counting: a frame at or past it goes to the start when looping and
// otherwise stays. The result tells whether to draw, and it is true even when the frame did not
// change.
TEST(Animation, TimerTickSteps) {
  struct TCase {
    const char* Name;
    int32_t From, Start, End;
    bool Play, Loop;
    int32_t To;
    bool Draws;
  };
  const TCase cases[] = {
      {"counts up", 2, 0, 5, true, true, 3, true},
      {"wraps to the start", 5, 1, 5, true, true, 1, true},
      {"below the start counts up first", 0, 3, 5, true, true, 1, true},
      {"stops at the end without loop, still draws", 5, 0, 5, true, false, 5, true},
      {"beyond the end stays", 8, 0, 5, true, false, 8, true},
      {"end before start wraps every tick", 4, 4, 2, true, true, 4, true},
      {"play off does nothing", 2, 0, 5, false, true, 2, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    int32_t frame = c.From;
    EXPECT_EQ(TimerTick(frame, c.Start, c.End, c.Play, c.Loop), c.Draws);
    EXPECT_EQ(frame, c.To);
  }
}

// The fraction is the time since the tick over the interval, held at 1: 10 of 50 ms is 0.2, and 80
// of 50 is cut to 1. With interval 0 it is 0, which avoids a division by zero.
TEST(Animation, PlaybackBlendsTowardsTheFrameOfTheNextTick) {
  struct TCase {
    const char* Name;
    int32_t Frame, Start, End;
    bool Loop;
    double SinceTick;
    int64_t Interval;
    int32_t Next;
    float Fraction;
  };
  const TCase cases[] = {
      {"just after a tick", 2, 0, 5, true, 0, 50, 3, 0},
      {"halfway to the next tick", 2, 0, 5, true, 25, 50, 3, 0.5f},
      {"a late tick holds the next frame", 2, 0, 5, true, 80, 50, 3, 1},
      {"from the end frame towards the start when looping", 5, 1, 5, true, 10, 50, 1, 0.2f},
      {"the end frame stays without loop", 5, 1, 5, false, 10, 50, 5, 0},
      {"no ticks without a positive interval", 2, 0, 5, true, 10, 0, 3, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TFramePose pose = PlaybackPose(c.Frame, c.Start, c.End, c.Loop, c.SinceTick, c.Interval);
    EXPECT_EQ(pose.Frame, c.Frame);
    EXPECT_EQ(pose.NextFrame, c.Next);
    EXPECT_FLOAT_EQ(pose.Fraction, c.Fraction);
  }
}

TEST(ShaderClock, RunsOnlyWhileRunningAndGoesOnFromWhereItStood) {
  // The clock's function reads this variable by reference, so it is declared first and outlives
  // the clock.
  std::chrono::steady_clock::time_point now{};
  TShaderClock clock([&now] { return now; });
  const auto advance = [&now](double seconds) {
    now += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  };
  EXPECT_EQ(clock.Seconds(), 0);
  advance(5); // not running: the page is not shown
  EXPECT_EQ(clock.Seconds(), 0);
  clock.SetRunning(true);
  advance(1.5);
  EXPECT_DOUBLE_EQ(clock.Seconds(), 1.5);
  clock.SetRunning(false); // "Animate Shaders" unchecked: frozen
  advance(10);
  EXPECT_DOUBLE_EQ(clock.Seconds(), 1.5);
  clock.SetRunning(true);
  clock.SetRunning(true); // a second start changes nothing
  advance(0.25);
  EXPECT_DOUBLE_EQ(clock.Seconds(), 1.75);
}

TEST(Animation, CurrentFrameBarActsOnlyWithPlayOff) {
  int32_t frame = 1;
  EXPECT_FALSE(CurrentFrameChange(frame, 4, true));
  EXPECT_EQ(frame, 1);
  EXPECT_TRUE(CurrentFrameChange(frame, 4, false));
  EXPECT_EQ(frame, 4);
}

} // namespace
