// The 3D view in the real window: the model shown on the View page, the sky
// box behind it, the mouse (drags, wheel, double click) and the pivot choice,
// each through the events the panel and the window receive.
#include "gfx/uSkyBox.h"
#include "tests/app/ViewTestSupport.h"
#include "tests/support/Pk3Builder.h"
#include "tests/support/TgaWriter.h"
#include "tests/support/ViewExpect.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

bool IsZero(const TVec3& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

// Models seen down their Z axis, as with View > "Models Upright" unchecked.
const char* const kDownTheZAxis = "[View]\nUpright=0\n";

// The pixel that shows the model point (x, y, 0) while the camera stands at
// distance on the Z axis looking at the origin: the view shows distance / 2
// units above and below the centre (a vertical field of view of 53.13
// degrees), and as many per pixel across.
QPoint ModelPoint(const QImage& frame, int distance, float x, float y) {
  const double perUnit = static_cast<double>(frame.height()) / distance;
  return QPoint(static_cast<int>(frame.width() / 2.0 + x * perUnit),
                static_cast<int>(frame.height() / 2.0 - y * perUnit));
}

// The shown window with the model loaded, on the View page, lighting off.
std::unique_ptr<TForm1> ViewOf(const TProgramFolder& program, const TMd3Builder& model) {
  auto window = OpenWindow(program, kDownTheZAxis);
  LoadModel(*window, program, model);
  Child<QCheckBox>(window.get(), "cbLightingEnabled")->setChecked(false);
  ShowPage(*window, "tabView");
  return window;
}

void CopyShippedSky(const TProgramFolder& program) {
  namespace fs = std::filesystem;
  fs::create_directories(program.Dir() + "textures/BG");
  for (const char* face : {"Left", "Right", "Bottom", "Top", "Front", "Back"}) {
    const std::string name = std::string("sky") + face + ".tga";
    fs::copy_file(std::string(PELORIM_SOURCE_DIR) + "/textures/BG/" + name, program.Dir() + "textures/BG/" + name);
  }
}

} // namespace

TEST(View, LoadedModelIsWhiteOnBlackWithoutTheSkyAndDrawnAtOnceOnTheViewPage) {
  TProgramFolder program; // no sky images
  const auto window = OpenWindow(program, kDownTheZAxis);
  EXPECT_FALSE(window->OGL().FSkyBox->IsShown());
  TGLPanel* panel = Panel(*window);
  ShowPage(*window, "tabView");
  ASSERT_EQ(ShownFrame(panel).size(), panel->size());
  const qint64 empty = ShownFrame(panel).cacheKey();

  // A load on the View page draws at once, lit: the square is grey, not black.
  LoadModel(*window, program, SquareModel(20));
  ASSERT_NE(ShownFrame(panel).cacheKey(), empty);
  EXPECT_EQ(window->View().ZoomDistance, 64); // fitted to the 40 units of the square
  const QPoint inside = ModelPoint(ShownFrame(panel), 64, 10, 10);
  EXPECT_GT(qGray(ShownFrame(panel).pixel(inside)), 60);

  // Without lighting it is white; the background stays black.
  Child<QCheckBox>(window.get(), "cbLightingEnabled")->setChecked(false);
  MovePointer(panel, 5, 5);
  const QImage frame = ShownFrame(panel);
  EXPECT_EQ(frame.size(), panel->size());
  for (const QPoint at : {ModelPoint(frame, 64, 10, 10), ModelPoint(frame, 64, -18, -18), ModelPoint(frame, 64, 18, 18)})
    EXPECT_TRUE(PixelIs(frame, at, kWhite));
  for (const QPoint at : {ModelPoint(frame, 64, 22, 0), ModelPoint(frame, 64, 0, -22), QPoint(2, 2)})
    EXPECT_TRUE(PixelIs(frame, at, kBlack));

  // Closing writes the settings, then gives up the context.
  window->close();
  EXPECT_FALSE(window->OGL().IsReady());
  EXPECT_TRUE(std::filesystem::exists(program.SettingsFile()));
}

