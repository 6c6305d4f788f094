// The picker dialog in a real window: the tests answer the modal dialogs from
// inside their own event loops, as a user would.
#include "archive/GameSearchPath.h"
#include "archive/Unit2.h"
#include "tests/support/Pk3Builder.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class TTestHost : public IPK3PickerHost {
public:
  std::string FGameDir;
  std::string FMod;
  std::string FModelEntry;
  // The search path of the game folder as it is when the picker shows.
  TGameSearchPath& GamePath() override {
    FPath.SetFolders({FGameDir, kDefaultBaseFolder, FMod});
    return FPath;
  }
  TGameSearchPath FPath;
  std::string ModelEntry() const override { return FModelEntry; }
};

// Answers modal dialogs: When<T> runs answer on the next visible modal widget
// of type T once its event loop runs. A modal that nobody answers within ten
// seconds fails the test and is rejected, so a fault never hangs the run.
class TModalDriver {
public:
  TModalDriver() {
    FWatchdog.setSingleShot(true);
    QObject::connect(&FWatchdog, &QTimer::timeout, [] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        ADD_FAILURE() << "a modal dialog stayed open: " << dialog->windowTitle().toStdString();
        dialog->reject();
      }
    });
    FWatchdog.start(10000);
  }

  template <class T>
  void When(std::function<void(T*)> answer) {
    auto timer = std::make_unique<QTimer>();
    QTimer* raw = timer.get();
    QObject::connect(raw, &QTimer::timeout, [raw, answer] {
      auto* widget = qobject_cast<T*>(QApplication::activeModalWidget());
      if (widget == nullptr || !widget->isVisible()) return;
      raw->stop();
      answer(widget);
    });
    raw->start(5);
    FTimers.push_back(std::move(timer));
  }

private:
  QTimer FWatchdog;
  std::vector<std::unique_ptr<QTimer>> FTimers;
};

QTreeWidget* Tree(TdlgPK3* dialog) { return dialog->findChild<QTreeWidget*>("tvPK3"); }
QLineEdit* Child(TdlgPK3* dialog, const char* name) { return dialog->findChild<QLineEdit*>(name); }

// The tree as lines: the root, each folder node indented by two spaces
// (quoted, so that the root folder shows), each file node by four.
std::vector<std::string> TreeLines(TdlgPK3& dialog) {
  std::vector<std::string> lines;
  QTreeWidget* tree = Tree(&dialog);
  for (int r = 0; r < tree->topLevelItemCount(); ++r) {
    const QTreeWidgetItem* root = tree->topLevelItem(r);
    lines.push_back(root->text(0).toStdString());
    for (int f = 0; f < root->childCount(); ++f) {
      const QTreeWidgetItem* folder = root->child(f);
      lines.push_back("  \"" + folder->text(0).toStdString() + "\"");
      for (int i = 0; i < folder->childCount(); ++i) lines.push_back("    " + folder->child(i)->text(0).toStdString());
    }
  }
  return lines;
}

QTreeWidgetItem* Node(TdlgPK3* dialog, int folder, int file = -1) {
  QTreeWidgetItem* node = Tree(dialog)->topLevelItem(0)->child(folder);
  return file < 0 ? node : node->child(file);
}

void Click(TdlgPK3* dialog, QTreeWidgetItem* item) {
  QTreeWidget* tree = Tree(dialog);
  tree->scrollToItem(item);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
  QCoreApplication::processEvents(); // what the click set off once it is over
}

