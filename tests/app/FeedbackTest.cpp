// What the window tells the user as they go: a load that fails says why and
// leaves an empty window, a game folder that is not one is refused aloud, an
// edit shows in the title and is not lost without asking.
#include "tests/app/AppTestSupport.h"
#include "tests/support/Md3Builder.h"
#include "tests/support/Pk3Builder.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// The answerer exists before the action is triggered, because the dialog opens and is answered
// while trigger() runs. An ASSERT inside this helper ends only the helper: the calling test
// records the failure but carries on, so a load that never happened shows up again in the checks
// that follow.
void LoadFile(TForm1& window, const std::string& path) {
  TModalAnswer<QFileDialog> dialog([&path](QFileDialog* open) { Choose(open, path); });
  Child<QAction>(&window, "actionFileLoad")->trigger();
  ASSERT_TRUE(dialog.Answered());
}

QString Text(const TForm1& window, const char* box) { return Child<QLineEdit>(&window, box)->text(); }

} // namespace

TEST(Feedback, AFailedLoadSaysWhyAndLeavesTheWindowAsAfterClear) {
  // A model with two frames in which only the ident is changed, so the ident is the one thing the
  // loader can object to.
  TMd3Builder wrongIdent;
  wrongIdent.Ident = "IDP2";
  wrongIdent.AddFrames(2);
  TMd3Builder pastTheEnd;
  pastTheEnd.AddFrames(1);
  std::string cut = pastTheEnd.Build();
  // Only a frame was added, so dropping the last 20 bytes leaves the header whole and cuts into
  // the frame data. That is why this case expects the message about frames, while "IDP3 short" has
  // the right ident but ends inside the header.
  cut.resize(cut.size() - 20);
  const struct {
    std::string Bytes;
    const char* Why;
  } cases[] = {
      {wrongIdent.Build(), "it does not start with \"IDP3\" (nor \"IDPC\", a compressed model)"},
      {"IDP3 short", "the file is shorter than a model header"},
      {cut, "the frames do not fit in the file"},
  };
  for (const auto& [bytes, why] : cases) {
    // Each case gets its own folder and window, so nothing one failed load leaves behind can help
    // or spoil the next.
    TProgramFolder program;
    const auto window = OpenWindow(program);
    // A good model goes in first. In a fresh window the empty fields checked below would prove
    // nothing; after this load they show that the failure cleared what was there. The running
    // timer confirms that the model really was loaded.
    LoadFile(*window, WriteBoxModel(program, "good.md3"));
    ASSERT_TRUE(window->AnimationTimer().Enabled());
    const std::string bad = program.WriteFile("bad.md3", bytes);

    QString shown;
    // This answerer must be waiting before the second LoadFile, whose own answerer deals with the
    // file dialog. The two are told apart by dialog type, and the error box opens within the same
    // trigger() call.
    TModalAnswer<QMessageBox> box([&shown](QMessageBox* message) {
      shown = message->text();
      message->accept();
    });
    LoadFile(*window, bad);
    ASSERT_TRUE(box.Answered());
    const QString reason = QString::fromStdString(bad) + " is not a valid MD3 file: " + why;
    EXPECT_EQ(shown, reason);
    // The reason stays readable in the status bar after the box is closed, word for word the same.
    EXPECT_EQ(window->statusBar()->currentMessage(), reason);
    for (const char* name : {"leName", "leHeaderIdent", "leVersion", "leHeaderName", "leHeaderFlags", "leNumFrames",
                             "leNumTags", "leNumSurfaces"})
      EXPECT_EQ(Text(*window, name), "") << name;
    EXPECT_EQ(Child<QGroupBox>(window.get(), "gbMD3")->title(), "");
    EXPECT_EQ(window->windowTitle(), "Pelorim v1.00");
    for (const char* list : {"cbNamesFrames", "cbNamesTags", "cbNamesSurfaces", "cbShaderTextures", "cbTagPivots"})
      EXPECT_EQ(Child<QComboBox>(window.get(), list)->count(), 0) << list;
    EXPECT_FALSE(Child<QCheckBox>(window.get(), "cbPlay")->isChecked());
    EXPECT_FALSE(window->AnimationTimer().Enabled());
    // The group for adding tags is hidden without a model; the edit test below checks that it
    // shows once one is loaded.
    EXPECT_TRUE(Child<QGroupBox>(window.get(), "gbAddingTags")->isHidden());
  }
}