TEST(View, ShippedSkyIsBehindTheModel) {
  TProgramFolder program;
  CopyShippedSky(program);
  const auto window = ViewOf(program, SquareModel(20));
  ASSERT_TRUE(window->OGL().FSkyBox->IsShown());
  const QImage frame = ShownFrame(Panel(*window));
  EXPECT_TRUE(PixelIs(frame, ModelPoint(frame, 64, 10, 10), kWhite));
  for (const QPoint at : {QPoint(2, 2), QPoint(frame.width() - 3, frame.height() - 3), ModelPoint(frame, 64, 25, 0)})
    EXPECT_GT(qGray(frame.pixel(at)), 20) << at.x() << ", " << at.y();
}

TEST(View, DragsTurnPanAndOrbitByButtonsAndKeys) {
  TProgramFolder program;
  const auto window = ViewOf(program, SquareModel(20));
  TGLPanel* panel = Panel(*window);
  const TVec3 home = window->OGL().FCamera->Position;
  ASSERT_EQ(home.z, 64.0f);
  MovePointer(panel, 5, 5);
  const QImage fitted = ShownFrame(panel);

  // From (200, 100) to (210, 120): 2 degrees or units across, 20 down.
  struct TCase {
    const char* Name;
    Qt::MouseButtons Buttons;
    Qt::KeyboardModifiers Keys;
    TVec3 Rotation;
    TVec3 Pan;
    bool Orbits;
  };
  const TCase cases[] = {
      {"left turns", Qt::LeftButton, Qt::NoModifier, {20, 2, 0}, {}, false},
      {"shift pans", Qt::LeftButton, Qt::ShiftModifier, {}, {2, -20, 0}, false},
      {"shift wins over ctrl", Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, {}, {2, -20, 0}, false},
      {"ctrl orbits", Qt::LeftButton, Qt::ControlModifier, {}, {}, true},
      {"right turns about Y and Z", Qt::RightButton, Qt::NoModifier, {0, 2, -20}, {}, false},
      {"right ignores the keys", Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier, {0, 2, -20}, {}, false},
      {"middle does nothing", Qt::MiddleButton, Qt::NoModifier, {}, {}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    DoubleClick(panel); // back to the fitted view
    EXPECT_EQ(ShownFrame(panel), fitted);
    MovePointer(panel, 200, 100);
    const qint64 before = ShownFrame(panel).cacheKey();
    MovePointer(panel, 210, 120, c.Buttons, c.Keys);
    const TViewState& view = window->View();
    ExpectVecNear(view.ModelRotation, c.Rotation);
    ExpectVecNear(view.ModelPan, c.Pan);
    EXPECT_EQ(!IsZero(VectorSub(window->OGL().FCamera->Position, home)), c.Orbits);
    EXPECT_EQ(view.LastMouseX, 210);
    EXPECT_EQ(view.LastMouseY, 120);
    EXPECT_NE(ShownFrame(panel).cacheKey(), before); // every movement draws
    const bool changed = c.Orbits || !IsZero(c.Rotation) || !IsZero(c.Pan);
    EXPECT_EQ(ShownFrame(panel) != fitted, changed);
  }

  // Over another page the pointer is not followed, and nothing is drawn.
  ShowPage(*window, "tabGeneral");
  const qint64 hidden = ShownFrame(panel).cacheKey();
  MovePointer(panel, 300, 300, Qt::LeftButton);
  EXPECT_EQ(window->View().LastMouseX, 210);
  EXPECT_EQ(window->View().LastMouseY, 120);
  EXPECT_EQ(ShownFrame(panel).cacheKey(), hidden);
}

TEST(View, WheelZoomsInStepsOfFiveOnlyOnTheViewPage) {
  TProgramFolder program;
  const auto window = ViewOf(program, SquareModel(2)); // fitted at 6, below the nearest zoom
  ASSERT_EQ(window->View().ZoomDistance, 6);
  struct TStep {
    int Angle;
    int32_t Distance;
  };
  const TStep steps[] = {
      {120, 6},           // away from the user: in, but not below 10
      {-120, 11},         // towards the user: out
      {60, 11}, {60, 6},  // two half notches make one
      {-240, 16},         // two notches at once
  };
  for (const TStep& step : steps) {
    TurnWheel(window.get(), step.Angle);
    EXPECT_EQ(window->View().ZoomDistance, step.Distance) << step.Angle;
    EXPECT_EQ(window->OGL().FCamera->Position.z, static_cast<float>(step.Distance));
  }
  ShowPage(*window, "tabGeneral");
  TurnWheel(window.get(), -120);
  EXPECT_EQ(window->View().ZoomDistance, 16);
}

TEST(View, PivotListTurnsTheModelAboutTheCentreTheOriginOrATag) {
  // A square from x = 0 to 40 (its origin on its left edge), a tag at x = 10.
  TProgramFolder program;
  TMd3Builder model;
  model.AddFrames(1).AddTag("tag_a", {{10, 0, 0}});
  model.AddSurface("square")
      .AddVertex({0, 20, 0}, 0, 0)
      .AddVertex({40, 20, 0}, 1, 0)
      .AddVertex({40, -20, 0}, 1, 1)
      .AddVertex({0, -20, 0}, 0, 1)
      .AddTriangle(0, 1, 2)
      .AddTriangle(0, 2, 3);
  const auto window = ViewOf(program, model);
  TGLPanel* panel = Panel(*window);
  auto* pivots = Child<QComboBox>(window.get(), "cbTagPivots");
  ASSERT_EQ(pivots->count(), 3);
  EXPECT_EQ(pivots->itemText(1), "origin");
  EXPECT_EQ(pivots->itemText(2), "tag_a");
  const int distance = window->View().ZoomDistance;

  // Where the square's two ends are on the screen (model units from the
  // middle of the view) under each pivot, after a little turn undone by
  // the choice.
  const struct {
    const char* Pivot;
    float Left, Right;
  } steps[] = {{"centre", -20, 20}, {"origin", 0, 40}, {"tag_a", -10, 30}, {"origin", 0, 40}, {"centre", -20, 20}};
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(steps[i].Pivot);
    if (i > 0) {
      MovePointer(panel, 200, 100);
      MovePointer(panel, 210, 100, Qt::LeftButton);
      QTest::keyClick(pivots, i < 3 ? Qt::Key_Down : Qt::Key_Up); // the user picks the next or the previous
      EXPECT_EQ(window->focusWidget(), window->statusBar());
    }
    ASSERT_EQ(pivots->currentText(), steps[i].Pivot);
    ExpectVecNear(window->View().ModelRotation, {});
    const QImage frame = ShownFrame(panel);
    for (const float x : {steps[i].Left + 3, steps[i].Right - 3}) EXPECT_TRUE(PixelIs(frame, ModelPoint(frame, distance, x, 5), kWhite)) << x;
    for (const float x : {steps[i].Left - 3, steps[i].Right + 3}) EXPECT_TRUE(PixelIs(frame, ModelPoint(frame, distance, x, 5), kBlack)) << x;
  }

  // A double click turns the model about its centre again.
  QTest::keyClick(pivots, Qt::Key_Down);
  DoubleClick(panel);
  EXPECT_EQ(pivots->currentText(), "centre");
  ExpectVecNear(window->View().Pivot, {-20, 0, 0});
}

