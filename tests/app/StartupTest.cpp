// Start-up and shut-down of the main window: the first-show game folder
// question, the stored game folder, the extraction folders, a missing
// "textures" folder.
#include "app/GLPanel.h"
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

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The captions of the pages the tab bar shows.
QStringList VisiblePages(const TForm1& window) {
  auto* tabs = Child<QTabWidget>(&window, "pcTabs");
  QStringList pages;
  // count() includes the hidden pages, so each one is tested for visibility. The captions come out
  // in tab order, which matters because the tests compare the whole list.
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->isTabVisible(i)) pages << tabs->tabText(i);
  return pages;
}

// Answers for both pk3 commands by reading one and expecting the other to agree. When it is polled
// inside WaitUntil, the comparison runs on every poll, so a single moment of disagreement already
// fails the test.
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
  EXPECT_EQ(VisiblePages(*window), QStringList({"General", "Animation", "Tags", "Surfaces", "Problems", "View"}));
  EXPECT_EQ(Child<QTabWidget>(window.get(), "pcTabs")->currentWidget()->objectName(), "tabGeneral");
  for (const char* group : {"gbCopyFrames", "gbAddingTags"}) {
    // isHidden() is true only for a widget that was hidden itself. !isVisible() would also hold
    // for a group that merely sits on a page not in front, and would prove nothing here.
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
  // Set up before show(), so that it is in place when the question comes up. The caption is copied
  // before reject(), while the dialog is certainly still there.
  TModalAnswer<QFileDialog> picker([&caption](QFileDialog* dialog) {
    caption = dialog->windowTitle();
    dialog->reject();
  });
  window.show();
  // An answered dialog does not yet show that the window has acted on the answer, so the wait also
  // asks for the pages that result from it.
  ASSERT_TRUE(WaitUntil([&] { return picker.Answered() && VisiblePages(window) == QStringList({"Help"}); }));
  // It names the game a new user sets up, whichever it is.
  EXPECT_EQ(caption, "Select the game folder (Enemy Territory's, or another id Tech 3 game's)");
  EXPECT_EQ(Child<QTabWidget>(&window, "pcTabs")->currentWidget()->objectName(), "tabHelp");
  EXPECT_FALSE(GameCommandsEnabled(window));
  EXPECT_EQ(Child<QLineEdit>(&window, "leGameDir")->text(), "");
}

TEST(Startup, GameFolderChosenAtFirstStartIsTakenOnlyWhenItHoldsTheGame) {
  struct Case {
    const char* folder;
    bool holdsGame;
  };
  // Each case gets its own program folder and window, so the settings written by the "et" pass
  // cannot reach the "empty" pass, which must also count as a first start.
  for (const Case& c : {Case{"et", true}, Case{"empty", false}}) {
    SCOPED_TRACE(c.folder);
    TProgramFolder program;
    const std::string folder = c.holdsGame ? MakeGameFolder(program, c.folder) : program.Dir() + c.folder;
    // Needed for the folder without the game, whose path is only put together above; for a folder
    // that already exists it does nothing.
    fs::create_directories(folder);
    TForm1 window(program.ProgramFile());
    TModalAnswer<QFileDialog> picker([&folder](QFileDialog* dialog) {
      Choose(dialog, folder);
    });
    // A folder without the game is refused with a message.
    TModalAnswer<QMessageBox> refusal([](QMessageBox* box) { box->accept(); });
    window.show();
    // With the game the empty View says how to load a model; without, Help alone.
    const QStringList pages = c.holdsGame ? QStringList({"General", "Animation", "Tags", "Surfaces", "Problems", "View"})
                                          : QStringList({"Help"});
    ASSERT_TRUE(WaitUntil([&] { return picker.Answered() && window.Started() && VisiblePages(window) == pages; }));
    EXPECT_EQ(Child<QTabWidget>(&window, "pcTabs")->currentWidget()->objectName(), c.holdsGame ? "tabView" : "tabHelp");
    if (c.holdsGame) {
      auto* panel = Child<TGLPanel>(&window, "glPanel");
      ASSERT_TRUE(WaitUntil([&] { return panel->Hint().startsWith("No model loaded."); })) << panel->Hint().toStdString();
      EXPECT_TRUE(panel->Hint().contains("or drop a model file here"));
    }
    // The answerer waits in both cases, so this also proves that no message appeared for the
    // folder that holds the game.
    EXPECT_EQ(refusal.Answered(), !c.holdsGame);
    EXPECT_EQ(GameCommandsEnabled(window), c.holdsGame);
    EXPECT_EQ(Child<QLineEdit>(&window, "leGameDir")->text().toStdString(), c.holdsGame ? folder + "/" : "");
    window.close();
    // Read after close(), which writes the settings. The line end belongs to the search text: for
    // the refused folder "GameDir=\n" matches only an empty value, where "GameDir=" alone would
    // match any path.
    EXPECT_NE(program.ReadSettings().find("GameDir=" + (c.holdsGame ? folder + "/" : "") + "\n"), std::string::npos)
        << program.ReadSettings();
  }
}

