// "&Load MD3 From File...": the real open dialog answered by the test, then
// the common tail; and the loads that stop (wrong file, cancel) or fail
// (a file that cannot be opened).
#include "tests/app/AppTestSupport.h"
#include "tests/support/Md3Builder.h"
#include "tests/support/Pk3Builder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Runs the command; the open dialog that appears is given to answer.
bool LoadThroughDialog(TForm1& window, const std::function<void(QFileDialog*)>& answer) {
  TModalAnswer<QFileDialog> dialog(answer);
  Child<QAction>(&window, "actionFileLoad")->trigger();
  return dialog.Answered();
}

bool LoadThroughDialog(TForm1& window, const std::string& path) {
  return LoadThroughDialog(window, [&path](QFileDialog* dialog) {
    Choose(dialog, path);
  });
}

QString Text(const TForm1& window, const char* box) {
  return Child<QLineEdit>(&window, box)->text();
}

// What a load shows in the header boxes and the caption.
QStringList HeaderAndCaption(const TForm1& window) {
  return {Text(window, "leHeaderIdent"), Text(window, "leVersion"), Text(window, "leHeaderName"),
          Text(window, "leHeaderFlags"), Child<QGroupBox>(&window, "gbMD3")->title()};
}

// One surface of 1,599 vertices: more than either game draws.
TMd3Builder DenseModel() {
  TMd3Builder big;
  big.AddFrames(1);
  TMd3SurfaceSpec& surface = big.AddSurface("dense");
  for (int v = 0; v < 1599; ++v) surface.AddVertex({static_cast<float>(v % 40), static_cast<float>(v / 40), 0}, 0, 0);
  surface.AddTriangle(0, 1, 2);
  return big;
}

} // namespace

