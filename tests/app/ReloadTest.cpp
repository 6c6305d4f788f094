// Seeing edits at once: the shown model's script, image, skin and file
// rewritten on disk by another program (in place, or written beside and
// renamed over) are read again and drawn within a second, with the page, the
// camera and the frame kept; a half-written model is kept out; unsaved edits
// are never thrown away unasked; View > "Reload" (F5) by hand.
#include "tests/app/ViewTestSupport.h"
#include "tests/support/Pk3Builder.h"
#include "materials/uTextRules.h"
#include "model/uMD3.h"
#include "tests/support/TgaWriter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr TRgba kBlue{100, 150, 200, 255};
constexpr TRgba kRed{200, 40, 40, 255};
constexpr TRgba kGreen{40, 180, 60, 255};
// The poll of the files and the reload together.
constexpr int kWithinASecond = 1000;

// models/box/body maps image; models/box/red and models/box/blue their own.
std::string Script(const std::string& image) {
  return "models/box/body\n{\n  {\n    map " + image + "\n  }\n}\n"
         "models/box/red\n{\n  {\n    map models/box/red.tga\n  }\n}\n"
         "models/box/blue\n{\n  {\n    map models/box/blue.tga\n  }\n}\n";
}

// How another program saves a file.
enum class TSave { InPlace, ByRename };
void Save(const std::string& path, const std::string& bytes, TSave how) {
  if (how == TSave::InPlace) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return;
  }
  const std::string written = path + ".new";
  std::ofstream(written, std::ios::binary | std::ios::trunc) << bytes;
  fs::rename(written, path);
}

// A game whose loose etmain/ holds the script and images the box uses (its
// pak0.pk3 makes it a game), and the box with a skin in a work folder.
class Reload : public ::testing::Test {
protected:
  void SetUp() override {
    TPk3Builder().Add("readme.txt", "the game").Write(Program.Dir() + "game/etmain/pak0.pk3");
    ScriptFile = Program.WriteFile("game/etmain/scripts/box.shader", Script("models/box/body.tga"));
    ImageFile = Program.WriteFile("game/etmain/models/box/body.tga", SolidTga(2, 2, kBlue));
    Program.WriteFile("game/etmain/models/box/red.tga", SolidTga(2, 2, kRed));
    Program.WriteFile("game/etmain/models/box/blue.tga", SolidTga(2, 2, kBlue));
    ModelFile = Program.WriteFile("work/box.md3", HullModel("models/box/body", 3));
    SkinFile = Program.WriteFile("work/box.skin", "hull,models/box/body\n");
    Program.WriteSettings("[Game]\nGameDir=" + Program.Dir() + "game/\n[View]\nUpright=0\n");
    Window = std::make_unique<TForm1>(Program.ProgramFile());
    Window->show();
    ASSERT_TRUE(WaitUntilStarted(*Window));
    TModalAnswer<QFileDialog> open([this](QFileDialog* dialog) { Choose(dialog, ModelFile); });
    Child<QAction>(Window.get(), "actionFileLoad")->trigger();
    ASSERT_TRUE(open.Answered());
    ShowPage(*Window, "tabView");
    ASSERT_TRUE(CentreIs(kBlue));
  }

  ::testing::AssertionResult CentreIs(TRgba colour) {
    DrawRequestedFrame();
    const QImage frame = Window->OGL().ReadFrame();
    // Beside the origin's dot, inside the square.
    return PixelIs(frame, frame.width() / 2 + 15, frame.height() / 2 + 15, {colour.R, colour.G, colour.B});
  }
  // Waits until the status bar tells of a reload that ended so.
  bool StatusStartsWith(const QString& text) {
    return WaitUntil([&] { return Status().startsWith(text); }, kWithinASecond);
  }
  QString Status() const { return Window->statusBar()->currentMessage(); }
  QSlider* FrameBar() const { return Child<QSlider>(Window.get(), "tbCurrentFrame"); }
  QPushButton* Offer(const char* name) const { return Child<QPushButton>(Window.get(), name); }
  std::string ShaderOfHull() const { return NameFromField(Model.Header.Surfaces.at(0).Shaders.at(0).Name); }

  TProgramFolder Program;
  std::unique_ptr<TForm1> Window;
  std::string ScriptFile, ImageFile, ModelFile, SkinFile;
};

} // namespace