void DoubleClick(TdlgPK3* dialog, QTreeWidgetItem* item) {
  Click(dialog, item);
  QTreeWidget* tree = Tree(dialog);
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

void PressOk(TdlgPK3* dialog) { dialog->findChild<QPushButton*>("OKBtn")->click(); }

class PickerDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    Host.FGameDir = Dir.Dir() + "game/";
    TPk3Builder()
        .Add("models/mapobjects/box.md3", "box")
        .Add("models/mapobjects/crate.md3", "crate", TPk3Method::Stored)
        .Add("models/players/body.MD3", "body")
        .Add("models/players/head.skin", "skin")
        .Add("models/players/legs.SKIN", "skin")
        .Add("textures/wall.tga", "tga")
        .Write(Host.FGameDir + "etmain/pak0.pk3");
    MapArchive = Dir.Dir() + "maps/mymap.pk3";
    TPk3Builder()
        .Add("root.md3", "r")
        .Add("models/a/x.MD3", "x")
        .Add("models/b/y.md3", "y")
        .Add("models/a/z.md3", "z")
        .Add("scripts/mymap.shader", "s")
        .Write(MapArchive);
    MainWindow.resize(1000, 800);
    MainWindow.show();
    Dialog = std::make_unique<TdlgPK3>(Host, &MainWindow);
  }

  // Runs the map mode, answering the file dialog with file (after check).
  int RunMapMode(const std::string& file, std::function<void(QFileDialog*)> check = {}) {
    Dialog->Tag = pmMapModel;
    Driver.When<QFileDialog>([file, check](QFileDialog* open) {
      if (check) check(open);
      // Typed into the name box, as a user would (selectFile leaves the box
      // alone once it has the focus).
      open->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(file));
      static_cast<QDialog*>(open)->accept(); // QFileDialog hides its accept()
    });
    return Dialog->exec();
  }

  TTempDir Dir;
  TTestHost Host;
  std::string MapArchive;
  QWidget MainWindow;
  TModalDriver Driver;
  std::unique_ptr<TdlgPK3> Dialog;
};

TEST_F(PickerDialogTest, GameModelsAsATreeAndADoubleClickPicks) {
  Dialog->Tag = pmGameModel;
  Dialog->FMapArchive = "left over";
  Driver.When<TdlgPK3>([this](TdlgPK3* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Select an MD3-model from the game (etmain)");
    EXPECT_EQ(dialog->size(), QSize(733, 481));
    // Centred over the main window; without a window manager the toolkit
    // allows for a guessed frame of a few tens of pixels.
    EXPECT_LE((dialog->frameGeometry().center() - MainWindow.frameGeometry().center()).manhattanLength(), 60);
    EXPECT_TRUE(Tree(dialog)->topLevelItem(0)->isExpanded());
    EXPECT_FALSE(Node(dialog, 0)->isExpanded());
    Click(dialog, Node(dialog, 0));
    DoubleClick(dialog, Node(dialog, 0, 0));
  });
  ASSERT_EQ(Dialog->exec(), QDialog::Accepted);

  EXPECT_EQ(TreeLines(*Dialog), (std::vector<std::string>{"etmain", "  \"models/mapobjects/\"", "    box.md3",
                                                           "    crate.md3", "  \"models/players/\"", "    body.MD3"}));
  EXPECT_EQ(Dialog->FEntryFolder, "models/mapobjects/");
  EXPECT_EQ(Dialog->FMapArchive, "");
  const TPK3Node node = Dialog->SelectedNode();
  EXPECT_TRUE(node.IsFileNode());
  EXPECT_EQ(node.Entry(), "models/mapobjects/box.md3");
}

TEST_F(PickerDialogTest, SkinModeListsSkinsAndForgetsTheMapArchive) {
  Dialog->Tag = pmGameSkin;
  Dialog->FMapArchive = MapArchive;
  Driver.When<TdlgPK3>([](TdlgPK3* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Select a skin from the game (etmain)");
    QTest::keyClick(Tree(dialog), Qt::Key_Escape);
  });
  EXPECT_EQ(Dialog->exec(), QDialog::Rejected);
  EXPECT_EQ(TreeLines(*Dialog),
            (std::vector<std::string>{"etmain", "  \"models/players/\"", "    head.skin", "    legs.SKIN"}));
  EXPECT_EQ(Dialog->FMapArchive, "");
}