// Two stored folders that both exist, one with the game and one without. Both leave the Game
// commands enabled, but the one without the game is shown as an empty path. That differs from a
// folder without the game picked at first start, which leaves the commands disabled.
TEST(Startup, StoredGameFolderIsCheckedAgainWhenShown) {
  TProgramFolder program;
  // The space and the non-ASCII letter make the path prove its way through the settings file and
  // the line edit unchanged.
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
    // Written before the window is constructed, and anew on each pass, because both cases share
    // one program folder.
    program.WriteSettings("[Game]\nGameDir=" + c.stored + "\n");
    TForm1 window(program.ProgramFile());
    window.show();
    ASSERT_TRUE(WaitUntil([&] { return GameCommandsEnabled(window); }));
    EXPECT_EQ(Child<QLineEdit>(&window, "leGameDir")->text().toStdString(), c.shown);
    EXPECT_EQ(VisiblePages(window).size(), 6);
  }
}

TEST(Startup, StoredGameFolderThatIsGoneIsDroppedAndAskedForAgain) {
  TProgramFolder program;
  // The folder "gone" is never created, so the setting names a path that does not exist.
  program.WriteSettings("[Game]\nGameDir=" + program.Dir() + "gone/\n");
  TForm1 window(program.ProgramFile());
  TModalAnswer<QFileDialog> picker([](QFileDialog* dialog) { dialog->reject(); });
  window.show();
  ASSERT_TRUE(WaitUntil([&] { return picker.Answered() && VisiblePages(window) == QStringList({"Help"}); }));
  EXPECT_FALSE(GameCommandsEnabled(window));
  window.close();
  EXPECT_NE(program.ReadSettings().find("GameDir=\n"), std::string::npos) << program.ReadSettings();
}

namespace {

// Every file and folder under root, relative to it, sorted.
std::vector<std::string> Contents(const std::string& root) {
  std::vector<std::string> found;
  // The iterator does not descend into linked folders, and it throws if root is missing. Its order
  // is unspecified, hence the sort before lists are compared.
  for (const auto& entry : fs::recursive_directory_iterator(root))
    found.push_back(fs::relative(entry.path(), root).string());
  std::sort(found.begin(), found.end());
  return found;
}

// The folders beside the program whose names start with "tmp".
std::vector<std::string> ExtractionFolders(const TProgramFolder& program) {
  std::vector<std::string> folders;
  // rfind with position 0 can match only at the start of the name, so it is a prefix test. After
  // sorting, a plain "tmp" comes before any "tmp-..." name, and the tests rely on that when they
  // index the result.
  for (const auto& entry : fs::directory_iterator(program.Dir()))
    if (entry.is_directory() && entry.path().filename().string().rfind("tmp", 0) == 0)
      folders.push_back(entry.path().filename().string());
  std::sort(folders.begin(), folders.end());
  return folders;
}

} // namespace

