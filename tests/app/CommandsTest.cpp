// The smaller commands: the menus as built, Clear, the check-box settings,
// gamma, Exit, and the error guard every command runs in.
#include "app/uErrorGuard.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/Md3Builder.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// A menu as lines: "-" for a separator, "caption [checked] [disabled]",
// submenus indented under their caption.
void Describe(const QMenu* menu, const QString& indent, QStringList& lines) {
  // Walks the entries in menu order and calls itself for each submenu, so the lines come out as
  // the menu reads from top to bottom.
  for (const QAction* entry : menu->actions()) {
    if (entry->isSeparator()) {
      lines << indent + "-";
      continue;
    }
    QString line = indent + entry->text();
    // The marks are added in a fixed order, checked before disabled, and the expected lines must
    // keep to it.
    if (entry->isChecked()) line += " [checked]";
    if (!entry->isEnabled()) line += " [disabled]";
    lines << line;
    // Each level adds two spaces: "Skin" stands two spaces in under "&File", and its "&Clear"
    // four. The submenu is walked even when its own entry is disabled.
    if (entry->menu()) Describe(entry->menu(), indent + "  ", lines);
  }
}

} // namespace

// No settings file is written here, so the marks show the state the window has without one.
TEST(Commands, MenusHoldEveryEntryWithItsInitialState) {
  TProgramFolder program;
  TForm1 window(program.ProgramFile()); // not shown: the Game commands wait for the first show
  QStringList lines;
  for (const QAction* top : window.menuBar()->actions()) {
    lines << top->text();
    if (top->menu()) Describe(top->menu(), "  ", lines);
  }
  // The lists are compared as a whole, so an entry added, moved, renamed or given another mnemonic
  // (the "&") in the window must be changed here as well.
  EXPECT_EQ(lines, QStringList({
                       "&File",
                       "  Load MD3 From &Game... [disabled]",
                       "  Load MD3 From &PK3...",
                       "  &Load MD3 From File...",
                       "  Load &Player...",
                       "  &Recent Files [disabled]",
                       "  &Save As... [disabled]",
                       "  Save &Picture...",
                       "  -",
                       "  Skin",
                       "    From &Game... [disabled]",
                       "    From &File...",
                       "    &Clear",
                       "  -",
                       "  Shaderlist",
                       "    Add File...",
                       "    Clear",
                       "  -",
                       "  Export glTF... [disabled]",
                       "  -",
                       "  E&xit",
                       "&Edit",
                       "  Clear",
                       "  -",
                       "  &Animation",
                       "    Copy &Frames... [disabled]",
                       "  &Tags",
                       "    Add From &File... [disabled]",
                       "    Add &Manually... [disabled]",
                       "  &Surfaces",
                       "    Change S&urface-name... [disabled]",
                       "    Change S&hader-name... [disabled]",
                       "&View",
                       "  &Lighting [checked]",
                       "  &Overbright",
                       "  Show Tags [checked]",
                       "  &Wireframe",
                       "  &Normals",
                       "  &Bounding Box",
                       "  Animate Shaders [checked]",
                       "  Interpolate Frames [checked]",
                       "  -",
                       "  Models &Upright [checked]",
                       "  Level of Detail [disabled]",
                       "  &Camera",
                       "    &Front",
                       "    &Back",
                       "    &Left",
                       "    &Right",
                       "    &Top",
                       "    Three-&Quarter",
                       "  &Background",
                       "    &Sky [checked]",
                       "    &Colour...",
                       "    C&heckerboard",
                       "  Find &Images Beside the Model",
                       "  Texture &Detail",
                       "    &0 (full) [checked]",
                       "    &1 (half)",
                       "    &2 (quarter)",
                       "    &3 (eighth)",
                       "  Gamma",
                       "    1.0 (default) [checked]",
                       "    1.5",
                       "    2.0",
                       "    2.5",
                       "    3.0",
                       "    3.5",
                       "    4.0",
                       "    4.5",
                       "    5.0",
                       "  &Reload",
                       "&Settings",
                       "  Select &Game Path...",
                       "  &Mod...",
                       "  -",
                       "  Game &Rules",
                       "    From the game folder [checked]",
                       "    -",
                       "    Enemy Territory 2.60",
                       "    ET: Legacy",
                       "    Quake III (ioquake3)",
                       "  -",
                       "  &Confirm Changes [checked]",
                       "&Help",
                       "  &Help",
                       "  &About Pelorim",
                   }));
}