TEST(Feedback, SelectGamePathStartsAtTheGameAndRefusesAFolderWithoutIt) {
  TProgramFolder program;
  const std::string game = MakeGameFolder(program, "et");
  const std::string other = MakeGameFolder(program, "other");
  program.WriteFile("empty/readme.txt", "no game here");
  // Another game of the engine family: its own base folder.
  TPk3Builder().Add("readme.txt", "q3\n").Write(program.Dir() + "q3/baseq3/pak0.pk3");
  const auto window = OpenWindow(program);
  auto* gameDir = Child<QLineEdit>(window.get(), "leGameDir");

  struct TCase {
    std::string Chosen;
    std::string Expected; // leGameDir afterwards
    bool Refused;
    std::string Status = {}; // after "Game folder set to <Expected>"
  };
  // The rows run in order in one window and build on each other. The refused third row still
  // expects the "other" folder chosen by the second, and the fourth row's picker must then start
  // there.
  const TCase cases[] = {
      {game, game + "/", false},
      {other + "/etmain", other + "/", false}, // etmain itself stands for the folder above
      {program.Dir() + "empty", other + "/", true},
      {program.Dir() + "q3", program.Dir() + "q3/", false, " (no etmain/: the game of baseq3/)"},
  };
  // The folder the picker has to open at: the program's own folder at first, then whatever the
  // previous row left as the game folder.
  std::string current = program.Dir();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Chosen);
    QString start;
    TModalAnswer<QFileDialog> picker([&](QFileDialog* dialog) {
      // Read before Choose acts on the dialog, since making a choice may move it to another
      // folder.
      start = dialog->directory().absolutePath();
      Choose(dialog, c.Chosen);
    });
    QString refusal;
    // Set up for every row, not just the refused one, so that box.Answered() staying false proves
    // an accepted folder raised no message.
    TModalAnswer<QMessageBox> box([&refusal](QMessageBox* message) {
      refusal = message->text();
      message->accept();
    });
    Child<QAction>(window.get(), "actionSettingsGamedir")->trigger();
    ASSERT_TRUE(picker.Answered());
    // absolutePath() gives no closing slash, while the game folders kept in "current" end in one.
    EXPECT_EQ(start.toStdString() + "/", current);
    EXPECT_EQ(gameDir->text().toStdString(), c.Expected);
    EXPECT_EQ(box.Answered(), c.Refused);
    if (c.Refused) {
      // Only the start of the message is compared; the chosen path is quoted in it with a closing
      // slash added.
      EXPECT_TRUE(refusal.startsWith(QString::fromStdString("\"" + c.Chosen + "/\" is not a game folder")))
          << refusal.toStdString();
    } else {
      EXPECT_EQ(window->statusBar()->currentMessage().toStdString(), "Game folder set to " + c.Expected + c.Status);
    }
    // After a refusal Expected is the old folder, so this also checks that a refused choice does
    // not become the next starting point.
    current = c.Expected;
  }
}

TEST(Feedback, EditsShowInTheTitleAndAreNotLostWithoutAsking) {
  TProgramFolder program;
  const auto window = OpenWindow(program);
  const std::string path = WriteBoxModel(program, "models/box.md3");
  LoadFile(*window, path);
  // windowTitle() returns the raw text, in which [*] is Qt's placeholder. The user sees an
  // asterisk there only while isWindowModified() is true, so the flag is checked separately.
  EXPECT_EQ(window->windowTitle(), "box.md3[*] — Pelorim");
  EXPECT_FALSE(window->isWindowModified());
  EXPECT_FALSE(Child<QGroupBox>(window.get(), "gbAddingTags")->isHidden());

  // A rename (Enter applies it while "Confirm Changes" is on) confirms itself.
  auto* shaderBox = Child<QComboBox>(window.get(), "cbNamesShaders");
  // A name field in an MD3 file has 64 bytes including the closing zero, which leaves 63
  // characters to type.
  EXPECT_EQ(shaderBox->lineEdit()->maxLength(), 63);
  shaderBox->lineEdit()->setText("textures/renamed");
  // Setting the text only fills the box; the Return key is what applies the rename.
  QTest::keyClick(shaderBox->lineEdit(), Qt::Key_Return);
  EXPECT_TRUE(window->statusBar()->currentMessage().startsWith("Shader of surface body renamed to \"textures/renamed\""))
      << window->statusBar()->currentMessage().toStdString();
  // The first is the window's own record of unsaved edits, the second the Qt flag behind the
  // title's asterisk. Both have to follow the edit.
  EXPECT_TRUE(window->IsModified());
  EXPECT_TRUE(window->isWindowModified());

  // Save As is offered while a model is loaded; without it the question
  // offers Discard and Cancel only.
  auto* saveAs = Child<QAction>(window.get(), "actionFileSaveAs");
  ASSERT_TRUE(saveAs->isEnabled());
  // Switched off by hand to get the question without Save, although a model is still loaded. It is
  // switched on again further down for the other form of the question.
  saveAs->setEnabled(false);
  QMessageBox::StandardButtons offered;
  TModalAnswer<QMessageBox> cancel([&offered](QMessageBox* box) {
    offered = box->standardButtons();
    // Clicking the button itself tells the question which answer was given; a plain accept() or
    // reject() would not name one.
    box->button(QMessageBox::Cancel)->click();
  });
  Child<QAction>(window.get(), "actionModelClear")->trigger();
  ASSERT_TRUE(cancel.Answered());
  EXPECT_EQ(offered, QMessageBox::Discard | QMessageBox::Cancel);
  EXPECT_EQ(Text(*window, "leName").toStdString(), path); // nothing was cleared

  // Closing asks too; Cancel keeps the window.
  TModalAnswer<QMessageBox> keep([](QMessageBox* box) { box->button(QMessageBox::Cancel)->click(); });
  // close() returns false when the window turns the close event down, which is how Cancel shows
  // here.
  EXPECT_FALSE(window->close());
  ASSERT_TRUE(keep.Answered());
  EXPECT_TRUE(window->isVisible());

  // With Save As enabled, Save is offered and saving ends the question.
  saveAs->setEnabled(true);
  const std::string saved = program.Dir() + "saved.md3";
  TModalAnswer<QMessageBox> save([&offered](QMessageBox* box) {
    offered = box->standardButtons();
    box->button(QMessageBox::Save)->click();
  });
  // Save leads straight to a file dialog, so both answerers must be in place before the one
  // trigger() below that opens the two in turn.
  TModalAnswer<QFileDialog> saveDialog([&saved](QFileDialog* dialog) { Choose(dialog, saved); });
  Child<QAction>(window.get(), "actionModelClear")->trigger();
  ASSERT_TRUE(save.Answered());
  EXPECT_EQ(offered, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
  EXPECT_TRUE(std::filesystem::exists(saved));
  EXPECT_FALSE(window->IsModified());
  EXPECT_EQ(Text(*window, "leName"), ""); // saved, then cleared
  // Clearing comes after saving, so its message is the one left standing in the status bar.
  EXPECT_EQ(window->statusBar()->currentMessage(), "Model cleared");
}
