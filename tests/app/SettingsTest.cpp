// The settings file: what is read at start-up and how it is written back
// when the window closes.
#include "archive/Unit2.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/Md3Builder.h"
#include "tests/support/Pk3Builder.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Any one entry leads to the whole menu through its action group, so the entries need not be
// listed here. An entry must be checked when this is called: checkedAction() gives null otherwise,
// and the name is read from it at once.
std::string CheckedGammaEntry(const TForm1& window) {
  auto* one = Child<QAction>(&window, "menuViewGammaSW1");
  return one->actionGroup()->checkedAction()->objectName().toStdString();
}

// Keeps the order of the list and its empty entries, so comparing the result with a QStringList
// also checks order and count.
QStringList Lines(const QComboBox* list) {
  QStringList lines;
  for (int i = 0; i < list->count(); ++i) lines << list->itemText(i);
  return lines;
}

// Whether the written settings hold "key=value" in section.
bool Holds(const std::string& written, const std::string& section, const std::string& entry) {
  // The header is matched with its line end, so "[Game]" alone on its line counts. The newline
  // closing it also serves as the one the entry search starts with, so the section's first entry
  // is found as well.
  const std::size_t start = written.find("[" + section + "]\n");
  if (start == std::string::npos) return false;
  const std::size_t end = written.find("\n[", start + 1);
  // The entry must fill a whole line: "Rules=" matches an empty value only and not "Rules=etl".
  // The same line in a later section lies past end and is refused. For the last section end is
  // npos, the largest value, so the comparison still holds.
  const std::size_t at = written.find("\n" + entry + "\n", start);
  return at != std::string::npos && at < end;
}

// Lines in more land in [Game] unless they open a section of their own. Each needs its own
// newline, as none is added after them.
std::string FolderSettings(const std::string& gameDir, const std::string& more) {
  return "[Game]\nGameDir=" + gameDir + "\n" + more;
}

} // namespace

TEST(Settings, LightingAndOverbrightAreReadAtStartAndWrittenOnClose) {
  struct TCase {
    const char* Stored;
    bool Lighting, Overbright;
  };
  // The rows cover no section at all, each switch set against its default, both set to their
  // defaults, and values that are neither "0" nor "1".
  const TCase cases[] = {
      {"", true, false}, // the game lights every model; the game in a window has no overbright
      {"[View]\nLighting=0\nOverbright=1\n", false, true},
      {"[View]\nLighting=1\nOverbright=0\n", true, false},
      {"[View]\nLighting=no\nOverbright=yes\n", true, false}, // only "0" and "1" turn them from the default
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Stored);
    // A new folder for each row, so the settings written by one row's close cannot reach the next.
    TProgramFolder program;
    auto window = OpenWindow(program, c.Stored);
    // Lighting shows in two places, the menu and the check box, and both must follow the stored
    // value. Overbright is looked at in the menu only.
    EXPECT_EQ(Child<QAction>(window.get(), "actionViewLighting")->isChecked(), c.Lighting);
    EXPECT_EQ(Child<QCheckBox>(window.get(), "cbLightingEnabled")->isChecked(), c.Lighting);
    EXPECT_EQ(Child<QAction>(window.get(), "actionViewOverbright")->isChecked(), c.Overbright);
    // Turned the other way by the user, they come back so at the next start.
    Child<QAction>(window.get(), "actionViewLighting")->trigger();
    // Triggering flips a checkable action, so from here on the expected values are the opposite of
    // the row's. The second row starts with lighting off and overbright on, and must write
    // "Lighting=1" and "Overbright=0".
    Child<QAction>(window.get(), "actionViewOverbright")->trigger();
    window->close();
    // Read only after close(), which is when the settings are written.
    const std::string written = program.ReadSettings();
    EXPECT_TRUE(Holds(written, "View", c.Lighting ? "Lighting=0" : "Lighting=1")) << written;
    EXPECT_TRUE(Holds(written, "View", c.Overbright ? "Overbright=0" : "Overbright=1")) << written;
    // The new window is made before the assignment destroys the old one, so the old window must
    // already be closed and its settings written by now.
    window = ReopenWindow(program);
    EXPECT_EQ(Child<QAction>(window.get(), "actionViewLighting")->isChecked(), !c.Lighting);
    EXPECT_EQ(Child<QCheckBox>(window.get(), "cbLightingEnabled")->isChecked(), !c.Lighting);
    EXPECT_EQ(Child<QAction>(window.get(), "actionViewOverbright")->isChecked(), !c.Overbright);
  }
}