// The window comes from OpenWindow because its settings enable the Game commands; the buttons are
// expected to be enabled before their actions are switched off.
TEST(Commands, ButtonsShareTheirCommandsEnabledState) {
  TProgramFolder program;
  const auto window = OpenWindow(program);
  auto* select = Child<QPushButton>(window.get(), "bSelectGamePath");
  EXPECT_EQ(select->text(), "Select...");
  auto* command = Child<QAction>(window.get(), "actionSettingsGamedir");
  // Must be set up before the click: the modal dialog runs its own event loop inside mouseClick,
  // and the lines below are reached only once reject() has ended it.
  TModalAnswer<QFileDialog> picker([](QFileDialog* dialog) { dialog->reject(); });
  QTest::mouseClick(select, Qt::LeftButton);
  EXPECT_TRUE(picker.Answered());
  // The state is set on the action and read from the button, so this holds only while the button
  // follows its action.
  command->setEnabled(false);
  EXPECT_FALSE(select->isEnabled());
  auto* skinFromGame = Child<QPushButton>(window.get(), "bSkinFromGame");
  EXPECT_TRUE(skinFromGame->isEnabled());
  Child<QAction>(window.get(), "actionFileSelectSkinfrompk3")->setEnabled(false);
  EXPECT_FALSE(skinFromGame->isEnabled());
}

TEST(Commands, ClearEmptiesTheListsTheHeaderAndTheCaption) {
  TProgramFolder program;
  const auto window = OpenWindow(program);
  TMd3Builder model;
  model.Name = "crate";
  model.AddFrames(2).AddTag("tag_top");
  // Loads straight into the shared Model, past the window's load command, so the header and the
  // group title are set by separate calls below to give Clear something to empty.
  ASSERT_TRUE(Model.LoadFromFile(program.WriteFile("crate.md3", model.Build())));
  window->ShowHeader();
  Child<QGroupBox>(window.get(), "gbMD3")->setTitle("crate.md3");

  Child<QAction>(window.get(), "actionModelClear")->trigger();
  for (const char* box : {"leHeaderIdent", "leHeaderName", "leNumFrames"})
    EXPECT_EQ(Child<QLineEdit>(window.get(), box)->text(), "") << box;
  EXPECT_EQ(Child<QGroupBox>(window.get(), "gbMD3")->title(), "");
  // The text is checked beside the count because an editable box holds text of its own, which need
  // not be a line of its list.
  for (const char* list : {"cbNamesFrames", "cbRadiusFrames", "cbNamesTags", "cbTagAxis", "cbTagPivots"}) {
    EXPECT_EQ(Child<QComboBox>(window.get(), list)->count(), 0) << list;
    EXPECT_EQ(Child<QComboBox>(window.get(), list)->currentText(), "") << list;
  }
}