namespace {

// The window with a game whose archive holds shader script, showing the
// square model whose surface names shader, with the white image pulse.tga
// in the archive too; View page, lighting off.
std::unique_ptr<TForm1> ShaderView(const TProgramFolder& program, const std::string& shader,
                                   const std::string& script) {
  TPk3Builder()
      .Add("scripts/view.shader", script)
      .Add("pulse.tga", UncompressedTga(1, 1, {{255, 255, 255, 255}}))
      .Write(program.Dir() + "game/etmain/pak0.pk3");
  program.WriteSettings("[Game]\nGameDir=" + program.Dir() + "game/\n" + kDownTheZAxis);
  auto window = std::make_unique<TForm1>(program.ProgramFile());
  window->show();
  if (!WaitUntilStarted(*window)) throw std::runtime_error("not shown");
  TMd3Builder model = SquareModel(20);
  model.Surfaces[0].AddShader(shader);
  LoadModel(*window, program, model);
  Child<QCheckBox>(window.get(), "cbLightingEnabled")->setChecked(false);
  ShowPage(*window, "tabView");
  return window;
}

} // namespace

TEST(View, AnimatedShadersMoveWhileThePageIsShownUntilAnimateShadersIsUnchecked) {
  TProgramFolder program;
  // Brightness rising from black to white over two seconds, again and again.
  const auto window = ShaderView(program, "models/pulse",
                                 "models/pulse\n{\n{\nmap pulse.tga\nrgbGen wave sawtooth 0 1 0 0.5\n}\n}\n");
  QAction* animate = Child<QAction>(window.get(), "actionViewAnimateShaders");
  EXPECT_TRUE(animate->isChecked());
  EXPECT_TRUE(Child<QAction>(window.get(), "actionViewInterpolateFrames")->isChecked());
  TGLPanel* panel = Panel(*window);
  const auto centre = [panel] { return qGray(ShownFrame(panel).pixel(panel->width() / 2, panel->height() / 2)); };

  // No event of the user's: the page redraws by itself as the shader moves.
  const int first = centre();
  EXPECT_TRUE(WaitUntil([&] { return centre() != first; }, 3000));

  // Unchecked, the clock stands still: the redraw timer comes round and
  // asks for no frame.
  animate->trigger();
  const int still = centre();
  const int shown = panel->FramesShown();
  const int ticks = window->RedrawTicks();
  ASSERT_TRUE(WaitUntil([&] { return window->RedrawTicks() >= ticks + 5; }));
  DrawRequestedFrame();
  EXPECT_EQ(panel->FramesShown(), shown);
  DoubleClick(panel); // a frame drawn for another reason shows the same moment
  EXPECT_EQ(centre(), still);
}