TEST(Settings, GameBaseAndModAreReadAtStartAndWrittenOnClose) {
  TProgramFolder program;
  const std::string et = MakeGameFolder(program, "et") + "/";
  const std::string both = MakeGameFolder(program, "both") + "/";
  // Only this folder gets a second base and a mod, each with an archive in it. That lets the same
  // stored lines be accepted here and turned down for "et".
  TPk3Builder().Add("readme.txt", "q3\n").Write(both + "baseq3/pak0.pk3");
  TPk3Builder().Add("readme.txt", "mod\n").Write(both + "q3mod/z.pk3");
  struct TCase {
    std::string GameDir, Stored;
    std::string Base, Mod; // as used and written back
  };
  // The second row is the one whose stored names are both used. The others must fall back, to the
  // base the folder has or to no mod.
  const TCase cases[] = {
      {et, "", "etmain", ""},
      {both, "Base=baseq3\nMod=q3mod\n", "baseq3", "q3mod"},
      {et, "Base=baseq3\n", "etmain", ""},       // a base the folder lacks: the one it has
      {et, "Base=../both/baseq3\n", "etmain", ""}, // no folder name
      {et, "Mod=q3mod\n", "etmain", ""},         // a mod the folder lacks
      {both, "Mod=../q3mod\n", "etmain", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.GameDir + " " + c.Stored);
    // The rows share one program folder, so the file is replaced before each start; otherwise the
    // previous row's close would decide what is read.
    program.WriteSettings(FolderSettings(c.GameDir, c.Stored));
    const auto window = ReopenWindow(program);
    EXPECT_EQ(Child<QLineEdit>(window.get(), "leGameDir")->text().toStdString(), c.GameDir);
    EXPECT_EQ(Child<QLineEdit>(window.get(), "leGameMod")->text().toStdString(), c.Mod);
    window->close();
    const std::string written = program.ReadSettings();
    // The name in use is written, not the one stored: "Base=baseq3" for the "et" folder comes back
    // as "Base=etmain".
    EXPECT_TRUE(Holds(written, "Game", "Base=" + c.Base)) << written;
    // Without a mod the key is still written, with nothing after the "=". A refused name left in
    // the file would fail here.
    EXPECT_TRUE(Holds(written, "Game", "Mod=" + c.Mod)) << written;
  }
}

