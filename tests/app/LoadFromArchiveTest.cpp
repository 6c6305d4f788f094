// "Load MD3 From &Game..." and "Load MD3 From &PK3...": the real picker and
// the map archive dialog answered by the test as a user would, the entry
// extracted under tmp/ and loaded from there; the picks that load nothing;
// archive errors reaching the error box while the window goes on.
#include "archive/Unit2.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/Md3Builder.h"
#include "tests/support/Pk3Builder.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The number of frames tells the models apart once loaded.
std::string ModelBytes(int frames) {
  TMd3Builder model;
  model.AddFrames(frames).AddTag("tag_a");
  return model.Build();
}

using TPick = std::function<void(TdlgPK3*)>;

QTreeWidgetItem* Node(TdlgPK3* picker, const char* text) {
  const QList<QTreeWidgetItem*> found =
      picker->findChild<QTreeWidget*>("tvPK3")->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  if (found.isEmpty()) throw std::runtime_error(std::string("no node ") + text);
  return found.front();
}

// The node made current (as the arrow keys would make it), then "OK".
TPick OkOn(const char* text) {
  return [text](TdlgPK3* picker) {
    picker->findChild<QTreeWidget*>("tvPK3")->setCurrentItem(Node(picker, text));
    Child<QPushButton>(picker, "OKBtn")->click();
  };
}

// A click on the node's folder, then a double click on the node.
TPick DoubleClickOn(const char* text) {
  return [text](TdlgPK3* picker) {
    auto* tree = picker->findChild<QTreeWidget*>("tvPK3");
    QTreeWidgetItem* node = Node(picker, text);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node->parent()).center());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
  };
}

void CancelPicker(TdlgPK3* picker) {
  Child<QPushButton>(picker, "CancelBtn")->click();
}

std::function<void(QFileDialog*)> ChooseArchive(const std::string& path) {
  return [path](QFileDialog* dialog) { Choose(dialog, path); };
}

std::vector<std::string> FilesUnder(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& item : fs::recursive_directory_iterator(folder))
    if (item.is_regular_file()) files.push_back(fs::relative(item.path(), folder).string());
  std::sort(files.begin(), files.end());
  return files;
}

// A window whose game folder holds etmain/pak0.pk3 with box.md3 (2 frames)
// and crate.md3 (3 frames) in models/mapobjects/, and a map archive
// maps/mymap.pk3 with a shader script, lamp.md3 (4 frames), a model it must
// leave in the archive, and root.md3 (5 frames) at the archive's root.
class LoadFromArchive : public ::testing::Test {
protected:
  void SetUp() override {
    WriteGameArchive();
    WriteMapArchive();
    Program.WriteSettings("[Game]\nGameDir=" + Program.Dir() + "game/\n");
    Window = std::make_unique<TForm1>(Program.ProgramFile());
    Window->show();
    ASSERT_TRUE(WaitUntilStarted(*Window));
  }

  void WriteGameArchive() const {
    TPk3Builder()
        .Add("models/mapobjects/box.md3", ModelBytes(2))
        .Add("models/mapobjects/crate.md3", ModelBytes(3), TPk3Method::Stored)
        .Write(GameArchive);
  }

  void WriteMapArchive() const {
    TPk3Builder()
        .Add("models/props/lamp.md3", ModelBytes(4))
        .Add("scripts/x.shader", "textures/lamp\n{\n}\n")
        .Add("models/props/other.md3", ModelBytes(1))
        .Add("root.md3", ModelBytes(5))
        .Write(MapArchive);
  }

  QAction* Action(const char* name) const { return Child<QAction>(Window.get(), name); }
  QString Text(const char* box) const { return Child<QLineEdit>(Window.get(), box)->text(); }
  QString Caption() const { return Child<QGroupBox>(Window.get(), "gbMD3")->title(); }
  int Frames() const { return Child<QComboBox>(Window.get(), "cbNamesFrames")->count(); }
  TdlgPK3* Picker() const { return Window->findChild<TdlgPK3*>(); }

