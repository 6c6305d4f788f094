// Start-up and shut-down of the main window: the first-show game folder
// question, the stored game folder, the extraction folders, a missing
// "textures" folder.
#include "tests/app/AppTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The captions of the pages the tab bar shows.
QStringList VisiblePages(const TForm1& window) {
  auto* tabs = Child<QTabWidget>(&window, "pcTabs");
  QStringList pages;
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->isTabVisible(i)) pages << tabs->tabText(i);
  return pages;
}

bool GameCommandsEnabled(const TForm1& window) {
  const bool load = Child<QAction>(&window, "actionFileLoadfrompk3")->isEnabled();
  EXPECT_EQ(load, Child<QAction>(&window, "actionFileSelectSkinfrompk3")->isEnabled());
  return load;
}

} // namespace

TEST(Startup, CreatedWindowShowsGeneralPageWithHiddenGroupsAndTicks) {
  TProgramFolder program;
  const auto window = OpenWindow(program);
  EXPECT_EQ(window->windowTitle(), "Pelorim v1.00");
  EXPECT_EQ(window->minimumSize(), QSize(808, 665));
  EXPECT_EQ(window->size(), QSize(808, 665));
  EXPECT_EQ(VisiblePages(*window), QStringList({"General", "Animation", "Tags", "Surfaces", "View"}));
  EXPECT_EQ(Child<QTabWidget>(window.get(), "pcTabs")->currentWidget()->objectName(), "tabGeneral");
  for (const char* group : {"gbCopyFrames", "gbAddingTags"}) {
    EXPECT_TRUE(Child<QGroupBox>(window.get(), group)->isHidden()) << group;
    EXPECT_FALSE(Child<QGroupBox>(window.get(), group)->isEnabled()) << group;
  }
  for (const char* box : {"cbConfirmChanges", "cbLightingEnabled", "cbShowTags"})
    EXPECT_TRUE(Child<QCheckBox>(window.get(), box)->isChecked()) << box;
  EXPECT_TRUE(Child<QLineEdit>(window.get(), "leGameDir")->isReadOnly());
  // No model, so no frames to choose from.
  EXPECT_FALSE(Child<QComboBox>(window.get(), "cbTagFrameNr")->isEnabled());
}

TEST(Startup, FirstStartAsksForTheGameFolderAndShowsHelpAloneWhenCancelled) {
  TProgramFolder program;
  TForm1 window(program.ProgramFile());
  QString caption;
  TModalAnswer<QFileDialog> picker([&caption](QFileDialog* dialog) {
    caption = dialog->windowTitle();
    dialog->reject();
  });
  window.show();
  ASSERT_TRUE(WaitUntil([&] { return picker.Answered() && VisiblePages(window) == QStringList({"Help"}); }));
  EXPECT_EQ(caption, "Select path to \"Wolfenstein - Enemy Territory\"");
  EXPECT_EQ(Child<QTabWidget>(&window, "pcTabs")->currentWidget()->objectName(), "tabHelp");
  EXPECT_FALSE(GameCommandsEnabled(window));
  EXPECT_EQ(Child<QLineEdit>(&window, "leGameDir")->text(), "");
}

TEST(Startup, GameFolderChosenAtFirstStartIsTakenOnlyWhenItHoldsTheGame) {
  struct Case {
    const char* folder;
    bool holdsGame;
  };
  for (const Case& c : {Case{"et", true}, Case{"empty", false}}) {
    SCOPED_TRACE(c.folder);
    TProgramFolder program;
    const std::string folder = c.holdsGame ? MakeGameFolder(program, c.folder) : program.Dir() + c.folder;
    fs::create_directories(folder);
    TForm1 window(program.ProgramFile());
    TModalAnswer<QFileDialog> picker([&folder](QFileDialog* dialog) {
      Choose(dialog, folder);
    });
    window.show();
    ASSERT_TRUE(WaitUntil([&] { return picker.Answered() && VisiblePages(window) == QStringList({"Help"}); }));
    EXPECT_EQ(GameCommandsEnabled(window), c.holdsGame);
    EXPECT_EQ(Child<QLineEdit>(&window, "leGameDir")->text().toStdString(), c.holdsGame ? folder + "/" : "");
    window.close();
    EXPECT_NE(program.ReadSettings().find("GameDir=" + (c.holdsGame ? folder + "/" : "") + "\n"), std::string::npos)
        << program.ReadSettings();
  }
}