TEST(Settings, ModDialogOffersTheFoldersBesideTheBaseAndThePickerListsTheChosenMod) {
  TProgramFolder program;
  const std::string game = program.Dir() + "game/";
  TMd3Builder model;
  model.AddFrames(1);
  TPk3Builder().Add("models/base.md3", model.Build()).Write(game + "etmain/pak0.pk3");
  TPk3Builder().Add("models/packed.md3", model.Build()).Write(game + "packed/z.pk3"); // a mod of archives
  program.WriteFile("game/loose/models/loose.md3", model.Build());                   // a mod of loose models
  program.WriteFile("game/docs/readme.txt", "no mod\n");                              // neither
  program.WriteSettings(FolderSettings(game, ""));
  const auto window = ReopenWindow(program);

  QStringList offered;
  QString current;
  // The answer is set up before the command is triggered, because the dialog is modal and has to
  // be answered while it is open. The last argument accepts only the dialog with this object name.
  TModalAnswer<QInputDialog> dialog(
      [&](QInputDialog* picker) {
        auto* list = picker->findChild<QComboBox*>();
        for (int i = 0; i < list->count(); ++i) offered << list->itemText(i);
        current = list->currentText();
        // findText() gives -1 for a name not in the list, which would leave nothing selected; the
        // mod name checked below would then not be "packed".
        list->setCurrentIndex(list->findText("packed"));
        picker->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
      },
      10000, [](QInputDialog* picker) { return picker->objectName() == "SelectModDialog"; });
  Child<QAction>(window.get(), "actionSettingsMod")->trigger();
  ASSERT_TRUE(dialog.Answered());
  EXPECT_EQ(offered, QStringList({"(none)", "loose", "packed"}));
  EXPECT_EQ(current, "(none)");
  EXPECT_EQ(Child<QLineEdit>(window.get(), "leGameMod")->text(), "packed");
  EXPECT_EQ(window->statusBar()->currentMessage(), "Mod set to packed");

  // The picker lists the base's files and the mod's, not the other folder's.
  QStringList listed;
  TModalAnswer<TdlgPK3> picker([&listed](TdlgPK3* shown) {
    auto* tree = shown->findChild<QTreeWidget*>("tvPK3");
    // The files sit below folder nodes, hence the recursive search. Names are collected in the
    // order of this loop, so the comparison below tests which files are present, not how the tree
    // sorts them.
    for (const char* name : {"base.md3", "packed.md3", "loose.md3"})
      if (!tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive).isEmpty()) listed << name;
    Child<QPushButton>(shown, "CancelBtn")->click();
  });
  Child<QAction>(window.get(), "actionFileLoadfrompk3")->trigger();
  ASSERT_TRUE(picker.Answered());
  EXPECT_EQ(listed, QStringList({"base.md3", "packed.md3"}));

  // The next time the dialog offers the mod in use.
  TModalAnswer<QInputDialog> again([&current](QInputDialog* shown) {
    // Overwrites the "(none)" kept from the first dialog, so the check below sees what this one
    // preselects.
    current = shown->findChild<QComboBox*>()->currentText();
    shown->reject();
  });
  Child<QAction>(window.get(), "actionSettingsMod")->trigger();
  ASSERT_TRUE(again.Answered());
  EXPECT_EQ(current, "packed");
  EXPECT_EQ(Child<QLineEdit>(window.get(), "leGameMod")->text(), "packed") << "a cancelled dialog changes nothing";
}

TEST(Settings, GammaChecksOnlyAnExactEntryAndIsWrittenBackInTheGeneralFormat) {
  struct Case {
    const char* stored; // nullptr: no Gamma key
    const char* checked;
    const char* written;
  };
  const Case cases[] = {
      {nullptr, "menuViewGammaSW1", "1"},
      {"1.5", "menuViewGammaSW1_5", "1.5"},
      {"5", "menuViewGammaSW5", "5"},
      {"4.50", "menuViewGammaSW4_5", "4.5"},
      {"1.2", "menuViewGammaSW1", "1.20000004768372"}, // used as it is, no entry checked but the default
      {"abc", "menuViewGammaSW1", "1"},
      {"2.5x", "menuViewGammaSW1", "1"}, // the whole value must be a number
      {"2,5", "menuViewGammaSW1", "1"},  // "." is the separator
      {"", "menuViewGammaSW1", "1"},
      {"+1.5", "menuViewGammaSW1_5", "1.5"},  // a sign before the number, "+" as well as "-"
      {"+-1.5", "menuViewGammaSW1", "1"},
      {"3.5e38", "menuViewGammaSW1", "1"},  // beyond the float range: no number a float holds
      {"-1e300", "menuViewGammaSW1", "1"},
      {"nan", "menuViewGammaSW1", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "(missing)");
    TProgramFolder program;
    // A null entry leaves out the whole section, while "" writes "Gamma=" with no value. These are
    // two different inputs, and both must end at the default of 1.
    const auto window = OpenWindow(program, c.stored ? std::string("[Texturing]\nGamma=") + c.stored + "\n" : "");
    EXPECT_EQ(CheckedGammaEntry(*window), c.checked);
    window->close();
    // Gamma has to follow the section header directly, and the closing newline stops "1" from
    // matching "1.5". For "1.2" the expected text is the nearest float, 1.2000000476837158,
    // rounded to 15 significant digits.
    EXPECT_NE(program.ReadSettings().find(std::string("[Texturing]\nGamma=") + c.written + "\n"), std::string::npos)
        << program.ReadSettings();
  }
}

