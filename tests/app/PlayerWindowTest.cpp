// A player in the real window: the sample game's three-part figure loaded
// from its folder with File > "Load Player...", drawn whole on the View page,
// animated by the animation timer and posed by the "Player" group's choices,
// and gone when a single model is loaded.
#include "archive/PK3Archive.h"
#include "tests/app/ViewTestSupport.h"
#include "tests/support/TempDir.h"

#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QMessageBox>
#include <QStatusBar>

#include <filesystem>
#include <fstream>

#include <functional>
#include <string>

namespace {

const std::string kGame = PELORIM_SAMPLE_DIR "/game/";

// The rows of frame that hold a pixel brighter than the black background.
std::pair<int, int> FigureRows(const QImage& frame) {
  int top = frame.height(), bottom = -1;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) {
      const QColor c = frame.pixelColor(x, y);
      if (c.red() + c.green() + c.blue() <= 24) continue;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  return {top, bottom};
}

int DifferentPixels(const QImage& a, const QImage& b) {
  int different = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) different += a.pixel(x, y) != b.pixel(x, y);
  return different;
}

// The list's entry chosen as a user chooses it.
void ChooseEntry(QComboBox* list, const char* text) {
  const int index = list->findText(QString::fromLatin1(text));
  ASSERT_GE(index, 0) << text;
  list->setCurrentIndex(index);
  emit list->activated(index);
}

// The sample figure's folder, extracted from the game archive under dir.
std::string SampleFigure(const TTempDir& dir) {
  ExtractFromArchive(kGame + "etmain/pak0.pk3", dir.Dir(), {"models/players/sample/*"});
  return dir.Dir() + "models/players/sample";
}

// The window over the sample game (without sky images: the background is black).
std::unique_ptr<TForm1> SampleWindow(const TProgramFolder& program) {
  program.WriteSettings("[Game]\nGameDir=" + kGame + "\n");
  return ReopenWindow(program);
}

// The picture once the frame the commands before asked for is drawn.
QImage CurrentPicture(TForm1& window) {
  DrawRequestedFrame();
  return window.OGL().ReadFrame();
}

// File > "Load Player..." with folder chosen in its dialog.
void LoadPlayer(TForm1& window, const std::string& folder) {
  TModalAnswer<QFileDialog> dialog([&folder](QFileDialog* open) { Choose(open, folder); });
  Child<QAction>(&window, "actionFileLoadPlayer")->trigger();
  ASSERT_TRUE(dialog.Answered());
}

} // namespace

