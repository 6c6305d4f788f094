// The Problems page of a real window: a model with known problems shows each
// with its code and place and the count on the tab; choosing a line shows
// what it is about; the list follows every material update.

#include "app/GLPanel.h"
#include "app/uProblemsPage.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/Md3Builder.h"
#include "tests/support/Pk3Builder.h"
#include "tests/support/TgaWriter.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Two surfaces, two tags, one frame. "body" has a triangle without area,
// "lid" names a shader the game lacks, the second tag repeats the first's
// name, and the frame's radius misses the body.
std::string FaultyModel() {
  TMd3Builder model;
  model.AddFrame({"frame0", {-16, -16, -16}, {16, 16, 16}, {0, 0, 0}, 5});
  model.AddTag("tag_a");
  model.AddTag("tag_a");
  model.AddSurface("body")
      .AddShader("models/box/skin")
      .AddVertex({-10, 10, 0}, 0, 0)
      .AddVertex({10, 10, 0}, 1, 0)
      .AddVertex({10, -10, 0}, 1, 1)
      .AddTriangle(0, 1, 2)
      .AddTriangle(0, 2, 2);
  model.AddSurface("lid")
      .AddShader("models/box/lost")
      .AddVertex({-1, 1, 0}, 0, 0)
      .AddVertex({1, 1, 0}, 1, 0)
      .AddVertex({1, -1, 0}, 1, 1)
      .AddTriangle(0, 1, 2);
  return model.Build();
}

class ProblemsPage : public ::testing::Test {
protected:
  void SetUp() override {
    TPk3Builder()
        .Add("scripts/box.shader", "models/box/skin\n{\n{\nmap models/box/skin.tga\n}\n}\n")
        .Add("models/box/skin.tga", SolidTga(2, 2, {100, 150, 200, 255}))
        .Write(Program.Dir() + "game/etmain/pak0.pk3");
    Program.WriteSettings("[Game]\nGameDir=" + Program.Dir() + "game/\n");
    Window = ReopenWindow(Program);
  }

  void LoadModel(const std::string& path) {
    TModalAnswer<QFileDialog> dialog([&path](QFileDialog* open) { Choose(open, path); });
    Child<QAction>(Window.get(), "actionFileLoad")->trigger();
    ASSERT_TRUE(dialog.Answered());
  }

  QTabWidget* Tabs() const { return Child<QTabWidget>(Window.get(), "pcTabs"); }
  QString TabText() const { return Tabs()->tabText(Tabs()->indexOf(&Window->ProblemsPage())); }
  QTreeWidget* List() const { return &Window->ProblemsPage().List(); }

  // The line of the first problem of code, or null.
  QTreeWidgetItem* Line(const QString& code) const {
    const QList<QTreeWidgetItem*> found = List()->findItems(code, Qt::MatchExactly, 1);
    return found.isEmpty() ? nullptr : found.front();
  }

  // A click on the line, as the user makes it.
  void Click(QTreeWidgetItem* line) {
    Tabs()->setCurrentWidget(&Window->ProblemsPage());
    const QRect place = List()->visualItemRect(line);
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, place.center());
  }

  TProgramFolder Program;
  std::unique_ptr<TForm1> Window;
};