TEST(Settings, ShaderListReadsEveryKeyInFileOrderAndIsRewrittenNumbered) {
  TProgramFolder program;
  const auto window = OpenWindow(program,
                                 "[ShaderList]\n"
                                 "zeta=/maps/z.shader\n"
                                 "ShaderList7=\n"
                                 "alpha=/maps/a b.shader\n"
                                 "ShaderList0=/maps/ü.shader\n"
                                 "[Other]\n"
                                 "Kept=yes\n");
  // The key names do not matter: "zeta" stays ahead of "alpha", and "ShaderList0" stays last. The
  // key with an empty value adds no entry, and the [Other] section is not taken for part of the
  // list.
  EXPECT_EQ(Lines(Child<QComboBox>(window.get(), "cbShaderList")),
            QStringList({"/maps/z.shader", "/maps/a b.shader", "/maps/ü.shader"}));
  window->close();
  const std::string written = program.ReadSettings();
  EXPECT_NE(written.find("[ShaderList]\n"
                         "ShaderList0=/maps/z.shader\n"
                         "ShaderList1=/maps/a b.shader\n"
                         "ShaderList2=/maps/ü.shader\n"),
            std::string::npos)
      << written;
  // The old key names must not survive beside the new ones. No "ShaderList3" means numbering
  // stopped at 2, so the empty entry was not written back as a fourth.
  for (const char* gone : {"zeta", "alpha", "ShaderList3"}) EXPECT_EQ(written.find(gone), std::string::npos) << gone;
  EXPECT_NE(written.find("[Other]\nKept=yes\n"), std::string::npos) << written;
  EXPECT_FALSE(fs::exists(program.SettingsFile() + ".tmp"));
}

TEST(Settings, EmptyShaderListWritesNoSection) {
  TProgramFolder program;
  const auto window = OpenWindow(program, "[ShaderList]\nShaderList0=\n");
  EXPECT_EQ(Child<QComboBox>(window.get(), "cbShaderList")->count(), 0);
  window->close();
  // Searching for the bare word covers both the section header and any numbered key.
  EXPECT_EQ(program.ReadSettings().find("ShaderList"), std::string::npos) << program.ReadSettings();
}

TEST(Settings, SettingsThatCannotBeWrittenAreReportedAndTheWindowStillCloses) {
  TProgramFolder program;
  // A file cannot be opened for writing where a folder of that name stands, so saving fails
  // whatever rights the user running the test has.
  fs::create_directory(program.SettingsFile()); // a folder where the file belongs
  TForm1 window(program.ProgramFile());
  TModalAnswer<QFileDialog> picker([](QFileDialog* dialog) { dialog->reject(); });
  window.show();
  // The file dialog comes up by itself once the window is shown, with no command triggered. It has
  // to be turned down before the box below is awaited.
  ASSERT_TRUE(WaitUntil([&] { return picker.Answered(); }));
  QString text;
  TModalAnswer<QMessageBox> box([&text](QMessageBox* message) {
    text = message->text();
    message->accept();
  });
  // The box appears while close() is running, so its answer is prepared beforehand. close()
  // returns true only if the window did close, which shows that the failed write did not hold it
  // back.
  EXPECT_TRUE(window.close());
  EXPECT_TRUE(box.Answered());
  EXPECT_EQ(text.toStdString(), "Unable to write to " + program.SettingsFile());
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(fs::exists(program.SettingsFile() + ".tmp"));
}