TEST(PlayerWindow, TheSampleFigureIsLoadedFromItsFolderPosedByTheChosenAnimationsAndEndsWithTheNextModel) {
  TTempDir files;
  const std::string folder = SampleFigure(files);
  TProgramFolder program;
  const std::unique_ptr<TForm1> window = SampleWindow(program);
  LoadPlayer(*window, folder);

  auto* group = Child<QGroupBox>(window.get(), "gbPlayer");
  auto* skins = Child<QComboBox>(window.get(), "cbPlayerSkin");
  auto* torso = Child<QComboBox>(window.get(), "cbPlayerTorso");
  auto* legs = Child<QComboBox>(window.get(), "cbPlayerLegs");
  EXPECT_TRUE(group->isVisible());
  ASSERT_EQ(skins->count(), 2);
  EXPECT_EQ(skins->itemText(0), "default");
  EXPECT_EQ(skins->itemText(1), "red");
  EXPECT_EQ(torso->currentText(), "TORSO_STAND");
  EXPECT_EQ(legs->currentText(), "LEGS_IDLE");
  EXPECT_EQ(torso->findText("LEGS_IDLE"), -1);
  EXPECT_EQ(legs->findText("TORSO_STAND"), -1);

  // The whole figure stands in the view: the parts above the legs reach
  // high over the middle.
  const QImage standing = CurrentPicture(*window);
  ASSERT_FALSE(standing.isNull());
  const auto [top, bottom] = FigureRows(standing);
  ASSERT_GE(bottom, 0) << "nothing drawn";
  EXPECT_GT(bottom - top, standing.height() / 2) << "rows " << top << " to " << bottom;

  // Each tick of the animation timer moves both animations on by its
  // interval; an animation chosen starts from its beginning. Half a second
  // into the wave the arm is up; the standing torso only breathes.
  const auto half = [&window](QComboBox* list, const char* animation) {
    ChooseEntry(list, animation);
    for (int tick = 0; tick < 10; ++tick) window->TimerFPSTimer();
    return CurrentPicture(*window);
  };
  const auto pose = [&](const char* torsoAnimation, const char* legsAnimation) {
    ChooseEntry(legs, legsAnimation);
    return half(torso, torsoAnimation);
  };
  const QImage breathing = pose("TORSO_STAND", "LEGS_IDLE");
  EXPECT_GT(DifferentPixels(breathing, pose("TORSO_GESTURE", "LEGS_IDLE")), 50)
      << "the torso animation left the pose as it was";
  EXPECT_EQ(DifferentPixels(breathing, pose("TORSO_STAND", "LEGS_IDLE")), 0);
  EXPECT_GT(DifferentPixels(breathing, pose("TORSO_STAND", "LEGS_WALK")), 50)
      << "the legs animation left the pose as it was";

  // The red skin colours the figure otherwise, in the same pose.
  const QImage blue = pose("TORSO_STAND", "LEGS_IDLE");
  ChooseEntry(skins, "red");
  EXPECT_GT(DifferentPixels(blue, CurrentPicture(*window)), 500);

  // A single model ends player mode.
  const std::string lower = folder + "/lower.md3";
  TModalAnswer<QFileDialog> open([&lower](QFileDialog* box) { Choose(box, lower); });
  Child<QAction>(window.get(), "actionFileLoad")->trigger();
  ASSERT_TRUE(open.Answered());
  EXPECT_FALSE(group->isVisible());
}

// A folder without the lower part, or with a damaged animation.cfg, is an
// error box and no player; one without a head loads the rest and says so.
TEST(PlayerWindow, IncompleteAndDamagedFoldersAreSaidClearly) {
  struct TCase {
    const char* What;
    std::function<void(const std::string&)> Damage;
    const char* Error;  // the box's text holds it; null: no box
    const char* Status; // with no box, the status bar holds it
  };
  const TCase cases[] = {
      {"no lower part", [](const std::string& f) { std::filesystem::remove(f + "/lower.md3"); }, "no lower.md3",
       nullptr},
      {"too few numbers", [](const std::string& f) { std::ofstream(f + "/animation.cfg") << "sex m\n0 1 0 10\n"; },
       "animation.cfg line", nullptr},
      {"no head", [](const std::string& f) { std::filesystem::remove(f + "/head.md3"); }, nullptr,
       ", without head.md3"},
  };
  TProgramFolder program;
  const std::unique_ptr<TForm1> window = SampleWindow(program);
  ShowPage(*window, "tabView");
  EXPECT_FALSE(Child<QGroupBox>(window.get(), "gbPlayer")->isVisible());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TTempDir files;
    const std::string folder = SampleFigure(files);
    c.Damage(folder);
    QString error;
    TModalAnswer<QMessageBox> box([&error](QMessageBox* shown) {
      error = shown->text();
      shown->accept();
    });
    LoadPlayer(*window, folder);
    const bool shown = Child<QGroupBox>(window.get(), "gbPlayer")->isVisible();
    if (c.Error) {
      ASSERT_TRUE(WaitUntil([&box] { return box.Answered(); }));
      EXPECT_TRUE(error.contains(c.Error)) << error.toStdString();
      EXPECT_FALSE(shown);
    } else {
      EXPECT_FALSE(box.Answered());
      EXPECT_TRUE(window->statusBar()->currentMessage().contains(c.Status))
          << window->statusBar()->currentMessage().toStdString();
      EXPECT_TRUE(shown);
    }
  }
}
