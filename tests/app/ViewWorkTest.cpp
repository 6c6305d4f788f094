// Working in the 3D view of the real window: the first load shows the View
// page, an empty view says how to fill it, the keys play and step the
// animation while the view has the focus, the camera presets of View >
// "Camera" show each side fitted, and the status bar counts the shown mesh.
#include "tests/app/ViewTestSupport.h"
#include "tests/support/ViewExpect.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStatusBar>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// A quad through the origin in the plane the two axes span (0 = X, 1 = Y,
// 2 = Z), size1 along the first and size2 along the second, seen from both
// sides (two triangles each way); in frame f it stands start + f * step
// units along X.
TMd3Builder Quad(int axis1, int axis2, float size1, float size2, int frames = 1, float step = 0, float start = 0) {
  TMd3Builder model;
  model.AddFrames(frames);
  TMd3SurfaceSpec& surface = model.AddSurface("quad");
  for (int frame = 0; frame < frames; ++frame)
    for (const auto& [a, b] : {std::pair{-1, -1}, std::pair{1, -1}, std::pair{1, 1}, std::pair{-1, 1}}) {
      float p[3] = {start + frame * step, 0, 0};
      p[axis1] += a * size1 / 2;
      p[axis2] += b * size2 / 2;
      if (frame == 0) surface.AddVertex({p[0], p[1], p[2]}, 0, 0);
      else surface.Vertices.push_back({static_cast<int16_t>(p[0] * 64), static_cast<int16_t>(p[1] * 64),
                                       static_cast<int16_t>(p[2] * 64), 0});
    }
  surface.AddTriangle(0, 1, 2).AddTriangle(0, 2, 3).AddTriangle(0, 2, 1).AddTriangle(0, 3, 2);
  return model;
}

// The size of the smallest rectangle that holds every white pixel of frame.
QSize WhiteSpan(const QImage& frame) {
  QRect white;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x)
      if (qGray(frame.pixel(x, y)) > 200) white |= QRect(x, y, 1, 1);
  return white.size();
}

// How far the white pixels reach from the middle: the largest share of half
// the width or half the height. A fitted model reaches 0.8 on one of them.
double WhiteReach(const QImage& frame) {
  const double cx = frame.width() / 2.0, cy = frame.height() / 2.0;
  double reach = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x)
      if (qGray(frame.pixel(x, y)) > 200)
        reach = std::max({reach, std::abs(x + 0.5 - cx) / cx, std::abs(y + 0.5 - cy) / cy});
  return reach;
}

// The shown window with the model loaded (the first load: the View page),
// lighting off.
std::unique_ptr<TForm1> Loaded(const TProgramFolder& program, const TMd3Builder& model,
                               const std::string& settings = "") {
  auto window = OpenWindow(program, settings);
  LoadModel(*window, program, model);
  Child<QCheckBox>(window.get(), "cbLightingEnabled")->setChecked(false);
  return window;
}

QWidget* CurrentPage(TForm1& window) { return Child<QTabWidget>(&window, "pcTabs")->currentWidget(); }

} // namespace

TEST(ViewWork, FirstLoadShowsTheViewPageLaterLoadsKeepTheChosenPageAndAnEmptyViewHasAHint) {
  TProgramFolder program;
  const auto window = OpenWindow(program);
  TGLPanel* panel = Panel(*window);
  ASSERT_EQ(CurrentPage(*window)->objectName(), "tabGeneral");
  ShowPage(*window, "tabView");
  DrawRequestedFrame();
  // Written over the empty (black) view: how to load a model.
  EXPECT_TRUE(panel->Hint().contains("Ctrl+G")) << panel->Hint().toStdString();
  EXPECT_TRUE(panel->Hint().contains("Ctrl+O"));
  EXPECT_TRUE(panel->Hint().contains("drop"));
  const auto lit = [](const QImage& picture) {
    int count = 0;
    for (int y = 0; y < picture.height(); y += 2)
      for (int x = 0; x < picture.width(); x += 2) count += qGray(picture.pixel(x, y)) > 128;
    return count;
  };
  EXPECT_GT(lit(panel->grab().toImage()), 20);
  ShowPage(*window, "tabTags");

  LoadModel(*window, program, SquareModel(20));
  EXPECT_EQ(CurrentPage(*window)->objectName(), "tabView");
  DrawRequestedFrame();
  EXPECT_EQ(panel->Hint(), "");

  ShowPage(*window, "tabSurfaces");
  LoadModel(*window, program, SquareModel(10));
  EXPECT_EQ(CurrentPage(*window)->objectName(), "tabSurfaces");

  // Cleared, the view is empty again and says so.
  Child<QAction>(window.get(), "actionModelClear")->trigger();
  DrawRequestedFrame();
  EXPECT_FALSE(panel->Hint().isEmpty());
}