TEST_F(PickerDialogTest, MapModeAsksForTheArchiveAndListsEachFolderOnceSorted) {
  const auto check = [this](QFileDialog* open) {
    EXPECT_EQ(open->windowTitle(), "Select a map.pk3");
    // The toolkit folds the two spaces of the description into one.
    EXPECT_EQ(open->nameFilters(), QStringList("Map (.PK3) (*.PK3 *.pk3)"));
    EXPECT_EQ(open->defaultSuffix(), "PK3");
    EXPECT_EQ(open->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(open->directory().absolutePath().toStdString(), Host.FGameDir + "etmain");
  };
  Driver.When<TdlgPK3>([](TdlgPK3* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Select a .PK3");
    Click(dialog, Node(dialog, 0));
    Click(dialog, Node(dialog, 0, 0));
    EXPECT_EQ(dialog->FEntryFolder, "");
    EXPECT_EQ(dialog->SelectedNode().Entry(), "root.md3");
    // Selecting another folder expands it and collapses the one open before.
    Click(dialog, Node(dialog, 2));
    EXPECT_FALSE(Node(dialog, 0)->isExpanded());
    EXPECT_TRUE(Node(dialog, 2)->isExpanded());
    EXPECT_TRUE(Tree(dialog)->topLevelItem(0)->isExpanded());
    Click(dialog, Node(dialog, 2, 0));
    PressOk(dialog);
  });
  ASSERT_EQ(RunMapMode(MapArchive, check), QDialog::Accepted);

  // A folder whose entries are not next to each other in the archive is one
  // node all the same; the entry at the root gets an empty folder node.
  EXPECT_EQ(TreeLines(*Dialog),
            (std::vector<std::string>{"mymap.pk3", "  \"\"", "    root.md3", "  \"models/a/\"", "    x.MD3",
                                      "    z.md3", "  \"models/b/\"", "    y.md3"}));
  EXPECT_EQ(Dialog->FMapArchive, MapArchive);
  EXPECT_EQ(Dialog->FEntryFolder, "models/b/");
  EXPECT_EQ(Dialog->SelectedNode().Entry(), "models/b/y.md3");
}

TEST_F(PickerDialogTest, MapFileDialogStartsWithAnEmptyFileNameEachTime) {
  Driver.When<TdlgPK3>([](TdlgPK3* dialog) { dialog->reject(); });
  ASSERT_EQ(RunMapMode(MapArchive), QDialog::Rejected);
  EXPECT_EQ(Dialog->FMapArchive, MapArchive);

  Driver.When<TdlgPK3>([](TdlgPK3* dialog) { dialog->reject(); });
  RunMapMode(MapArchive, [](QFileDialog* open) {
    EXPECT_EQ(open->findChild<QLineEdit*>("fileNameEdit")->text().toStdString(), "");
    EXPECT_TRUE(open->selectedFiles().isEmpty()) << open->selectedFiles().join(' ').toStdString();
  });
}

TEST_F(PickerDialogTest, KeyboardChoiceClosesWithOkAndLeavesTheFolderEmpty) {
  Dialog->Tag = pmGameModel;
  Driver.When<TdlgPK3>([](TdlgPK3* dialog) {
    QTreeWidget* tree = Tree(dialog);
    for (const Qt::Key key : {Qt::Key_Home, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return})
      QTest::keyClick(tree, key);
  });
  ASSERT_EQ(Dialog->exec(), QDialog::Accepted);
  EXPECT_EQ(Dialog->SelectedNode().Entry(), "models/mapobjects/crate.md3");
  EXPECT_TRUE(Dialog->SelectedNode().IsFileNode());
  EXPECT_EQ(Dialog->FEntryFolder, "");
}

TEST_F(PickerDialogTest, FoldersAndFilesAreSortedIgnoringCaseAndAFilterNarrowsThem) {
  TPk3Builder()
      .Add("models/Zed/b.md3", "1")
      .Add("models/apple/B.md3", "2")
      .Add("models/Zed/A.md3", "3")
      .Add("models/apple/a.md3", "4")
      .Add("models/powerups/ammo.md3", "5")
      .Add("models/apple/c.md3", "6")
      .Add("models/powerups/health.md3", "7")
      .Write(Host.FGameDir + "etmain/pak0.pk3");
  Dialog->Tag = pmGameModel;
  const auto shown = [](TdlgPK3* dialog) {
    std::vector<std::string> lines;
    for (QTreeWidgetItemIterator it(Tree(dialog), QTreeWidgetItemIterator::NotHidden); *it; ++it)
      if ((*it)->parent() != nullptr) lines.push_back((*it)->text(0).toStdString());
    return lines;
  };
  const struct {
    const char* Filter;
    std::vector<std::string> Shown;
  } cases[] = {
      {"", {"models/apple/", "a.md3", "B.md3", "c.md3", "models/powerups/", "ammo.md3", "health.md3", "models/Zed/",
            "A.md3", "b.md3"}},
      {"B.MD3", {"models/apple/", "B.md3", "models/Zed/", "b.md3"}}, // any letter case
      {"ups/he", {"models/powerups/", "health.md3"}},                 // anywhere in the path
      {"zed/a", {"models/Zed/", "A.md3"}},
      {"nothing", {}},
  };
  Driver.When<TdlgPK3>([&](TdlgPK3* dialog) {
    auto* filter = Child(dialog, "eFilter");
    for (const auto& c : cases) {
      filter->setText(QString::fromLatin1(c.Filter));
      EXPECT_EQ(shown(dialog), c.Shown) << c.Filter;
    }
    // Enter in the filter box takes the first file left, Enter again picks it.
    filter->setText("health");
    QTest::keyClick(filter, Qt::Key_Return);
    QTest::keyClick(Tree(dialog), Qt::Key_Return);
  });
  ASSERT_EQ(Dialog->exec(), QDialog::Accepted);
  EXPECT_EQ(Dialog->SelectedNode().Entry(), "models/powerups/health.md3");
}

TEST_F(PickerDialogTest, EnterOpensAFolderAndTheLastFolderIsSelectedAgain) {
  Dialog->Tag = pmGameModel;
  Driver.When<TdlgPK3>([](TdlgPK3* dialog) {
    QTreeWidget* tree = Tree(dialog);
    tree->setFocus();
    tree->setCurrentItem(Node(dialog, 1)); // models/players/
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible()); // a folder opens, the dialog stays
    EXPECT_TRUE(Node(dialog, 1)->isExpanded());
    EXPECT_EQ(tree->currentItem(), Node(dialog, 1, 0));
    QTest::keyClick(tree, Qt::Key_Return);
  });
  ASSERT_EQ(Dialog->exec(), QDialog::Accepted);
  EXPECT_EQ(Dialog->SelectedNode().Entry(), "models/players/body.MD3");

  // Shown again for the same archive: that folder is selected and open.
  Driver.When<TdlgPK3>([](TdlgPK3* dialog) {
    EXPECT_EQ(Tree(dialog)->currentItem(), Node(dialog, 1));
    EXPECT_TRUE(Node(dialog, 1)->isExpanded());
    dialog->reject();
  });
  EXPECT_EQ(Dialog->exec(), QDialog::Rejected);
}