// Settings > "Game Rules": the engine follows the game folder (a "legacy"
// folder beside etmain makes it ET: Legacy's, a Quake III base Quake III's)
// unless the user chooses one; the General page and the status bar say
// which, and the choice is kept as [Game] Rules.
TEST(Settings, GameRulesFollowTheGameFolderUnlessChosenAndAreKept) {
  TProgramFolder program;
  const std::string et = MakeGameFolder(program, "et") + "/";
  const std::string legacy = MakeGameFolder(program, "legacy") + "/";
  // An empty folder of this name is enough to change the rules expected below; nothing is put into
  // it.
  fs::create_directories(legacy + "legacy");
  const std::string q3 = program.Dir() + "q3/";
  TPk3Builder().Add("readme.txt", "q3\n").Write(q3 + "baseoa/pak0.pk3");
  struct TCase {
    std::string GameDir, Stored;
    const char* Checked; // the menu entry checked
    const char* Title;   // the rules in force
  };
  // The first three rows store no choice and follow the folder. The next two store one that goes
  // against it, and the last stores an unknown name, which counts as no choice.
  const TCase cases[] = {
      {et, "", "actionSettingsRulesFromGame", "Enemy Territory 2.60"},
      {legacy, "", "actionSettingsRulesFromGame", "ET: Legacy"},
      {q3, "", "actionSettingsRulesFromGame", "Quake III (ioquake3)"},
      {et, "Rules=q3\n", "actionSettingsRules_q3", "Quake III (ioquake3)"},
      {q3, "Rules=etl\n", "actionSettingsRules_etl", "ET: Legacy"},
      {et, "Rules=quake\n", "actionSettingsRulesFromGame", "Enemy Territory 2.60"}, // no such engine
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.GameDir + " " + c.Stored);
    program.WriteSettings(FolderSettings(c.GameDir, c.Stored));
    auto window = ReopenWindow(program);
    EXPECT_TRUE(Child<QAction>(window.get(), c.Checked)->isChecked());
    EXPECT_TRUE(Child<QLabel>(window.get(), "lGameRules")->text().contains(c.Title))
        << Child<QLabel>(window.get(), "lGameRules")->text().toStdString();
    // The status bar label must match in full, while the General page's label need only contain
    // the title.
    EXPECT_EQ(Child<QLabel>(window.get(), "lGameRulesStatus")->text().toStdString(), std::string("Rules: ") + c.Title);
  }
  // Chosen in the menu, the rules apply at once and are kept.
  program.WriteSettings(FolderSettings(et, ""));
  auto window = ReopenWindow(program);
  Child<QAction>(window.get(), "actionSettingsRules_etl")->trigger();
  EXPECT_EQ(Child<QLabel>(window.get(), "lGameRulesStatus")->text().toStdString(), "Rules: ET: Legacy");
  EXPECT_EQ(window->statusBar()->currentMessage().toStdString(), "Game rules: ET: Legacy");
  window->close();
  EXPECT_TRUE(Holds(program.ReadSettings(), "Game", "Rules=etl")) << program.ReadSettings();
  window = ReopenWindow(program);
  // Going back to the folder's rules must undo the "etl" read from the file at this start. The
  // folder is still "et", so the 2.60 rules return.
  Child<QAction>(window.get(), "actionSettingsRulesFromGame")->trigger();
  EXPECT_EQ(Child<QLabel>(window.get(), "lGameRulesStatus")->text().toStdString(), "Rules: Enemy Territory 2.60");
  window->close();
  // Matches only a line with nothing after the "=", so a leftover "Rules=etl" would fail.
  EXPECT_TRUE(Holds(program.ReadSettings(), "Game", "Rules=")) << program.ReadSettings();
}