TEST(ViewWork, KeysPlayPauseStepAndJumpWhileTheViewHasTheFocus) {
  // Four frames, a 10 by 10 square at x = -30, then 20 units further right
  // in each; seen down the Z axis.
  TProgramFolder program;
  const auto window = Loaded(program, Quad(0, 1, 10, 10, 4, 20, -30), "[View]\nUpright=0\n");
  TGLPanel* panel = Panel(*window);
  auto* play = Child<QCheckBox>(window.get(), "cbPlay");
  auto* bar = Child<QSlider>(window.get(), "tbCurrentFrame");
  auto* rate = Child<QLineEdit>(window.get(), "eFPS");
  ASSERT_TRUE(play->isChecked());
  ASSERT_TRUE(window->AnimationTimer().IsTicking());
  rate->setText("1"); // no tick comes between the keys

  QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  ASSERT_EQ(window->focusWidget(), panel);
  QTest::keyClick(panel, Qt::Key_Space);
  EXPECT_FALSE(play->isChecked());
  EXPECT_FALSE(window->AnimationTimer().IsTicking());
  QTest::keyClick(panel, Qt::Key_Space);
  EXPECT_TRUE(play->isChecked());
  EXPECT_TRUE(window->AnimationTimer().IsTicking());

  // The frame each key leaves, shown by the bar, its label and the view
  // (the square of that frame is white, the first one's place black unless
  // it is that frame).
  const struct {
    Qt::Key Key;
    int Frame;
  } steps[] = {{Qt::Key_Home, 0}, {Qt::Key_Right, 1}, {Qt::Key_End, 3}, {Qt::Key_Right, 3},
               {Qt::Key_Left, 2}, {Qt::Key_Home, 0},  {Qt::Key_Left, 0}};
  const int distance = window->View().ZoomDistance;
  for (const auto& step : steps) {
    SCOPED_TRACE(QTest::toString(QKeySequence(step.Key)));
    QTest::keyClick(panel, step.Key);
    EXPECT_EQ(bar->value(), step.Frame);
    EXPECT_EQ(Child<QLabel>(window.get(), "lCurrentFrame")->text().toInt(), step.Frame);
    const QImage frame = ShownFrame(panel);
    const double perUnit = static_cast<double>(frame.height()) / distance;
    const float pivot = window->View().Pivot.x;
    const auto at = [&](float x) {
      return QPoint(static_cast<int>(frame.width() / 2.0 + (x + pivot) * perUnit), frame.height() / 2 + 2);
    };
    // The view is fitted around frame 0's square and the origin: the squares
    // of frames 0 and 1 are seen.
    if (step.Frame < 2) {
      EXPECT_TRUE(PixelIs(frame, at(-30.0f + step.Frame * 20), kWhite));
    }
    EXPECT_EQ(PixelIs(frame, at(-30), kWhite), step.Frame == 0);
  }
  // Left and Right stopped playback.
  EXPECT_FALSE(play->isChecked());

  // + and - step the rate.
  rate->setText("20");
  QTest::keyClick(panel, Qt::Key_Plus);
  EXPECT_EQ(rate->text(), "21");
  QTest::keyClick(panel, Qt::Key_Minus);
  QTest::keyClick(panel, Qt::Key_Minus);
  EXPECT_EQ(rate->text(), "19");
  EXPECT_EQ(window->AnimationTimer().Interval(), 53);
}