TEST_F(PickerDialogTest, SkinPickerPutsTheLoadedModelsSkinsFirstItsPartOnTop) {
  TPk3Builder()
      .Add("models/a/x.skin", "1")
      .Add("models/players/body.skin", "2")
      .Add("models/players/head_red.skin", "3")
      .Add("models/players/head.skin", "4")
      .Add("models/players/legs.skin", "5")
      .Write(Host.FGameDir + "etmain/pak0.pk3");
  Host.FModelEntry = "models/players/head.md3";
  Dialog->Tag = pmGameSkin;
  Driver.When<TdlgPK3>([](TdlgPK3* dialog) {
    EXPECT_TRUE(Node(dialog, 0)->isExpanded());
    EXPECT_EQ(Tree(dialog)->currentItem(), Node(dialog, 0, 0));
    dialog->reject();
  });
  EXPECT_EQ(Dialog->exec(), QDialog::Rejected);
  EXPECT_EQ(TreeLines(*Dialog),
            (std::vector<std::string>{"etmain", "  \"models/players/\"", "    head.skin", "    head_red.skin",
                                      "    body.skin", "    legs.skin", "  \"models/a/\"", "    x.skin"}));
}

TEST_F(PickerDialogTest, OkOnAFolderNodeGivesNoFileNode) {
  Dialog->Tag = pmGameModel;
  Driver.When<TdlgPK3>([](TdlgPK3* dialog) {
    Click(dialog, Node(dialog, 1));
    PressOk(dialog);
  });
  ASSERT_EQ(Dialog->exec(), QDialog::Accepted);
  const TPK3Node node = Dialog->SelectedNode();
  EXPECT_TRUE(node.Exists);
  EXPECT_TRUE(node.HasChildren);
  EXPECT_FALSE(node.IsFileNode());
  EXPECT_EQ(Dialog->FEntryFolder, "");
}

TEST_F(PickerDialogTest, NothingToListClosesWithCancelByItself) {
  TPk3Builder().Add("textures/wall.tga", "tga").Write(Host.FGameDir + "etmain/pak0.pk3");
  Dialog->Tag = pmGameModel;
  EXPECT_EQ(Dialog->exec(), QDialog::Rejected);
  EXPECT_EQ(TreeLines(*Dialog), std::vector<std::string>{"etmain"});

  // Map mode with the file dialog cancelled: the same, with an empty tree.
  Dialog->Tag = pmMapModel;
  Driver.When<QFileDialog>([](QFileDialog* open) { open->reject(); });
  EXPECT_EQ(Dialog->exec(), QDialog::Rejected);
  EXPECT_TRUE(TreeLines(*Dialog).empty());
  EXPECT_EQ(Dialog->FMapArchive, "");
}