// Takes each pair through the three ways to change it: a click on the box, a choice in the menu
// and a call from the program. All three boxes must start out ticked, as the first click is
// expected to leave them unticked.
TEST(Commands, CheckBoxesAndMenuEntriesStayInStep) {
  TProgramFolder program;
  const auto window = OpenWindow(program);
  const std::pair<const char*, const char*> pairs[] = {{"cbConfirmChanges", "actionSettingsConfirmchanges"},
                                                       {"cbLightingEnabled", "actionViewLighting"},
                                                       {"cbShowTags", "actionViewShowtags"}};
  for (const auto& [boxName, entryName] : pairs) {
    SCOPED_TRACE(boxName);
    auto* box = Child<QCheckBox>(window.get(), boxName);
    auto* entry = Child<QAction>(window.get(), entryName);
    // Clicks near the left edge at half height, on the tick mark. The default, the middle of the
    // widget, can lie beyond the caption in a wide box, where a click does nothing.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(entry->isChecked());
    entry->trigger(); // chosen in the menu: the entry flips, the box follows
    EXPECT_TRUE(entry->isChecked());
    EXPECT_TRUE(box->isChecked());
    entry->trigger();
    EXPECT_FALSE(box->isChecked());
    // setChecked() sends toggled but not clicked, so an entry that followed clicks alone would
    // stay unchecked here.
    box->setChecked(true); // set by the program (a load switches lighting on)
    EXPECT_TRUE(entry->isChecked());
  }
}

TEST(Commands, GammaEntryChecksItselfReportsAndIsWritten) {
  TProgramFolder program;
  const auto window = OpenWindow(program);
  // The factor is the text the status bar must show, without a trailing ".0": "1" for the entry
  // captioned "1.0 (default)". That entry comes third, after others have been chosen, so it has to
  // become checked again.
  const std::pair<const char*, const char*> entries[] = {
      {"menuViewGammaSW2", "2"}, {"menuViewGammaSW3_5", "3.5"}, {"menuViewGammaSW1", "1"}, {"menuViewGammaSW4_5", "4.5"}};
  for (const auto& [name, factor] : entries) {
    auto* entry = Child<QAction>(window.get(), name);
    entry->trigger();
    EXPECT_TRUE(entry->isChecked()) << name;
    EXPECT_EQ(window->statusBar()->currentMessage(), QString("Software Gamma set to: ") + factor);
  }
  // Counts the checked entries of the whole group, each adding 0 or 1. After four choices the sum
  // must be 1: choosing 4.5 has unchecked 2, 3.5 and 1.
  int checked = 0;
  for (const QAction* entry : Child<QAction>(window.get(), "menuViewGammaSW1")->actionGroup()->actions())
    checked += entry->isChecked();
  EXPECT_EQ(checked, 1);
  // The settings are read after Exit and must hold the last factor chosen, 4.5. The window object
  // itself lives on in its unique_ptr, so it can still be asked whether it is visible.
  Child<QAction>(window.get(), "actionFileExit")->trigger();
  EXPECT_FALSE(window->isVisible());
  // The line end is part of the search, so a longer number that merely begins with 4.5 does not
  // match.
  EXPECT_NE(program.ReadSettings().find("Gamma=4.5\n"), std::string::npos) << program.ReadSettings();
}

TEST(Commands, ErrorGuardShowsTheErrorWithTheBusyCursorGone) {
  QWidget owner;
  QString text;
  // A marker that is compared but never dereferenced. Starting from nullptr, the check below would
  // pass even if the box had never appeared.
  const QCursor* cursorDuringBox = reinterpret_cast<const QCursor*>(1);
  // Set up before the guarded call, which shows the box from inside itself; accept() closes the
  // box and lets that call return.
  TModalAnswer<QMessageBox> box([&](QMessageBox* message) {
    text = message->text();
    cursorDuringBox = QApplication::overrideCursor();
    message->accept();
  });
  bool after = false;
  RunGuarded(&owner, [] {
    // A local of the throwing command, so unwinding destroys it before a handler outside the
    // command can show the box. That is why no override cursor is left while the message is up.
    const TBusyCursor busy;
    throw std::runtime_error("Cannot open file \"x.md3\". No such file or directory");
  });
  // A second command, one that does not throw, must run as usual after the failed one.
  RunGuarded(&owner, [&after] { after = true; });
  EXPECT_TRUE(box.Answered());
  EXPECT_EQ(text, "Cannot open file \"x.md3\". No such file or directory");
  EXPECT_EQ(cursorDuringBox, nullptr);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(after);
}
