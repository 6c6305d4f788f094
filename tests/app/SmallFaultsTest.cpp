// Two things a new user met: a skin naming an image that is nowhere, and the
// sample game's shader list staying after the game folder changed.

#include "app/uProblemsPage.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/Md3Builder.h"
#include "tests/support/Pk3Builder.h"
#include "tests/support/TgaWriter.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

void ChooseFile(TForm1& window, const char* command, const std::string& path) {
  TModalAnswer<QFileDialog> dialog([&path](QFileDialog* open) { Choose(open, path); });
  Child<QAction>(&window, command)->trigger();
  ASSERT_TRUE(dialog.Answered());
}

QStringList Items(const QComboBox* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
  return items;
}

// The skin's image is missing as a script stage's image is: marked on the
// Surfaces page, counted as a missing image, checked as one.
TEST(SmallFaults, ASkinNamingAMissingImageMarksItMissing) {
  TProgramFolder program;
  TPk3Builder()
      .Add("scripts/box.shader", "models/box/skin\n{\n{\nmap models/box/skin.tga\n}\n}\n")
      .Add("models/box/skin.tga", SolidTga(2, 2, {100, 150, 200, 255}))
      .Write(program.Dir() + "game/etmain/pak0.pk3");
  program.WriteSettings("[Game]\nGameDir=" + program.Dir() + "game/\n");
  std::unique_ptr<TForm1> window = ReopenWindow(program);
  TMd3Builder model;
  model.AddFrame({"frame0", {-16, -16, -16}, {16, 16, 16}, {0, 0, 0}, 28});
  model.AddSurface("body")
      .AddShader("models/box/skin")
      .AddVertex({-10, 10, 0}, 0, 0)
      .AddVertex({10, 10, 0}, 1, 0)
      .AddVertex({10, -10, 0}, 1, 1)
      .AddTriangle(0, 1, 2);
  ChooseFile(*window, "actionFileLoad", model.WriteTo(program.Dir() + "box.md3"));
  ChooseFile(*window, "actionFileSelectSkin", program.WriteFile("box_gone.skin", "body,models/box/gone.tga\n"));

  EXPECT_EQ(Child<QComboBox>(window.get(), "cbShaderTextures")->itemText(0), "models/box/gone.tga");
  EXPECT_FALSE(Child<QLabel>(window.get(), "lTextureMissing")->isHidden());
  EXPECT_TRUE(window->statusBar()->currentMessage().endsWith("1 surface: 1 image missing"))
      << window->statusBar()->currentMessage().toStdString();
  QTreeWidget& problems = window->ProblemsPage().List();
  ASSERT_EQ(problems.topLevelItemCount(), 1);
  // The engine refuses a shader whose image it cannot load (tr_shader.c
  // ParseStage) and draws its default image: one problem says so.
  EXPECT_EQ(problems.topLevelItem(0)->text(1), "shader-refused");
}

// The sample game beside the program, its shader list and one of the user's.
TEST(SmallFaults, TheSampleShaderListLeavesWithTheSampleGame) {
  TProgramFolder program;
  const std::string sample = MakeGameFolder(program, "sample/game") + "/";
  const std::string other = MakeGameFolder(program, "other") + "/";
  const std::string sampleList = program.WriteFile("sample/shaderlist/sample_list.shader", "x\n{\n}\n");
  const std::string mine = program.WriteFile("mine/my.shader", "y\n{\n}\n");
  program.WriteSettings("[Game]\nGameDir=" + sample + "\n[ShaderList]\nShaderList0=" + sampleList +
                        "\nShaderList1=" + mine + "\n");
  std::unique_ptr<TForm1> window = ReopenWindow(program);
  const QComboBox* list = Child<QComboBox>(window.get(), "cbShaderList");
  ASSERT_EQ(Items(list), QStringList({QString::fromStdString(sampleList), QString::fromStdString(mine)}));

  ChooseFile(*window, "actionSettingsGamedir", other);
  EXPECT_EQ(Child<QLineEdit>(window.get(), "leGameDir")->text().toStdString(), other);
  EXPECT_EQ(Items(list), QStringList({QString::fromStdString(mine)}));
  EXPECT_EQ(ListShaders.size(), 1u);

  // Back to the sample game: the user adds the list again if wanted.
  ChooseFile(*window, "actionSettingsGamedir", sample);
  EXPECT_EQ(Items(list), QStringList({QString::fromStdString(mine)}));
}

} // namespace
