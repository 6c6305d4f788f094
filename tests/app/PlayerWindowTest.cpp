// A player in the real window: the sample game's three-part figure loaded
// from its folder with File > "Load Player...", drawn whole on the View page,
// animated by the animation timer and posed by the "Player" group's choices,
// and gone when a single model is loaded.
#include "archive/PK3Archive.h"
#include "archive/Unit2.h"
#include "tests/app/ViewTestSupport.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>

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

bool IsSourceBox(QMessageBox* box) { return box->objectName() == "PlayerSourceBox"; }

// File > "Load Player...", the player's source chosen by its button in the
// box the command asks with (the windows here have a game folder).
void TriggerLoadPlayer(TForm1& window, const char* source) {
  TModalAnswer<QMessageBox> box([source](QMessageBox* shown) { Child<QPushButton>(shown, source)->click(); }, 10000,
                                IsSourceBox);
  Child<QAction>(&window, "actionFileLoadPlayer")->trigger();
  ASSERT_TRUE(box.Answered());
}

// File > "Load Player..." with folder chosen in its dialog.
void LoadPlayer(TForm1& window, const std::string& folder) {
  TModalAnswer<QFileDialog> dialog([&folder](QFileDialog* open) { Choose(open, folder); });
  TriggerLoadPlayer(window, "bPlayerFromFolder");
  ASSERT_TRUE(dialog.Answered());
}