TEST_F(PickerDialogTest, ArchiveErrorsReachTheCaller) {
  // A game without archives lists nothing: the picker closes as cancelled.
  std::filesystem::remove(Host.FGameDir + "etmain/pak0.pk3");
  Dialog->Tag = pmGameModel;
  EXPECT_EQ(Dialog->exec(), QDialog::Rejected);
  EXPECT_FALSE(Dialog->isVisible());

  const std::string broken = Dir.WriteFile("maps/broken.pk3", "not a zip");
  EXPECT_THROW(RunMapMode(broken), std::runtime_error);
  EXPECT_FALSE(Dialog->isVisible());
}

} // namespace

// The whole search path as one tree: each file once, the copy the game reads
// (a later archive's, the mod's), its archive beside it and what it replaces.
TEST_F(PickerDialogTest, GameModelsOfEveryArchiveAndTheModWithTheirArchives) {
  TPk3Builder().Add("models/mapobjects/BOX.md3", "patched").Write(Host.FGameDir + "etmain/pak1.pk3");
  TPk3Builder().Add("models/mapobjects/new.md3", "new").Write(Host.FGameDir + "mymod/zmod.pk3");
  Host.FMod = "mymod";
  Dialog->Tag = pmGameModel;
  Driver.When<TdlgPK3>([](TdlgPK3* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Select an MD3-model from the game (etmain + mymod)");
    DoubleClick(dialog, Node(dialog, 0, 0));
  });
  ASSERT_EQ(Dialog->exec(), QDialog::Accepted);
  std::vector<std::string> rows;
  const QTreeWidgetItem* folder = Node(Dialog.get(), 0);
  for (int i = 0; i < folder->childCount(); ++i)
    rows.push_back(folder->child(i)->text(0).toStdString() + " | " + folder->child(i)->text(1).toStdString() + " | " +
                   folder->child(i)->toolTip(0).toStdString());
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "BOX.md3 | pak1.pk3 (replaces pak0.pk3) | pak1.pk3/models/mapobjects/BOX.md3",
                      "crate.md3 | pak0.pk3 | pak0.pk3/models/mapobjects/crate.md3",
                      "new.md3 | mymod/zmod.pk3 | mymod/zmod.pk3/models/mapobjects/new.md3"}));
  EXPECT_EQ(Dialog->SelectedNode().Entry(), "models/mapobjects/BOX.md3");
}

// The player folders: those right under models/players/ that hold a lower
// part (any letter case), each a node to pick under one folder node; an
// archive without a player closes the picker as cancelled.
TEST_F(PickerDialogTest, PlayerModeListsTheFoldersThatHoldALowerPart) {
  const std::string archive = Host.FGameDir + "etmain/pak0.pk3";
  TPk3Builder()
      .Add("models/players/zed/lower.md3", "l")
      .Add("models/players/zed/upper.md3", "u")
      .Add("models/players/Ann/LOWER.MD3", "l")
      .Add("models/players/headless/head.md3", "h")
      .Add("models/players/deep/er/lower.md3", "l")
      .Add("models/lower.md3", "l")
      .Write(archive);
  Dialog->Tag = pmGamePlayer;
  Driver.When<TdlgPK3>([](TdlgPK3* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Select a player from the game (etmain)");
    EXPECT_TRUE(Node(dialog, 0)->isExpanded());
    DoubleClick(dialog, Node(dialog, 0, 1));
  });
  ASSERT_EQ(Dialog->exec(), QDialog::Accepted);
  EXPECT_EQ(TreeLines(*Dialog),
            (std::vector<std::string>{"etmain", "  \"models/players/\"", "    Ann/", "    zed/"}));
  const TPK3Node node = Dialog->SelectedNode();
  EXPECT_TRUE(node.IsFileNode());
  EXPECT_EQ(node.Entry(), "models/players/zed/");

  TPk3Builder().Add("models/players/headless/head.md3", "h").Write(archive);
  EXPECT_EQ(Dialog->exec(), QDialog::Rejected);
}