TEST(View, PlaybackDrawsBetweenFramesUnlessInterpolateFramesIsUnchecked) {
  // Frame 0 shows a square on the left, frame 1 on the right: only moments
  // between them cover the middle.
  TMd3Builder model;
  model.AddFrames(2);
  TMd3SurfaceSpec& surface = model.AddSurface("square")
                                 .AddVertex({-40, 10, 0}, 0, 0)
                                 .AddVertex({-20, 10, 0}, 1, 0)
                                 .AddVertex({-20, -10, 0}, 1, 1)
                                 .AddVertex({-40, -10, 0}, 0, 1)
                                 .AddTriangle(0, 1, 2)
                                 .AddTriangle(0, 2, 3);
  for (int v = 0; v < 4; ++v) {
    TMD3Vertex moved = surface.Vertices[static_cast<std::size_t>(v)];
    moved.x = static_cast<int16_t>(moved.x + 60 * 64);
    surface.Vertices.push_back(moved);
  }
  TProgramFolder program;
  const auto window = ViewOf(program, model);
  Child<QLineEdit>(window.get(), "eFPS")->setText("1"); // a second between ticks
  TGLPanel* panel = Panel(*window);
  const int distance = window->View().ZoomDistance;
  // Beside the origin's dot.
  const auto middleCovered = [&] {
    const QImage frame = ShownFrame(panel);
    return qGray(frame.pixel(ModelPoint(frame, distance, 3, 5))) > 200;
  };
  EXPECT_TRUE(WaitUntil(middleCovered, 3000));

  // Whole frames only: the redraw timer comes round and asks for no frame;
  // only the steps of playback draw, each a whole frame.
  Child<QAction>(window.get(), "actionViewInterpolateFrames")->trigger();
  EXPECT_FALSE(middleCovered());
  QSignalSpy steps(Child<QSlider>(window.get(), "tbCurrentFrame"), &QSlider::valueChanged);
  const int shown = panel->FramesShown();
  const int ticks = window->RedrawTicks();
  ASSERT_TRUE(WaitUntil([&] { return window->RedrawTicks() >= ticks + 5; }));
  DrawRequestedFrame();
  EXPECT_EQ(panel->FramesShown() - shown, steps.count());
  window->TimerFPSTimer();
  EXPECT_FALSE(middleCovered());
}