TEST(LoadFromFile, ChosenFileShowsPathHeaderAndCaptionAndLeavesLightingAsItWas) {
  TProgramFolder program;
  const auto window = OpenWindow(program);
  const std::string path = WriteBoxModel(program, "models/box.md3");
  Child<QLineEdit>(window.get(), "leSkinFile")->setText("old.skin");
  Child<QLineEdit>(window.get(), "leSkin")->setText("old/shader");
  Child<QCheckBox>(window.get(), "cbLightingEnabled")->setChecked(false);

  QFileDialog* seen = nullptr;
  ASSERT_TRUE(LoadThroughDialog(*window, [&](QFileDialog* dialog) {
    seen = dialog;
    EXPECT_EQ(dialog->windowTitle(), "Select a model to load");
    // (Qt folds the description's double space into one.)
    EXPECT_EQ(dialog->nameFilters(), QStringList({"Quake 3 model (.MD3 .MDC) (*.MD3 *.md3 *.MDC *.mdc)"}));
    EXPECT_EQ(dialog->defaultSuffix(), "MD3");
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    Choose(dialog, path);
  }));
  ASSERT_NE(seen, nullptr);

  EXPECT_EQ(Text(*window, "leName").toStdString(), path);
  EXPECT_EQ(HeaderAndCaption(*window),
            QStringList({"IDP3", "15", QString::fromUtf8("café box"), "0000001Ah", "box.md3"}));
  EXPECT_EQ(Text(*window, "leSkinFile"), "");
  EXPECT_EQ(Text(*window, "leSkin"), "");
  EXPECT_FALSE(Child<QCheckBox>(window.get(), "cbLightingEnabled")->isChecked());
  EXPECT_FALSE(Child<QAction>(window.get(), "actionViewLighting")->isChecked());
  EXPECT_EQ(Child<QComboBox>(window.get(), "cbNamesFrames")->count(), 3);
  EXPECT_EQ(Child<QComboBox>(window.get(), "cbNamesFrames")->currentText(), "0: frame0");
  EXPECT_EQ(Child<QComboBox>(window.get(), "cbTagPivots")->count(), 5); // centre, origin, three tags
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(LoadFromFile, ASurfaceTheGameWouldRefuseIsDrawnAndSaidSoInTheStatusBarAndOnTheGeneralPage) {
  TProgramFolder program;
  const auto window = OpenWindow(program);
  const TMd3Builder big = DenseModel();
  // Without a game of its own the model is judged by Enemy Territory's renderer.
  const QString said = "surface 0 has 1,599 vertices; Enemy Territory draws at most 1,024";
  ASSERT_TRUE(LoadThroughDialog(*window, program.WriteFile("dense.md3", big.Build())));
  EXPECT_EQ(Text(*window, "leNumSurfaces"), "1") << "the model is loaded all the same";
  EXPECT_TRUE(window->statusBar()->currentMessage().contains("; " + said)) << window->statusBar()->currentMessage().toStdString();
  EXPECT_EQ(Child<QLabel>(window.get(), "lGameLimits")->text(), said);
  // The next model within the limits leaves nothing of it.
  ASSERT_TRUE(LoadThroughDialog(*window, WriteBoxModel(program, "models/box.md3")));
  EXPECT_FALSE(window->statusBar()->currentMessage().contains("vertices"));
  EXPECT_EQ(Child<QLabel>(window.get(), "lGameLimits")->text(), "");
}

TEST(LoadFromFile, UnderAQuakeIIIGameFolderTheSurfaceIsJudgedByQuakeIII) {
  TProgramFolder program;
  TPk3Builder().Add("readme.txt", "q3\n").Write(program.Dir() + "q3/baseq3/pak0.pk3");
  const auto window = OpenWindow(program);
  ASSERT_TRUE(LoadThroughDialog(*window, program.WriteFile("dense.md3", DenseModel().Build())));
  auto* limits = Child<QLabel>(window.get(), "lGameLimits");
  ASSERT_EQ(limits->text(), "surface 0 has 1,599 vertices; Enemy Territory draws at most 1,024");

  // Choosing the game folder judges the model shown by the new game at once.
  TModalAnswer<QFileDialog> picker([&program](QFileDialog* dialog) { Choose(dialog, program.Dir() + "q3"); });
  Child<QAction>(window.get(), "actionSettingsGamedir")->trigger();
  ASSERT_TRUE(picker.Answered());
  const QString said = "surface 0 has 1,599 vertices; Quake III draws at most 999";
  EXPECT_EQ(limits->text(), said);
  ASSERT_TRUE(LoadThroughDialog(*window, program.Dir() + "dense.md3"));
  EXPECT_TRUE(window->statusBar()->currentMessage().contains("; " + said)) << window->statusBar()->currentMessage().toStdString();
  EXPECT_EQ(limits->text(), said);

  // The next start reads the game folder and its base from the settings.
  window->close();
  const auto again = ReopenWindow(program);
  ASSERT_TRUE(LoadThroughDialog(*again, program.Dir() + "dense.md3"));
  EXPECT_EQ(Child<QLabel>(again.get(), "lGameLimits")->text(), said);
}

TEST(LoadFromFile, CancelledDialogLeavesTheModelShown) {
  TProgramFolder program;
  const auto window = OpenWindow(program);
  const std::string path = WriteBoxModel(program, "models/box.md3");
  ASSERT_TRUE(LoadThroughDialog(*window, path));
  ASSERT_TRUE(LoadThroughDialog(*window, [&program](QFileDialog* dialog) {
    EXPECT_EQ(Child<QLineEdit>(dialog, "fileNameEdit")->text(), ""); // the last choice is not offered again
    EXPECT_EQ(dialog->directory().absolutePath().toStdString() + "/", program.Dir() + "models/");
    dialog->reject();
  }));
  EXPECT_EQ(Text(*window, "leName").toStdString(), path);
  EXPECT_EQ(Child<QComboBox>(window.get(), "cbNamesFrames")->count(), 3);
}

TEST(LoadFromFile, FileThatCannotBeOpenedShowsTheErrorAndTheWindowGoesOn) {
  TProgramFolder program;
  const auto window = OpenWindow(program);
  const std::string path = WriteBoxModel(program, "gone.md3");
  QString text;
  TModalAnswer<QMessageBox> box([&text](QMessageBox* message) {
    text = message->text();
    message->accept();
  });
  // Chosen while it exists, gone before the loader opens it.
  ASSERT_TRUE(LoadThroughDialog(*window, [&path](QFileDialog* dialog) {
    Choose(dialog, path);
    std::filesystem::remove(path);
  }));
  ASSERT_TRUE(box.Answered());
  EXPECT_TRUE(text.startsWith(QString::fromStdString("Cannot open file \"" + path + "\". "))) << text.toStdString();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // The window goes on: the next load works.
  ASSERT_TRUE(LoadThroughDialog(*window, WriteBoxModel(program, "box.md3")));
  EXPECT_EQ(Child<QGroupBox>(window.get(), "gbMD3")->title(), "box.md3");
}