  // Runs command. The map archive dialog, when chooseArchive is given, is
  // answered by it; the picker that opens then by pick. True when the picker
  // was shown and answered.
  bool Run(const char* command, const TPick& pick, const std::function<void(QFileDialog*)>& chooseArchive = {}) {
    // A dialog the answers leave open would hang the run: it fails the test
    // and is rejected.
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        ADD_FAILURE() << "a dialog stayed open: " << dialog->windowTitle().toStdString();
        dialog->reject();
      }
    });
    watchdog.start(10000);
    std::optional<TModalAnswer<QFileDialog>> archiveDialog;
    if (chooseArchive) archiveDialog.emplace(chooseArchive);
    TModalAnswer<TdlgPK3> picker(pick);
    Action(command)->trigger();
    return picker.Answered();
  }

  bool RunGame(const TPick& pick) { return Run("actionFileLoadfrompk3", pick); }
  bool RunMap(const TPick& pick) { return Run("actionFileLoadfrommappk3", pick, ChooseArchive(MapArchive)); }

  TProgramFolder Program;
  const std::string GameArchive = Program.Dir() + "game/etmain/pak0.pk3";
  const std::string MapArchive = Program.Dir() + "maps/mymap.pk3";
  const std::string TmpDir = Program.Dir() + "tmp/";
  std::unique_ptr<TForm1> Window;
};

} // namespace

TEST_F(LoadFromArchive, GameEntryIsExtractedLoadedAndShownUnderPak0) {
  struct TCase {
    const char* how;
    TPick pick;
    std::string file;
    int frames;
  };
  const TCase cases[] = {
      {"OK on a file node", OkOn("box.md3"), "box.md3", 2},
      {"double click on a file node", DoubleClickOn("crate.md3"), "crate.md3", 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.how);
    ASSERT_TRUE(RunGame(c.pick));
    EXPECT_EQ(Text("leName").toStdString(), "pak0.pk3/models/mapobjects/" + c.file);
    EXPECT_EQ(Caption().toStdString(), c.file);
    EXPECT_EQ(Frames(), c.frames);
    EXPECT_TRUE(fs::is_regular_file(TmpDir + "models/mapobjects/" + c.file));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
}

TEST_F(LoadFromArchive, MapEntryComesWithTheMapsShaderScriptsAndShowsUnderMapPk3) {
  struct TCase {
    const char* node;
    std::string entry;
    int frames;
  };
  // An entry at the archive's root sits under a folder node with empty text.
  const TCase cases[] = {{"lamp.md3", "models/props/lamp.md3", 4}, {"root.md3", "root.md3", 5}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.node);
    ASSERT_TRUE(RunMap(OkOn(c.node)));
    EXPECT_EQ(Text("leName").toStdString(), "map.pk3/" + c.entry);
    EXPECT_EQ(Caption(), c.node);
    EXPECT_EQ(Frames(), c.frames);
    EXPECT_TRUE(fs::is_regular_file(TmpDir + "tmpmap/" + c.entry));
    EXPECT_TRUE(fs::is_regular_file(TmpDir + "tmpmap/scripts/x.shader"));
    EXPECT_FALSE(fs::exists(TmpDir + "tmpmap/models/props/other.md3"));
    EXPECT_FALSE(fs::exists(TmpDir + c.entry)); // not beside the game's files
    EXPECT_EQ(Picker()->FMapArchive, MapArchive);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }

  // Loading from a file forgets the map archive, even when it is cancelled.
  TModalAnswer<QFileDialog> cancel([](QFileDialog* dialog) { dialog->reject(); });
  Action("actionFileLoad")->trigger();
  ASSERT_TRUE(cancel.Answered());
  EXPECT_EQ(Picker()->FMapArchive, "");
}

TEST_F(LoadFromArchive, PicksThatAreNoFileLoadNothing) {
  ASSERT_TRUE(RunGame(OkOn("box.md3")));
  const std::vector<std::string> extracted = FilesUnder(TmpDir);

  const auto cancelArchive = [](QFileDialog* dialog) { dialog->reject(); };
  struct TCase {
    const char* how;
    const char* command;
    TPick pick;
    std::function<void(QFileDialog*)> chooseArchive;
  };
  const TCase cases[] = {
      {"OK on a folder node", "actionFileLoadfrompk3", OkOn("models/mapobjects/"), {}},
      {"OK on the root", "actionFileLoadfrompk3", OkOn("etmain"), {}},
      {"Cancel", "actionFileLoadfrompk3", CancelPicker, {}},
      {"map: OK on a folder node", "actionFileLoadfrommappk3", OkOn("models/props/"), ChooseArchive(MapArchive)},
      {"map: Cancel", "actionFileLoadfrommappk3", CancelPicker, ChooseArchive(MapArchive)},
      // The picker then has nothing to list and closes itself with Cancel.
      {"map: archive dialog cancelled", "actionFileLoadfrommappk3", CancelPicker, cancelArchive},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.how);
    Run(c.command, c.pick, c.chooseArchive);
    EXPECT_EQ(Text("leName"), "pak0.pk3/models/mapobjects/box.md3");
    EXPECT_EQ(Frames(), 2);
    EXPECT_EQ(FilesUnder(TmpDir), extracted);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
}