// File > "Load Player..." with the player folder node picked in the game
// archive's picker.
void LoadPlayerFromGame(TForm1& window, const char* node) {
  TModalAnswer<TdlgPK3> picker([node](TdlgPK3* dialog) {
    auto* tree = Child<QTreeWidget>(dialog, "tvPK3");
    const QList<QTreeWidgetItem*> found = tree->findItems(node, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    tree->setCurrentItem(found.front());
    dialog->accept();
  });
  TriggerLoadPlayer(window, "bPlayerFromGame");
  ASSERT_TRUE(picker.Answered());
}

// Share of pixels of two pictures of the same scene that differ.
double DifferentShare(const QImage& a, const QImage& b) {
  return static_cast<double>(DifferentPixels(a, b)) / (a.width() * a.height());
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
  // The frame bar shows the game's frame of the part on the pages: half a
  // second into LEGS_WALK (first 10, 18 fps) the legs show 10 + 9, into
  // TORSO_GESTURE (first 26, 15 fps) the torso 26 + 7.
  auto* frame = Child<QLabel>(window.get(), "lCurrentFrame");
  EXPECT_EQ(frame->text(), "19");
  // The game steps every trunc(1000 / 18) = 55 ms: at 550 ms it is on step
  // 10, frame 20, where 0.55 s x 18 fps = 9.9 would still show 19.
  window->TimerFPSTimer();
  EXPECT_EQ(frame->text(), "20");
  auto* parts = Child<QComboBox>(window.get(), "cbPlayerPart");
  ChooseEntry(parts, "upper");
  pose("TORSO_GESTURE", "LEGS_WALK");
  EXPECT_EQ(frame->text(), "33");
  ChooseEntry(parts, "lower");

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

// A folder without the lower part, with a damaged animation.cfg or part, is
// an error box and no player; one without a head loads the rest and says so,
// as it says a part left at its parent's origin for want of a tag.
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
      {"damaged upper part", [](const std::string& f) { std::ofstream(f + "/upper.md3") << "IDP3 and no more"; },
       "upper.md3\" is not a valid MD3 file", nullptr},
      {"no head", [](const std::string& f) { std::filesystem::remove(f + "/head.md3"); }, nullptr,
       ", without head.md3"},
      {"legs without tag_torso",
       [](const std::string& f) {
         TMd3Builder legs;
         legs.AddFrames(1).AddSurface("legs").AddVertex({0, 0, 0}, 0, 0).AddVertex({0, 9, 0}, 0, 1)
             .AddVertex({0, 0, 9}, 1, 0).AddTriangle(0, 1, 2);
         legs.WriteTo(f + "/lower.md3");
       },
       nullptr, "the upper stands at its parent's origin: its tag is missing"},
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
    TModalAnswer<QMessageBox> box(
        [&error](QMessageBox* shown) {
          error = shown->text();
          shown->accept();
        },
        10000, [](QMessageBox* shown) { return !IsSourceBox(shown); });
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

// The sample figure from the game archive: each part in turn on the General,
// Tags and Surfaces pages, skinned and resolved as a single model is, while
// the View page keeps drawing the same whole figure; the sample rifle in its
// fist; a double-click fits the whole figure whatever part the pages show.
TEST(PlayerWindow, TheFigureFromTheGameShowsEachPartOnThePagesHoldsTheRifleAndFitsWhole) {
  TProgramFolder program;
  const std::unique_ptr<TForm1> window = SampleWindow(program);
  LoadPlayerFromGame(*window, "sample/");
  auto* parts = Child<QComboBox>(window.get(), "cbPlayerPart");
  auto* weapons = Child<QComboBox>(window.get(), "cbPlayerWeapon");
  ASSERT_TRUE(Child<QGroupBox>(window.get(), "gbPlayer")->isVisible());
  ASSERT_EQ(parts->count(), 3);
  EXPECT_EQ(parts->currentText(), "lower");
  EXPECT_EQ(Child<QLineEdit>(window.get(), "leName")->text(), "pak0.pk3/models/players/sample/lower.md3");
  EXPECT_NE(weapons->findText("sample_rifle"), -1);
  // Still pictures: the animation stands, no tag axes over the figure.
  Child<QCheckBox>(window.get(), "cbPlay")->setChecked(false);
  Child<QCheckBox>(window.get(), "cbShowTags")->setChecked(false);
  const QImage whole = CurrentPicture(*window);

  struct TPart {
    const char* Name;
    std::vector<QString> Tags;
  };
  const TPart shown[] = {{"upper", {"tag_torso", "tag_head", "tag_weapon"}}, {"head", {"tag_head"}},
                         {"lower", {"tag_torso"}}};
  for (const TPart& part : shown) {
    SCOPED_TRACE(part.Name);
    ChooseEntry(parts, part.Name);
    const QString file = QString::fromLatin1(part.Name) + ".md3";
    EXPECT_EQ(Child<QLineEdit>(window.get(), "leName")->text(), "pak0.pk3/models/players/sample/" + file);
    EXPECT_EQ(Child<QLineEdit>(window.get(), "leSkinFile")->text(), QString::fromLatin1(part.Name) + "_default.skin");
    auto* tags = Child<QComboBox>(window.get(), "cbNamesTags");
    std::vector<QString> names;
    for (int i = 0; i < tags->count(); ++i) names.push_back(tags->itemText(i));
    EXPECT_EQ(names, part.Tags);
    const QString status = window->statusBar()->currentMessage();
    EXPECT_TRUE(status.contains("The pages show pak0.pk3/models/players/sample/" + file) &&
                status.contains("every material found"))
        << status.toStdString();
    EXPECT_LT(DifferentShare(whole, CurrentPicture(*window)), 0.002) << "the figure changed with the part shown";
  }

  // The rifle is drawn in the fist, and goes again.
  ChooseEntry(weapons, "sample_rifle");
  EXPECT_TRUE(window->statusBar()->currentMessage().contains(
      "Weapon pak0.pk3/models/weapons2/sample_rifle/sample_rifle.md3"))
      << window->statusBar()->currentMessage().toStdString();
  EXPECT_GT(DifferentPixels(whole, CurrentPicture(*window)), 200);
  ChooseEntry(weapons, "(none)");
  EXPECT_LT(DifferentShare(whole, CurrentPicture(*window)), 0.002);

  // Zoomed in with the head on the pages, a double-click shows the whole
  // figure again as the load showed it.
  ChooseEntry(parts, "head");
  for (int notch = 0; notch < 6; ++notch) TurnWheel(window.get(), 120);
  const QImage zoomed = CurrentPicture(*window);
  DoubleClick(Panel(*window));
  const QImage reset = CurrentPicture(*window);
  EXPECT_GT(DifferentPixels(zoomed, reset), 1000);
  EXPECT_LT(DifferentShare(whole, reset), 0.002) << "the view was not fitted to the whole figure";

  // The head's tag as the pivot puts the neck in the middle of the view,
  // where the pose has put it, not the figure's hips: the top of the figure
  // is only a head and its antenna above the middle.
  ChooseEntry(Child<QComboBox>(window.get(), "cbTagPivots"), "tag_head");
  const QImage pivoted = CurrentPicture(*window);
  const int top = FigureRows(pivoted).first;
  EXPECT_LT(pivoted.height() / 2 - top, pivoted.height() / 4) << "the figure's top is at row " << top;
}

// The weapon chosen for one player is in the fist of the next one loaded.
TEST(PlayerWindow, TheChosenWeaponStaysWhenAnotherPlayerIsLoaded) {
  TProgramFolder program;
  const std::unique_ptr<TForm1> window = SampleWindow(program);
  LoadPlayerFromGame(*window, "sample/");
  auto* weapons = Child<QComboBox>(window.get(), "cbPlayerWeapon");
  ChooseEntry(weapons, "sample_rifle");
  LoadPlayerFromGame(*window, "sample/");
  // The list says it once the weapon is loaded into the fist.
  EXPECT_EQ(weapons->currentText(), "sample_rifle");
  ChooseEntry(weapons, "(none)");
  LoadPlayerFromGame(*window, "sample/");
  EXPECT_EQ(weapons->currentText(), "(none)");
}