TEST_F(Reload, EveryFileTheModelWasReadFromIsFollowedWithTheViewAndFrameKept) {
  // The skin is one of the files read.
  TModalAnswer<QFileDialog> skin([this](QFileDialog* dialog) { Choose(dialog, SkinFile); });
  Child<QAction>(Window.get(), "actionFileSelectSkin")->trigger();
  ASSERT_TRUE(skin.Answered());
  const QString work = QString::fromStdString(Program.Dir() + "work/");
  // Each edit changes the picture from what the one before left.
  struct TCase {
    const char* Edit;
    std::function<void(TSave)> Write;
    TRgba Colour;
    QString Status;
  };
  const std::vector<TCase> cases = {
      {"image", [&](TSave how) { Save(ImageFile, SolidTga(2, 2, kGreen), how); }, kGreen,
       "models/box/body.tga changed: materials updated"},
      {"script", [&](TSave how) { Save(ScriptFile, Script("models/box/red.tga"), how); }, kRed,
       "scripts/box.shader changed: materials updated"},
      {"skin", [&](TSave how) { Save(SkinFile, "hull,models/box/blue\n", how); }, kBlue,
       work + "box.skin changed: materials updated"},
      // A surface the skin does not name shows the model's own shader.
      {"model", [&](TSave how) { Save(ModelFile, HullModel("models/box/body", 3, "deck"), how); }, kRed,
       work + "box.md3 changed: model updated"},
  };
  for (const TSave how : {TSave::InPlace, TSave::ByRename}) {
    SCOPED_TRACE(how == TSave::InPlace ? "in place" : "by rename");
    // Back to the start, each file as it was, read again by hand.
    Save(ScriptFile, Script("models/box/body.tga"), how);
    Save(ImageFile, SolidTga(2, 2, kBlue), how);
    Save(SkinFile, "hull,models/box/body\n", how);
    Save(ModelFile, HullModel("models/box/body", 3), how);
    Child<QAction>(Window.get(), "actionViewReload")->trigger();
    ASSERT_TRUE(CentreIs(kBlue));
    Child<QCheckBox>(Window.get(), "cbPlay")->setChecked(false);
    FrameBar()->setValue(2);
    TurnWheel(Panel(*Window), 120);
    const float zoom = Window->View().ZoomDistance;
    for (const TCase& edit : cases) {
      SCOPED_TRACE(edit.Edit);
      edit.Write(how);
      ASSERT_TRUE(StatusStartsWith(edit.Status)) << Status().toStdString();
      EXPECT_TRUE(CentreIs(edit.Colour));
      EXPECT_EQ(FrameBar()->value(), 2);
      EXPECT_EQ(Window->View().ZoomDistance, zoom);
      EXPECT_EQ(Child<QTabWidget>(Window.get(), "pcTabs")->currentWidget(), Child<QWidget>(Window.get(), "tabView"));
    }
  }
}

TEST_F(Reload, AHalfWrittenModelIsKeptOutUntilTheNextGoodWrite) {
  const std::string whole = HullModel("models/box/red", 2);
  Save(ModelFile, whole.substr(0, whole.size() / 3), TSave::InPlace);
  ASSERT_TRUE(WaitUntil([&] { return Status().contains("is not a valid MD3 file"); }, kWithinASecond));
  EXPECT_TRUE(Status().contains("the last good model stays")) << Status().toStdString();
  EXPECT_TRUE(CentreIs(kBlue));
  EXPECT_EQ(Model.Header.NumFrames, 3u);

  Save(ModelFile, whole, TSave::InPlace);
  ASSERT_TRUE(StatusStartsWith(QString::fromStdString(ModelFile) + " changed: model updated")) << Status().toStdString();
  EXPECT_EQ(Model.Header.NumFrames, 2u);
  EXPECT_TRUE(CentreIs(kRed));
}

