#include "view/uAnimation.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(FrameTimer, TicksOnlyWhileEnabledWithAPositiveInterval) {
  int ticks = 0;
  TFrameTimer timer([&ticks] { ++ticks; });
  EXPECT_TRUE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 1000); // the toolkit's default until a rate is set
  EXPECT_TRUE(timer.IsTicking());

  struct TStep {
    bool Enabled;
    int64_t Interval;
    bool Ticking;
  };
  const TStep steps[] = {
      {true, 0, false},   // a rate of 0 or of 2000 and more
      {true, 50, true},   // ticks resume with a new rate: the timer stayed enabled
      {false, 50, false}, // another page
      {false, 0, false},
      {true, -50, false}, // a negative rate never elapses
      {true, 8, true},
  };
  for (const TStep& step : steps) {
    timer.SetEnabled(step.Enabled);
    timer.SetInterval(step.Interval);
    EXPECT_EQ(timer.IsTicking(), step.Ticking) << step.Enabled << " " << step.Interval;
    EXPECT_EQ(timer.Enabled(), step.Enabled);
  }

  // Ticks arrive through the event loop.
  timer.SetInterval(1);
  QEventLoop loop;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
  guard.start(5000);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (ticks >= 3) loop.quit();
  });
  poll.start(1);
  loop.exec();
  EXPECT_GE(ticks, 3);
}

} // namespace