TEST(ViewWork, CameraPresetsShowEachSideFittedAndADoubleClickGoesBackToTheDefault) {
  // A flat board standing in the model's X-Z plane, 80 long (X) and 20 high
  // (Z): edge-on from the front and the back, long across from the sides,
  // a thin line from the top.
  TProgramFolder program;
  const auto window = Loaded(program, Quad(0, 2, 80, 20));
  TGLPanel* panel = Panel(*window);
  const QImage fitted = ShownFrame(panel);
  window->activateWindow();
  ASSERT_TRUE(WaitUntil([&window] { return window->isActiveWindow(); }));
  QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));

  const struct {
    Qt::Key Key;
    const char* Action;
    bool Seen;         // a white area about 80 % of the width or height
    double LongAcross; // its width over its height
  } presets[] = {
      {Qt::Key_1, "actionViewCameraFront", false, 0},
      {Qt::Key_2, "actionViewCameraBack", false, 0},
      {Qt::Key_3, "actionViewCameraLeft", true, 4},
      {Qt::Key_4, "actionViewCameraRight", true, 4},
      {Qt::Key_5, "actionViewCameraTop", false, 0},
  };
  for (const auto& preset : presets) {
    SCOPED_TRACE(preset.Action);
    EXPECT_EQ(Child<QAction>(window.get(), preset.Action)->shortcut(), QKeySequence(preset.Key));
    QTest::keyClick(panel, preset.Key);
    const QImage frame = ShownFrame(panel);
    const QSize span = WhiteSpan(frame);
    if (!preset.Seen) {
      EXPECT_LT(std::min(span.width(), span.height()), 4);
      continue;
    }
    EXPECT_NEAR(WhiteReach(frame), 0.8, 0.03);
    EXPECT_NEAR(static_cast<double>(span.width()) / span.height(), preset.LongAcross, 0.3);
  }

  // The three-quarter view: front and left side both seen, the board turned
  // so that it shows, fitted (its nearer end reaches further out).
  QTest::keyClick(panel, Qt::Key_0);
  const QImage quarter = ShownFrame(panel);
  const QSize span = WhiteSpan(quarter);
  EXPECT_GT(span.width(), quarter.width() / 3);
  EXPECT_GT(span.height(), 4);
  EXPECT_NEAR(WhiteReach(quarter), 0.8, 0.03);
  ExpectVecNear(window->View().ModelRotation, {20, -45, 0});

  DoubleClick(panel);
  EXPECT_EQ(ShownFrame(panel), fitted);
}

TEST(ViewWork, ALoadShowsLongAndFlatModelsInThreeQuarterFillingTheView) {
  // Each seen edge-on from the front: a long weapon standing in the X-Z
  // plane along the game's forward axis, a pad lying flat, a tall narrow
  // statue standing in the Y-Z plane.
  const struct {
    const char* Name;
    TMd3Builder Model;
  } cases[] = {
      {"long", Quad(0, 2, 120, 8)},
      {"flat", Quad(0, 1, 60, 60)},
      {"tall", Quad(1, 2, 10, 100)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TProgramFolder program;
    const auto window = Loaded(program, c.Model);
    TGLPanel* panel = Panel(*window);
    const QImage shown = ShownFrame(panel);
    const QSize span = WhiteSpan(shown);
    EXPECT_NEAR(WhiteReach(shown), 0.8, 0.04);
    EXPECT_GT(std::min(span.width(), span.height()), 10); // not edge-on
    ExpectVecNear(window->View().ModelRotation, {20, -45, 0});
    // The Three-Quarter preset is the same view.
    Child<QAction>(window.get(), "actionViewCameraThreeQuarter")->trigger();
    EXPECT_EQ(ShownFrame(panel), shown);
  }
}

TEST(ViewWork, TopPresetShowsAFlatPadFromAbove) {
  TProgramFolder program;
  const auto window = Loaded(program, Quad(0, 1, 40, 40));
  TGLPanel* panel = Panel(*window);
  Child<QAction>(window.get(), "actionViewCameraTop")->trigger();
  const QSize span = WhiteSpan(ShownFrame(panel));
  EXPECT_NEAR(static_cast<double>(span.width()) / span.height(), 1.0, 0.05);
  EXPECT_NEAR(WhiteReach(ShownFrame(panel)), 0.8, 0.03);
}

TEST(ViewWork, StatusBarCountsTheShownMeshWhileTheViewPageIsShown) {
  TProgramFolder program;
  const auto window = Loaded(program, Quad(0, 1, 40, 40));
  DrawRequestedFrame();
  auto* counts = Child<QLabel>(window.get(), "lViewCounts");
  EXPECT_EQ(counts->text(), "4 triangles, 4 vertices");
  EXPECT_TRUE(counts->isVisible());
  ShowPage(*window, "tabGeneral");
  EXPECT_FALSE(counts->isVisible());
  ShowPage(*window, "tabView");
  EXPECT_TRUE(counts->isVisible());
  LoadModel(*window, program, SquareModel(20));
  DrawRequestedFrame();
  EXPECT_EQ(counts->text(), "2 triangles, 4 vertices");
}