TEST(Startup, LeftoversInTheProgramsTmpAreGoneAndTmpIsRemovedAtTheEnd) {
  TProgramFolder program;
  // This marker is what sets the folder apart from the one in the next test, which has no marker
  // and keeps its files.
  program.WriteFile("tmp/.pelorim-tmp", ""); // an earlier run made it
  program.WriteFile("tmp/models/old.md3", "old");
  program.WriteFile("tmp/tmpmap/scripts/old.shader", "old");
  program.WriteFile("tmp/loose.txt", "old");
  // A link inside tmp goes, the folder it points to stays.
  const std::string outside = program.WriteFile("outside/keep.txt", "keep");
  fs::create_directory_symlink(program.Dir() + "outside", program.Dir() + "tmp/link");
  {
    // The inner scope destroys the window at its closing brace, so the checks after it see the
    // state once the program has ended.
    const auto window = OpenWindow(program);
    EXPECT_EQ(Contents(program.Dir() + "tmp"), (std::vector<std::string>{".pelorim-tmp", "tmpmap"}));
  }
  EXPECT_FALSE(fs::exists(program.Dir() + "tmp"));
  EXPECT_TRUE(fs::exists(outside));
}

TEST(Startup, ATmpTheProgramDidNotMakeIsNeverTouched) {
  TProgramFolder program;
  program.WriteFile("tmp/notes.txt", "the user's own");
  program.WriteFile("tmp/models/mine.md3", "mine");
  {
    const auto window = OpenWindow(program);
    const std::vector<std::string> folders = ExtractionFolders(program);
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0], "tmp");
    // Only the prefix is checked; the rest of the name is left open.
    EXPECT_EQ(folders[1].rfind("tmp-", 0), 0u) << folders[1]; // this run's own
    EXPECT_EQ(Contents(program.Dir() + folders[1]), (std::vector<std::string>{".pelorim-tmp", "tmpmap"}));
  }
  EXPECT_EQ(ExtractionFolders(program), std::vector<std::string>{"tmp"});
  EXPECT_EQ(Contents(program.Dir() + "tmp"), (std::vector<std::string>{"models", "models/mine.md3", "notes.txt"}));
}

TEST(Startup, ASecondCopyGetsAFolderOfItsOwnAndLeavesTheFirstCopysFiles) {
  TProgramFolder program;
  // Stays open throughout the second copy's life. A folder in use must survive both the start and
  // the end of another copy, although it lies where leftovers would be cleared.
  const auto first = OpenWindow(program);
  const std::string extracted = program.WriteFile("tmp/models/box.md3", "extracted by the first copy");
  {
    const auto second = OpenWindow(program);
    const std::vector<std::string> folders = ExtractionFolders(program);
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[1].rfind("tmp-", 0), 0u) << folders[1];
    // Gives the second copy's folder some content, so its removal at the end has to cope with a
    // folder that is not empty.
    program.WriteFile(folders[1] + "/models/other.md3", "extracted by the second copy");
  }
  EXPECT_EQ(ExtractionFolders(program), std::vector<std::string>{"tmp"});
  EXPECT_TRUE(fs::exists(extracted));
  first->close();
}

TEST(Startup, MissingTexturesFolderTellsTheUserAndEndsTheProgramWithoutWritingSettings) {
  TProgramFolder program(false);
  QString text;
  TModalAnswer<QMessageBox> box([&text](QMessageBox* message) {
    text = message->text();
    message->accept();
  });
  TForm1 window(program.ProgramFile());
  // Checked without show() or an event loop: the message has to come, and be answered, within the
  // constructor.
  ASSERT_TRUE(box.Answered());
  EXPECT_EQ(text, "This application is not installed correctly.\n"
                  "Copy the .exe and the subdirectory \"textures\" into its own directory");
  // The request to end was posted: the event loop ends as soon as it runs.
  QTimer watchdog;
  // Ends the loop with code 1 after ten seconds, so a request to end that never arrives fails the
  // comparison with 0 instead of hanging the test run.
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  watchdog.start(10000);
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_FALSE(fs::exists(program.SettingsFile()));
}
