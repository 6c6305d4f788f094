// The "Animation" group in the real window: the reset after a load or a
// clear, the frame bars and their labels, the timer's tick (given by calling
// its handler), the rate box, and the tab rule that starts and stops the timer.
#include "tests/app/ViewTestSupport.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QStatusBar>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

struct TControls {
  bool Enabled;   // the group and the timer
  bool Play;
  int Maximum;    // of all three bars
  int Start, End, Current;
};

void ExpectControls(TForm1& window, const TControls& expected) {
  auto* current = Child<TTrackBar>(&window, "tbCurrentFrame");
  auto* start = Child<QSlider>(&window, "tbStartFrame");
  auto* end = Child<QSlider>(&window, "tbEndFrame");
  EXPECT_EQ(Child<QGroupBox>(&window, "gbAnimationControls")->isEnabled(), expected.Enabled);
  EXPECT_EQ(window.AnimationTimer().Enabled(), expected.Enabled);
  EXPECT_EQ(Child<QCheckBox>(&window, "cbPlay")->isChecked(), expected.Play);
  for (const QSlider* bar : {start, end, static_cast<QSlider*>(current)}) EXPECT_EQ(bar->maximum(), expected.Maximum);
  EXPECT_EQ(start->value(), expected.Start);
  EXPECT_EQ(end->value(), expected.End);
  EXPECT_EQ(current->value(), expected.Current);
  EXPECT_EQ(Child<QLabel>(&window, "lStartFrame")->text(), QString::number(expected.Start));
  EXPECT_EQ(Child<QLabel>(&window, "lEndFrame")->text(), QString::number(expected.End));
  EXPECT_EQ(Child<QLabel>(&window, "lCurrentFrame")->text(), QString::number(expected.Current));
  // The current-frame bar shows the start-end range.
  EXPECT_EQ(current->SelStart(), expected.Start);
  EXPECT_EQ(current->SelEnd(), expected.End);
}

// A window on the View page with a model of frames frames; the rate box at 0
// so that only the ticks the test gives happen.
std::unique_ptr<TForm1> PlayerOf(const TProgramFolder& program, int frames) {
  auto window = OpenWindow(program);
  LoadModel(*window, program, SquareModel(20, frames));
  ShowPage(*window, "tabView");
  Child<QLineEdit>(window.get(), "eFPS")->setText("0");
  return window;
}

} // namespace

TEST(Animation, ResetAfterLoadAndClearFitsTheBarsToTheFrames) {
  TProgramFolder program;
  const auto window = PlayerOf(program, 5);
  ExpectControls(*window, {.Enabled = true, .Play = true, .Maximum = 4, .Start = 0, .End = 4, .Current = 0});

  // A frame chosen by hand; a model of one frame then moves every bar back,
  // and each moved bar tells its label and the range, as a user's move would.
  Child<QCheckBox>(window.get(), "cbPlay")->setChecked(false);
  Child<QSlider>(window.get(), "tbCurrentFrame")->setValue(3);
  Child<QSlider>(window.get(), "tbStartFrame")->setValue(2);
  LoadModel(*window, program, SquareModel(20, 1));
  ExpectControls(*window, {.Enabled = false, .Play = false, .Maximum = 0, .Start = 0, .End = 0, .Current = 0});

  LoadModel(*window, program, SquareModel(20, 3));
  ExpectControls(*window, {.Enabled = true, .Play = true, .Maximum = 2, .Start = 0, .End = 2, .Current = 0});
  Child<QAction>(window.get(), "actionModelClear")->trigger();
  ExpectControls(*window, {.Enabled = false, .Play = false, .Maximum = 0, .Start = 0, .End = 0, .Current = 0});
}