TEST_F(ProblemsPage, ShowsEachProblemWithItsPlaceAndTheCountOnTheTab) {
  EXPECT_EQ(TabText(), "Problems");
  EXPECT_EQ(Tabs()->indexOf(&Window->ProblemsPage()), Tabs()->indexOf(Child<QWidget>(Window.get(), "tabSurfaces")) + 1);

  LoadModel(Program.WriteFile("models/box/box.md3", FaultyModel()));
  struct TExpected {
    const char* Code;
    const char* Severity;
    const char* Where;
  };
  const TExpected expected[] = {{"degenerate-triangles", "note", "surface 0"},
                                {"shader-not-found", "warning", "surface 1"},
                                {"duplicate-tag", "warning", "tag 1"},
                                {"frame-radius", "warning", "surface 0, frame 0"}};
  ASSERT_EQ(List()->topLevelItemCount(), 4) << TabText().toStdString();
  EXPECT_EQ(TabText(), "Problems (4)");
  for (const TExpected& e : expected) {
    SCOPED_TRACE(e.Code);
    QTreeWidgetItem* line = Line(e.Code);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(0), e.Severity);
    EXPECT_EQ(line->text(2), e.Where);
    EXPECT_TRUE(line->text(3).contains("Enemy Territory")) << line->text(3).toStdString();
  }

  // A surface's problem chooses the surface on the Surfaces page.
  Click(Line("shader-not-found"));
  EXPECT_EQ(Tabs()->currentWidget(), Child<QWidget>(Window.get(), "tabSurfaces"));
  EXPECT_EQ(Child<QComboBox>(Window.get(), "cbNamesSurfaces")->currentIndex(), 1);
  // A tag's problem the tag on the Tags page.
  Click(Line("duplicate-tag"));
  EXPECT_EQ(Tabs()->currentWidget(), Child<QWidget>(Window.get(), "tabTags"));
  EXPECT_EQ(Child<QComboBox>(Window.get(), "cbNamesTags")->currentIndex(), 1);
  // A frame's problem the frame on the Animation page, with its surface.
  Click(Line("degenerate-triangles"));
  Click(Line("frame-radius"));
  EXPECT_EQ(Tabs()->currentWidget(), Child<QWidget>(Window.get(), "tabAnimation"));
  EXPECT_EQ(Child<QComboBox>(Window.get(), "cbNamesFrames")->currentIndex(), 0);
  EXPECT_EQ(Child<QComboBox>(Window.get(), "cbNamesSurfaces")->currentIndex(), 0);

  // A shader list defining the missing shader: the update takes its problem away.
  const std::string list = Program.WriteFile("mine/lost.shader", "models/box/lost\n{\n{\nmap models/box/skin.tga\n}\n}\n");
  TModalAnswer<QFileDialog> dialog([&list](QFileDialog* open) { Choose(open, list); });
  Child<QAction>(Window.get(), "actionFileAddtoshaderlist")->trigger();
  ASSERT_TRUE(dialog.Answered());
  EXPECT_EQ(Line("shader-not-found"), nullptr);
  EXPECT_EQ(TabText(), "Problems (3)");

  // Without a model the list is empty.
  Child<QAction>(Window.get(), "actionModelClear")->trigger();
  EXPECT_EQ(List()->topLevelItemCount(), 0);
  EXPECT_EQ(TabText(), "Problems");
}

// Renaming a surface's shader resolves its material again at once: the
// Surfaces page lists the new stages, the View draws them and the Problems
// page judges the new name, before any save.
TEST_F(ProblemsPage, ARenamedShaderIsResolvedDrawnAndJudgedAtOnce) {
  Window.reset();
  Program.WriteSettings("[Game]\nGameDir=" + Program.Dir() + "game/\n[View]\nUpright=0\nLighting=0\n");
  Window = ReopenWindow(Program);
  LoadModel(Program.WriteFile("models/box/box.md3", FaultyModel()));
  const int loaded = List()->topLevelItemCount();
  ASSERT_EQ(List()->findItems("shader-not-found", Qt::MatchExactly, 1).size(), 1);
  Tabs()->setCurrentWidget(Child<QWidget>(Window.get(), "tabView"));
  auto* panel = Child<TGLPanel>(Window.get(), "glPanel");
  // A point of the body, at (5, 5) of the model, seen down the Z axis.
  const auto bodyColour = [&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    const QImage& frame = panel->Frame();
    const double perUnit = static_cast<double>(frame.height()) / Window->View().ZoomDistance;
    return QColor(frame.pixel(static_cast<int>(frame.width() / 2.0 + 5 * perUnit),
                              static_cast<int>(frame.height() / 2.0 - 5 * perUnit)));
  };
  const QColor skin(100, 150, 200);
  ASSERT_EQ(bodyColour(), skin);

  auto* surfaces = Child<QComboBox>(Window.get(), "cbNamesSurfaces");
  auto* shaderBox = Child<QComboBox>(Window.get(), "cbNamesShaders");
  auto* textures = Child<QComboBox>(Window.get(), "cbShaderTextures");
  const auto rename = [&](const char* name) {
    shaderBox->lineEdit()->setText(name);
    QTest::keyClick(shaderBox->lineEdit(), Qt::Key_Return);
  };
  ASSERT_EQ(surfaces->currentIndex(), 0);
  rename("models/box/gone");
  EXPECT_EQ(shaderBox->currentText(), "models/box/gone");
  EXPECT_EQ(List()->topLevelItemCount(), loaded + 1);
  EXPECT_EQ(TabText(), QStringLiteral("Problems (%1)").arg(loaded + 1));
  EXPECT_EQ(List()->findItems("shader-not-found", Qt::MatchExactly, 1).size(), 2);
  EXPECT_NE(textures->itemText(0), "models/box/skin.tga");
  EXPECT_NE(bodyColour(), skin);

  rename("models/box/skin");
  EXPECT_EQ(List()->topLevelItemCount(), loaded);
  EXPECT_EQ(textures->itemText(0), "models/box/skin.tga");
  EXPECT_EQ(bodyColour(), skin);
}

} // namespace