TEST(View, ModelsUprightStandOnZInThreeQuarterUnlessUnchecked) {
  TProgramFolder program;
  auto window = OpenWindow(program); // upright unless the settings say otherwise
  auto* upright = Child<QAction>(window.get(), "actionViewUpright");
  ASSERT_TRUE(upright->isChecked());
  LoadModel(*window, program, StandingPanel());
  Child<QCheckBox>(window.get(), "cbLightingEnabled")->setChecked(false);
  ShowPage(*window, "tabView");
  QImage frame = ShownFrame(Panel(*window));
  const int cx = frame.width() / 2, cy = frame.height() / 2, half = frame.height() / 2;
  // The 80 units of its height stand up the view, seen a little from above.
  for (const QPoint at : {QPoint(cx, cy), QPoint(cx, cy - half * 3 / 5), QPoint(cx, cy + half * 3 / 5)})
    EXPECT_TRUE(PixelIs(frame, at, kWhite));
  for (const QPoint at : {QPoint(cx, cy - half * 9 / 10), QPoint(cx, cy + half * 9 / 10), QPoint(cx + half / 2, cy)})
    EXPECT_TRUE(PixelIs(frame, at, kBlack));

  // Unchecked: the view as before, down the Z axis, where the panel is an edge.
  upright->trigger();
  frame = ShownFrame(Panel(*window));
  for (const QPoint at : {QPoint(cx, cy - half / 2), QPoint(cx, cy + half / 2)}) EXPECT_TRUE(PixelIs(frame, at, kBlack));
  window->close();
  EXPECT_NE(program.ReadSettings().find("[View]\nUpright=0\n"), std::string::npos) << program.ReadSettings();
}

TEST(View, EachCommandPresentsOneFrame) {
  // A command asks for frames as it changes things; the event loop draws
  // one frame for all of them.
  TProgramFolder program;
  const auto window = OpenWindow(program, kDownTheZAxis);
  TGLPanel* panel = Panel(*window);
  ShowPage(*window, "tabView");
  DrawRequestedFrame();
  const struct {
    const char* What;
    std::function<void()> Command;
  } commands[] = {
      {"load", [&] { LoadModel(*window, program, SquareModel(20)); }},
      {"reset by a double click", [&] { DoubleClick(panel); }},
      {"a move and a drag", [&] {
         MovePointer(panel, 20, 20);
         MovePointer(panel, 20, 30, Qt::LeftButton);
       }},
      {"back to the View page", [&] {
         ShowPage(*window, "tabGeneral");
         ShowPage(*window, "tabView");
       }},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command.What);
    const int before = panel->FramesShown();
    command.Command();
    DrawRequestedFrame();
    EXPECT_EQ(panel->FramesShown() - before, 1);
  }
}

// While the pointer is over the View the status bar says what the mouse does
// there; the commands' own line stays.
TEST(View, ThePointerOverTheViewGivesAMouseHint) {
  TProgramFolder program;
  auto window = OpenWindow(program, kDownTheZAxis);
  LoadModel(*window, program, SquareModel(20));
  ShowPage(*window, "tabView");
  window->SetStatusText("a command's line");
  auto* hint = Child<QLabel>(window.get(), "lMouseHint");
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(Panel(*window), &leave);
  EXPECT_FALSE(hint->isVisible());
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), Panel(*window)->mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(Panel(*window), &enter);
  EXPECT_TRUE(hint->isVisible());
  for (const char* words : {"Drag: turn", "Shift+drag: move", "Ctrl+drag: orbit", "Wheel: zoom", "Double-click: reset"})
    EXPECT_TRUE(hint->text().contains(QString::fromUtf8(words))) << words;
  EXPECT_EQ(window->statusBar()->currentMessage(), "a command's line");
  QApplication::sendEvent(Panel(*window), &leave);
  EXPECT_FALSE(hint->isVisible());
}