TEST_F(Reload, UnsavedEditsKeepTheChangeOutUntilTheUserChooses) {
  // A shader renamed without confirmation marks the model edited.
  Child<QCheckBox>(Window.get(), "cbConfirmChanges")->setChecked(false);
  QComboBox* shader = Child<QComboBox>(Window.get(), "cbNamesShaders");
  QTest::keyClick(shader, Qt::Key_End);
  QTest::keyClick(shader, Qt::Key_2);
  ASSERT_TRUE(Window->IsModified());
  ASSERT_EQ(ShaderOfHull(), "models/box/body2");

  Save(ModelFile, HullModel("models/box/red", 3), TSave::ByRename);
  ASSERT_TRUE(WaitUntil([&] { return Offer("bReloadKeep")->isVisible(); }, kWithinASecond));
  EXPECT_TRUE(Status().contains("box.md3 changed on disk")) << Status().toStdString();
  EXPECT_EQ(ShaderOfHull(), "models/box/body2");
  Offer("bReloadKeep")->click();
  EXPECT_FALSE(Offer("bReloadKeep")->isVisible());
  EXPECT_TRUE(Window->IsModified());
  EXPECT_EQ(ShaderOfHull(), "models/box/body2");

  // The next change asks again; Reload takes the file on disk.
  Save(ModelFile, HullModel("models/box/red", 2), TSave::ByRename);
  ASSERT_TRUE(WaitUntil([&] { return Offer("bReloadDiscard")->isVisible(); }, kWithinASecond));
  Offer("bReloadDiscard")->click();
  EXPECT_FALSE(Offer("bReloadDiscard")->isVisible());
  EXPECT_FALSE(Window->IsModified());
  EXPECT_EQ(ShaderOfHull(), "models/box/red");
  EXPECT_EQ(Model.Header.NumFrames, 2u);
  EXPECT_TRUE(CentreIs(kRed));
}

TEST_F(Reload, F5ListsTheGameAgainAndReadsItsScripts) {
  QAction* reload = Child<QAction>(Window.get(), "actionViewReload");
  EXPECT_EQ(reload->shortcut(), QKeySequence(Qt::Key_F5));
  // A script added to the game: listed before box.shader, the game reads its
  // definition of models/box/body first. Only a reload by hand looks for it.
  Program.WriteFile("game/etmain/scripts/more.shader", "models/box/body\n{\n  {\n    map models/box/red.tga\n  }\n}\n");
  Child<QCheckBox>(Window.get(), "cbPlay")->setChecked(false);
  FrameBar()->setValue(1);
  reload->trigger();
  ASSERT_TRUE(StatusStartsWith("Reloaded")) << Status().toStdString();
  EXPECT_TRUE(CentreIs(kRed));
  EXPECT_EQ(FrameBar()->value(), 1);
}

// A model replaced on disk by a larger one is fitted again while the view is
// as the load left it; once the user has moved it, the view stays.
TEST_F(Reload, ALargerModelIsFittedAgainUnlessTheUserMovedTheView) {
  const auto square = [](float half) {
    TMd3Builder model;
    model.AddFrames(3);
    model.AddSurface("hull")
        .AddShader("models/box/body")
        .AddVertex({-half, half, 0}, 0, 0)
        .AddVertex({half, half, 0}, 1, 0)
        .AddVertex({half, -half, 0}, 1, 1)
        .AddVertex({-half, -half, 0}, 0, 1)
        .AddTriangle(0, 1, 2)
        .AddTriangle(0, 2, 3);
    return model.Build();
  };
  const QString changed = QString::fromStdString(Program.Dir() + "work/box.md3 changed: model updated");
  const int loaded = Window->View().ZoomDistance;
  Save(ModelFile, square(100), TSave::ByRename);
  ASSERT_TRUE(StatusStartsWith(changed)) << Status().toStdString();
  const int refitted = Window->View().ZoomDistance;
  EXPECT_GT(refitted, 5 * loaded);
  EXPECT_TRUE(CentreIs(kBlue));

  TurnWheel(Window.get(), 120);
  const int zoomed = Window->View().ZoomDistance;
  ASSERT_NE(zoomed, refitted);
  Window->statusBar()->clearMessage();
  Save(ModelFile, square(300), TSave::ByRename);
  ASSERT_TRUE(StatusStartsWith(changed)) << Status().toStdString();
  EXPECT_EQ(Window->View().ZoomDistance, zoomed);

  // A double click fits the view again: the next change fits it too.
  DoubleClick(Panel(*Window));
  Window->statusBar()->clearMessage();
  Save(ModelFile, square(10), TSave::ByRename);
  ASSERT_TRUE(StatusStartsWith(changed)) << Status().toStdString();
  EXPECT_EQ(Window->View().ZoomDistance, loaded);
}