TEST(Startup, StoredGameFolderIsCheckedAgainWhenShown) {
  TProgramFolder program;
  const std::string game = MakeGameFolder(program, "Spiele ü") + "/";
  const std::string plain = program.Dir() + "plain/";
  fs::create_directories(plain);
  struct Case {
    std::string stored;
    bool enabled;       // the Game commands
    std::string shown;  // leGameDir
  };
  for (const Case& c : {Case{game, true, game}, Case{plain, true, ""}}) {
    SCOPED_TRACE(c.stored);
    program.WriteSettings("[Game]\nGameDir=" + c.stored + "\n");
    TForm1 window(program.ProgramFile());
    window.show();
    ASSERT_TRUE(WaitUntil([&] { return GameCommandsEnabled(window); }));
    EXPECT_EQ(Child<QLineEdit>(&window, "leGameDir")->text().toStdString(), c.shown);
    EXPECT_EQ(VisiblePages(window).size(), 5);
  }
}

TEST(Startup, StoredGameFolderThatIsGoneIsDroppedAndAskedForAgain) {
  TProgramFolder program;
  program.WriteSettings("[Game]\nGameDir=" + program.Dir() + "gone/\n");
  TForm1 window(program.ProgramFile());
  TModalAnswer<QFileDialog> picker([](QFileDialog* dialog) { dialog->reject(); });
  window.show();
  ASSERT_TRUE(WaitUntil([&] { return picker.Answered() && VisiblePages(window) == QStringList({"Help"}); }));
  EXPECT_FALSE(GameCommandsEnabled(window));
  window.close();
  EXPECT_NE(program.ReadSettings().find("GameDir=\n"), std::string::npos) << program.ReadSettings();
}

TEST(Startup, LeftoversInTmpAreGoneAndTmpIsRemovedAtTheEnd) {
  TProgramFolder program;
  program.WriteFile("tmp/models/old.md3", "old");
  program.WriteFile("tmp/tmpmap/scripts/old.shader", "old");
  program.WriteFile("tmp/loose.txt", "old");
  // A link inside tmp goes, the folder it points to stays.
  const std::string outside = program.WriteFile("outside/keep.txt", "keep");
  fs::create_directory_symlink(program.Dir() + "outside", program.Dir() + "tmp/link");
  {
    const auto window = OpenWindow(program);
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(program.Dir() + "tmp"))
      left.push_back(fs::relative(entry.path(), program.Dir() + "tmp").string());
    EXPECT_EQ(left, std::vector<std::string>({"tmpmap"}));
  }
  EXPECT_FALSE(fs::exists(program.Dir() + "tmp"));
  EXPECT_TRUE(fs::exists(outside));
}

TEST(Startup, MissingTexturesFolderTellsTheUserAndEndsTheProgramWithoutWritingSettings) {
  TProgramFolder program(false);
  QString text;
  TModalAnswer<QMessageBox> box([&text](QMessageBox* message) {
    text = message->text();
    message->accept();
  });
  TForm1 window(program.ProgramFile());
  ASSERT_TRUE(box.Answered());
  EXPECT_EQ(text, "This application is not installed correctly.\n"
                  "Copy the .exe and the subdirectory \"textures\" into its own directory");
  // The request to end was posted: the event loop ends as soon as it runs.
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  watchdog.start(10000);
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_FALSE(fs::exists(program.SettingsFile()));
}
