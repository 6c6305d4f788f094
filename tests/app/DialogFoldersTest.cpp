// The open dialogs for models, skins and shader files start in the folder of
// the model shown when it came from a file, else in the game folder, never in
// a folder an earlier game or model left them in.
#include "tests/app/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The folder the dialog of action opens at; the dialog is cancelled.
std::string StartOf(TForm1& window, const char* action) {
  std::string start;
  TModalAnswer<QFileDialog> dialog([&start](QFileDialog* open) {
    start = open->directory().absolutePath().toStdString() + "/";
    open->reject();
  });
  Child<QAction>(&window, action)->trigger();
  EXPECT_TRUE(dialog.Answered()) << action;
  return start;
}

} // namespace

TEST(DialogFolders, OpenSkinAndShaderDialogsStartAtTheShownModelElseTheGame) {
  TProgramFolder program; // the program folder is the game folder here
  const auto window = OpenWindow(program);
  const char* const dialogs[] = {"actionFileLoad", "actionFileSelectSkin", "actionFileAddtoshaderlist"};
  std::filesystem::create_directories(program.Dir() + "elsewhere");

  // A model from a file: its folder, even after a dialog was left elsewhere.
  LoadModel(*window, program, SquareModel(5)); // models/model.md3
  TModalAnswer<QFileDialog> wander([&program](QFileDialog* open) {
    open->setDirectory(QString::fromStdString(program.Dir() + "elsewhere"));
    open->reject();
  });
  Child<QAction>(window.get(), "actionFileSelectSkin")->trigger();
  ASSERT_TRUE(wander.Answered());
  for (const char* action : dialogs) EXPECT_EQ(StartOf(*window, action), program.Dir() + "models/") << action;

  // No model: the game folder, not where the last dialog was.
  Child<QAction>(window.get(), "actionModelClear")->trigger();
  for (const char* action : dialogs) EXPECT_EQ(StartOf(*window, action), program.Dir()) << action;
}