TEST(Animation, TicksPlayFromStartToEndAndTheBarsFollow) {
  TProgramFolder program;
  const auto window = PlayerOf(program, 5);
  TGLPanel* panel = Panel(*window);
  auto* current = Child<QSlider>(window.get(), "tbCurrentFrame");
  auto* loop = Child<QCheckBox>(window.get(), "cbLoop");
  auto* play = Child<QCheckBox>(window.get(), "cbPlay");
  const auto frame = [&] { return Child<QLabel>(window.get(), "lCurrentFrame")->text().toInt(); };

  // Moving the start and end bars neither moves the current frame nor draws.
  const qint64 drawn = ShownFrame(panel).cacheKey();
  Child<QSlider>(window.get(), "tbStartFrame")->setValue(1);
  Child<QSlider>(window.get(), "tbEndFrame")->setValue(3);
  ExpectControls(*window, {.Enabled = true, .Play = true, .Maximum = 4, .Start = 1, .End = 3, .Current = 0});
  EXPECT_EQ(ShownFrame(panel).cacheKey(), drawn);

  // From below the start up to the end, then round from the start; then,
  // without Loop, on the end frame. Every tick draws.
  struct TTick {
    bool Loop;
    int Frame;
  };
  const TTick ticks[] = {{true, 1}, {true, 2}, {true, 3}, {true, 1}, {true, 2}, {false, 3}, {false, 3}};
  for (const TTick& tick : ticks) {
    loop->setChecked(tick.Loop);
    const qint64 before = ShownFrame(panel).cacheKey();
    window->TimerFPSTimer();
    EXPECT_EQ(frame(), tick.Frame);
    EXPECT_EQ(current->value(), tick.Frame);
    EXPECT_NE(ShownFrame(panel).cacheKey(), before);
  }

  // While playing, the bar only shows the frame: a move is overwritten by the
  // next tick.
  current->setValue(2);
  EXPECT_EQ(frame(), 3);
  loop->setChecked(true);
  window->TimerFPSTimer();
  EXPECT_EQ(current->value(), 1);

  // Without Play a tick does nothing, and the bar chooses the frame drawn.
  play->setChecked(false);
  qint64 before = ShownFrame(panel).cacheKey();
  window->TimerFPSTimer();
  EXPECT_EQ(frame(), 1);
  EXPECT_EQ(ShownFrame(panel).cacheKey(), before);
  current->setValue(4);
  EXPECT_EQ(frame(), 4);
  EXPECT_NE(ShownFrame(panel).cacheKey(), before);
}

TEST(Animation, RateBoxSetsTheTimerInterval) {
  TProgramFolder program;
  const auto window = OpenWindow(program);
  auto* rate = Child<QLineEdit>(window.get(), "eFPS");
  const TFrameTimer& timer = window->AnimationTimer();
  EXPECT_EQ(timer.Interval(), 50); // from the first "20"

  rate->selectAll();
  QTest::keyClicks(rate, "60");
  EXPECT_EQ(timer.Interval(), 17);
  QTest::keyClick(rate, Qt::Key_Up); // steps the up-down from the typed rate
  EXPECT_EQ(rate->text(), "61");
  EXPECT_EQ(timer.Interval(), 16);
  Child<QSpinBox>(window.get(), "udFPS")->stepBy(-2);
  EXPECT_EQ(rate->text(), "59");
  EXPECT_EQ(timer.Interval(), 17);

  QString message;
  TModalAnswer<QMessageBox> box([&message](QMessageBox* shown) {
    message = shown->text();
    shown->accept();
  });
  rate->setText("abc");
  EXPECT_TRUE(box.Answered());
  EXPECT_EQ(message, "'abc' is not a valid integer value");
  EXPECT_EQ(timer.Interval(), 17);

  // A rate of 0 stops the ticks of a timer that stays enabled.
  rate->setText("0");
  EXPECT_TRUE(timer.Enabled());
  EXPECT_FALSE(timer.IsTicking());
}

TEST(Animation, TimerRunsOnlyOnTheViewPageWithPlayTicked) {
  TProgramFolder program;
  const auto window = OpenWindow(program);
  const TFrameTimer& timer = window->AnimationTimer();
  auto* play = Child<QCheckBox>(window.get(), "cbPlay");
  TGLPanel* panel = Panel(*window);
  EXPECT_TRUE(timer.IsTicking()); // enabled from the start
  ShowPage(*window, "tabTags");
  EXPECT_FALSE(timer.IsTicking());
  const qint64 before = ShownFrame(panel).cacheKey();
  ShowPage(*window, "tabView");
  EXPECT_TRUE(timer.IsTicking());
  EXPECT_NE(ShownFrame(panel).cacheKey(), before); // entering the View page draws
  EXPECT_EQ(window->focusWidget(), window->statusBar());
  ShowPage(*window, "tabGeneral");
  play->setChecked(false);
  ShowPage(*window, "tabView");
  EXPECT_FALSE(timer.IsTicking());
  play->setChecked(true); // ticking Play alone starts nothing
  EXPECT_FALSE(timer.IsTicking());
}