// Ctrl+P on an archive without a model: the picker has nothing to offer and
// closes by itself; the status bar says why nothing came.
TEST_F(LoadFromArchive, AMapArchiveWithoutAModelIsSaidSo) {
  const std::string empty = Program.Dir() + "maps/scripts_only.pk3";
  TPk3Builder().Add("scripts/x.shader", "textures/lamp\n{\n}\n").Add("models/props/lamp.mds", "no MD3").Write(empty);
  auto* status = Window->statusBar();
  status->clearMessage();
  Run("actionFileLoadfrommappk3", CancelPicker, ChooseArchive(empty));
  EXPECT_EQ(status->currentMessage().toStdString(), empty + " holds no model (.md3 or .mdc)");
  EXPECT_EQ(Text("leName"), "");

  // A cancelled choice of archive says nothing of the kind.
  status->clearMessage();
  Run("actionFileLoadfrommappk3", CancelPicker, [](QFileDialog* dialog) { dialog->reject(); });
  EXPECT_EQ(status->currentMessage(), "");
}

TEST_F(LoadFromArchive, ArchiveErrorsReachTheErrorBoxAndTheWindowGoesOn) {
  const auto missing = [](const std::string& archive) { fs::remove(archive); };
  const auto broken = [](const std::string& archive) { std::ofstream(archive) << "not a zip archive"; };
  // Damaging the archive inside the picker breaks the extraction, which runs
  // under the busy cursor.
  const auto afterThePick = [](const std::function<void(const std::string&)>& damage, const std::string& archive,
                               const char* node) -> TPick {
    return [damage, archive, node](TdlgPK3* picker) {
      damage(archive);
      OkOn(node)(picker);
    };
  };
  struct TCase {
    const char* how;
    bool map;
    std::function<void()> before;
    TPick pick;
    std::string archive;
  };
  // (A game archive that is missing or broken before the picker shows is not
  // read at all: the search path skips it.)
  const TCase cases[] = {
      {"game archive missing after the pick", false, {}, afterThePick(missing, GameArchive, "box.md3"), GameArchive},
      {"map archive broken after the pick", true, {}, afterThePick(broken, MapArchive, "lamp.md3"), MapArchive},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.how);
    if (c.before) c.before();
    QString text;
    bool cursorRestored = false;
    TModalAnswer<QMessageBox> box([&](QMessageBox* message) {
      text = message->text();
      cursorRestored = QApplication::overrideCursor() == nullptr;
      message->accept();
    });
    if (c.map)
      RunMap(c.pick);
    else
      RunGame(c.pick);
    ASSERT_TRUE(box.Answered());
    EXPECT_TRUE(text.startsWith(QString::fromStdString("Cannot open archive \"" + c.archive + "\": ")))
        << text.toStdString();
    EXPECT_TRUE(cursorRestored);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The window goes on: with the archives whole again, the next load works.
    WriteGameArchive();
    WriteMapArchive();
    ASSERT_TRUE(RunGame(OkOn("crate.md3")));
    EXPECT_EQ(Text("leName"), "pak0.pk3/models/mapobjects/crate.md3");
    ASSERT_TRUE(RunGame(OkOn("box.md3")));
    EXPECT_EQ(Caption(), "box.md3");
  }
}

TEST(LoadFromArchiveWithoutGame, MapCommandDoesNothing) {
  TProgramFolder program;
  // No game folder: the first show asks for one, and is cancelled.
  TModalAnswer<QFileDialog> gamePath([](QFileDialog* dialog) { dialog->reject(); });
  TForm1 window(program.ProgramFile());
  window.show();
  auto* tabs = Child<QTabWidget>(&window, "pcTabs");
  ASSERT_TRUE(WaitUntil([&] { return gamePath.Answered() && tabs->currentWidget()->objectName() == "tabHelp"; }));

  TModalAnswer<QDialog> anyDialog([](QDialog* dialog) { dialog->reject(); });
  Child<QAction>(&window, "actionFileLoadfrommappk3")->trigger();
  EXPECT_FALSE(anyDialog.Answered());
  EXPECT_EQ(Child<QLineEdit>(&window, "leName")->text(), "");
}
