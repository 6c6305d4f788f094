// View > "Level of Detail" and the General page's line in a real window: the
// levels Enemy Territory 2.60's RE_RegisterModel finds beside a loose model
// ("model_1", "model_2" below the model's own file), each drawn in the
// model's place.

#include "tests/app/AppTestSupport.h"
#include "tests/app/ViewTestSupport.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The square with its two triangles each drawn copies times.
TMd3Builder Square(int copies) {
  TMd3Builder model = SquareModel(20);
  for (int i = 1; i < copies; ++i) model.Surfaces[0].AddTriangle(0, 1, 2).AddTriangle(0, 2, 3);
  return model;
}

TEST(LevelOfDetailWindow, EachLevelTheGameFindsIsOfferedAndDrawn) {
  TProgramFolder program;
  const auto window = OpenWindow(program);
  program.WriteFile("models/model_1.md3", Square(2).Build());
  program.WriteFile("models/model_2.md3", Square(1).Build());
  LoadModel(*window, program, Square(4));

  EXPECT_EQ(Child<QLabel>(window.get(), "lLevelsOfDetail")->text().toStdString(),
            "Levels of detail (Enemy Territory 2.60): 0 model.md3, 1 model_1.md3, 2 model_2.md3");
  QMenu* menu = Child<QMenu>(window.get(), "menuViewLevelOfDetail");
  EXPECT_EQ(menu->title(), "Level of Detail");
  ASSERT_EQ(menu->actions().size(), 3);
  EXPECT_EQ(menu->actions()[0]->text(), "0");
  EXPECT_TRUE(menu->actions()[0]->isChecked());

  ShowPage(*window, "tabView");
  QLabel* counts = Child<QLabel>(window.get(), "lViewCounts");
  for (const auto& [level, shown] : {std::pair{2, "2 triangles, 4 vertices"}, std::pair{1, "4 triangles, 4 vertices"},
                                     std::pair{0, "8 triangles, 4 vertices"}}) {
    menu->actions()[level]->trigger();
    DrawRequestedFrame();
    EXPECT_EQ(counts->text().toStdString(), shown) << "level " << level;
  }

  // A model alone has the one level: nothing to choose.
  std::filesystem::remove(program.Dir() + "models/model_1.md3");
  std::filesystem::remove(program.Dir() + "models/model_2.md3");
  LoadModel(*window, program, Square(1));
  EXPECT_FALSE(menu->isEnabled());
}

} // namespace
