// The materials in the window: the game's shader scripts indexed when the
// game folder is taken, a model's surfaces resolved and textured on every
// load, the Surfaces page tracing where each material came from, skins and
// the shader list through the real dialogs, gamma, and the textured picture.
#include "archive/Unit2.h"
#include "materials/uMaterials.h"
#include "materials/uShaderCatalogue.h"
#include "tests/app/ViewTestSupport.h"
#include "tests/support/Pk3Builder.h"
#include "tests/support/TgaWriter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

constexpr TRgba kBlue{100, 150, 200, 255};
constexpr TRgba kRed{200, 40, 40, 255};

const char* const kGameScript = "models/box/body\n"
                                "{\n"
                                "  cull none\n"
                                "  cull front\n"
                                "  {\n"
                                "    map models/box/body.tga\n"
                                "  }\n"
                                "  {\n"
                                "    map $lightmap\n"
                                "    blendfunc filter\n"
                                "  }\n"
                                "}\n"
                                "models/box/red\n"
                                "{\n"
                                "  {\n"
                                "    map models/box/red.tga\n"
                                "  }\n"
                                "}\n";

// A game whose pak0.pk3 holds a script defining the box's shader and a red
// one, their images, the box model and a skin choosing the red shader; and
// a loose model folder with the same model naming no shader and a skin.
class Materials : public ::testing::Test {
protected:
  void SetUp() override {
    TPk3Builder()
        .Add("scripts/box.shader", kGameScript)
        .Add("models/box/body.tga", SolidTga(2, 2, kBlue))
        .Add("models/box/red.tga", SolidTga(2, 2, kRed))
        .Add("models/box/box.md3", HullModel("models/box/body"))
        .Add("models/box/box_red.skin", "hull,models/box/red\n")
        .Write(Program.Dir() + "game/etmain/pak0.pk3");
    // Seen down the Z axis, where the flat box faces the camera.
    Program.WriteSettings("[Game]\nGameDir=" + Program.Dir() + "game/\n[View]\nUpright=0\n");
    Window = std::make_unique<TForm1>(Program.ProgramFile());
    QObject::connect(Window->statusBar(), &QStatusBar::messageChanged,
                     [this](const QString& text) { StatusLines << text; });
    Window->show();
    ASSERT_TRUE(WaitUntilStarted(*Window));
  }

  QAction* Action(const char* name) const { return Child<QAction>(Window.get(), name); }
  QString Text(const char* box) const { return Child<QLineEdit>(Window.get(), box)->text(); }
  QComboBox* List(const char* name) const { return Child<QComboBox>(Window.get(), name); }
  bool Shown(const char* name) const { return !Child<QWidget>(Window.get(), name)->isHidden(); }
  QString Status() const { return Window->statusBar()->currentMessage(); }
  bool LightingTicked() const { return Child<QCheckBox>(Window.get(), "cbLightingEnabled")->isChecked(); }

  void LoadBoxFromGame() {
    TModalAnswer<TdlgPK3> picker([](TdlgPK3* dialog) {
      auto* tree = dialog->findChild<QTreeWidget*>("tvPK3");
      tree->setCurrentItem(tree->findItems("box.md3", Qt::MatchExactly | Qt::MatchRecursive).front());
      Child<QPushButton>(dialog, "OKBtn")->click();
    });
    Action("actionFileLoadfrompk3")->trigger();
    ASSERT_TRUE(picker.Answered());
  }

  void LoadLooseModel(const std::string& path) {
    TModalAnswer<QFileDialog> dialog([&path](QFileDialog* open) { Choose(open, path); });
    Action("actionFileLoad")->trigger();
    ASSERT_TRUE(dialog.Answered());
  }

  void ChooseFile(const char* command, const std::string& path) {
    TModalAnswer<QFileDialog> dialog([&path](QFileDialog* open) { Choose(open, path); });
    Action(command)->trigger();
    ASSERT_TRUE(dialog.Answered());
  }

  // The preview picture's pixel at (0, 0).
  QColor PreviewPixel() const {
    return Child<QLabel>(Window.get(), "img3DView")->pixmap().toImage().pixelColor(0, 0);
  }

  TProgramFolder Program;
  std::unique_ptr<TForm1> Window;
  QStringList StatusLines; // every text the status bar showed
};

std::set<std::string> ShownMarkers(const TForm1& window) {
  const char* const all[] = {"shapeSurfaceShader", "shapeShaderFile",       "shapeShaderlist",
                             "shapeTextureFile",   "shapeSkinFile",         "shapeSkinShader",
                             "shapeSkinShaderlist", "shapeSkinTexture",     "shapeShaderlistIn",
                             "shapeShaderlistOut", "shapeShaderlistShader", "shapeShaderlistTexture",
                             "shapeShaderFileIn",  "shapeShaderFileOut",    "shapeShaderTexture",
                             "img3DView"};
  std::set<std::string> shown;
  for (const char* name : all)
    if (!Child<QWidget>(&window, name)->isHidden()) shown.insert(name);
  return shown;
}

} // namespace

TEST_F(Materials, GameScriptsAreIndexedWhenTheGameFolderIsTaken) {
  // The count line, then the material update clears the line (and sums up
  // the model, when there is one).
  EXPECT_TRUE(StatusLines.contains("Checking for shader-files in game-directory..."));
  EXPECT_TRUE(StatusLines.contains("Checking for shader-files in the game's archives..."));
  EXPECT_TRUE(StatusLines.contains("Total shaderfiles/shaders found: 1 / 2"));
  EXPECT_TRUE(StatusLines.contains(""));
  ASSERT_EQ(GameShaders.size(), 1u);
  EXPECT_TRUE(GameShaders[0].InArchive);
  EXPECT_TRUE(fs::is_regular_file(Program.Dir() + "tmp/scripts/box.shader"));
  // At creation every marker and the preview are hidden.
  EXPECT_TRUE(ShownMarkers(*Window).empty());
}

TEST_F(Materials, AModelFromTheGameIsResolvedTexturedAndTracedOnTheSurfacesPage) {
  LoadBoxFromGame();
  ASSERT_EQ(::Materials.size(), 1u);
  EXPECT_EQ(::Materials[0].Source, uint32_t(sfShader | sfGame | sfArchive));
  ASSERT_EQ(::Materials[0].Textures.size(), 2u);
  EXPECT_NE(::Materials[0].Textures[0].TextureId, 0u);
  EXPECT_EQ(::Materials[0].Textures[1].TextureId, 0u); // $lightmap
  // One report line per surface, the page showing surface 0.
  EXPECT_EQ(List("cbShaderNameFound")->currentText(), "models/box/body");
  EXPECT_EQ(List("cbShaderFile")->currentText(), "(pak0.pk3) scripts/box.shader");
  EXPECT_EQ(Child<QLabel>(Window.get(), "lNumTextures")->text(), "2");
  EXPECT_EQ(List("cbShaderTextures")->itemText(1), "$lightmap");
  EXPECT_EQ(Text("leSurfaceFlags"), "00000000h");
  EXPECT_EQ(Text("leCull"), "none");
  // What the game would warn about, below the texture list.
  EXPECT_TRUE(Shown("lShaderNotes"));
  EXPECT_EQ(Child<QLabel>(Window.get(), "lShaderNotes")->text(), "Note: invalid cull parm 'front'");
  EXPECT_TRUE(Shown("pShaderProps"));
  EXPECT_TRUE(Shown("cbHasAlpha"));
  EXPECT_EQ(ShownMarkers(*Window), (std::set<std::string>{"shapeShaderFile", "shapeShaderFileIn", "shapeShaderFileOut",
                                                          "shapeShaderTexture", "img3DView"}));
  // The 2 x 2 texture read back into the preview.
  EXPECT_EQ(PreviewPixel(), QColor(100, 150, 200));
  // The update leaves "Lighting" as it was: checked, as at start.
  EXPECT_TRUE(LightingTicked());
  EXPECT_TRUE(Action("actionViewLighting")->isChecked());
  // The load confirmed, with what the material update found.
  EXPECT_TRUE(Status().startsWith("Loaded pak0.pk3/models/box/box.md3: 1 frame, 0 tags, 1 surface in ")) << Status().toStdString();
  EXPECT_TRUE(Status().endsWith(" ms — 1 surface: every material found")) << Status().toStdString();
  EXPECT_FALSE(Shown("lTextureMissing"));

  // Choosing the $lightmap stage: alpha box unchecked, no picture (it has no
  // texture of its own), and not missing either.
  SelectLine(List("cbShaderTextures"), 1);
  emit List("cbShaderTextures")->activated(1);
  EXPECT_FALSE(Child<QCheckBox>(Window.get(), "cbHasAlpha")->isChecked());
  EXPECT_TRUE(Child<QLabel>(Window.get(), "img3DView")->pixmap().isNull());
  EXPECT_FALSE(Shown("lTextureMissing"));
}

TEST_F(Materials, AMissingImageIsMarkedAndSummedUpAndItsPreviewIsBlank) {
  // Before any texture was read the preview holds the program's icon.
  EXPECT_FALSE(Child<QLabel>(Window.get(), "img3DView")->pixmap().isNull());
  LoadBoxFromGame();
  ASSERT_EQ(PreviewPixel(), QColor(100, 150, 200));

  const std::string list = Program.WriteFile("mine/lost.shader", "models/box/lost\n{\n{\nmap models/box/lost.tga\n}\n}\n");
  ChooseFile("actionFileAddtoshaderlist", list);
  LoadLooseModel(Program.WriteFile("loose/lost.md3", HullModel("models/box/lost")));
  ASSERT_EQ(::Materials.size(), 1u);
  EXPECT_TRUE(Shown("lTextureMissing"));
  EXPECT_TRUE(Child<QLabel>(Window.get(), "img3DView")->pixmap().isNull()); // not the box's picture
  EXPECT_TRUE(Status().endsWith(" — 1 surface: 1 image missing")) << Status().toStdString();

  // A surface for which nothing at all is found.
  LoadLooseModel(Program.WriteFile("loose/white.md3", HullModel("models/box/nothing")));
  EXPECT_TRUE(Status().endsWith(" — 1 surface: 1 shader not found")) << Status().toStdString();
  EXPECT_FALSE(Shown("lTextureMissing"));

  // A skin's file name shows as the file system holds it.
  const std::string skin = Program.WriteFile("skins/peau_\xC3\xA9t\xC3\xA9.skin", "hull,models/box/red\n");
  ChooseFile("actionFileSelectSkin", skin);
  EXPECT_EQ(Text("leSkinFile"), QString::fromUtf8("peau_été.skin"));
  EXPECT_EQ(Status().toStdString(), "Skin peau_été.skin applied — 1 surface: every material found");
}

TEST_F(Materials, GammaRunsTheWholeResolutionAgainWithTheBrighterImages) {
  LoadBoxFromGame();
  Action("menuViewGammaSW2")->trigger();
  EXPECT_EQ(Status(), "Software Gamma set to: 2");
  EXPECT_TRUE(Action("menuViewGammaSW2")->isChecked());
  EXPECT_EQ(PreviewPixel(), QColor(127, 191, 255));
  Window->close();
  EXPECT_NE(Program.ReadSettings().find("Gamma=2"), std::string::npos);
}

TEST_F(Materials, TheTexturedModelIsDrawnInTheView) {
  LoadBoxFromGame();
  ShowPage(*Window, "tabView");
  DrawRequestedFrame();
  const QImage frame = Window->OGL().ReadFrame();
  const QPoint centre(frame.width() / 2, frame.height() / 2);
  EXPECT_TRUE(PixelIs(frame, centre, {100, 150, 200}, 3));
}

// tr_shader.c ParseShader refuses a shader with a word it does not know:
// the page lists the default image's stage and says why.
TEST_F(Materials, AShaderTheGameRefusesIsSaidSoOnTheSurfacesPage) {
  const std::string script =
      Program.WriteFile("mine/refused.shader", "textures/bad/diffuse { diffusemap d.tga { map d.tga } }\n");
  LoadLooseModel(Program.WriteFile("loose/bad.md3", HullModel("textures/bad/diffuse")));
  ChooseFile("actionFileAddtoshaderlist", script);
  ASSERT_EQ(List("cbShaderTextures")->count(), 1);
  EXPECT_EQ(List("cbShaderTextures")->itemText(0), "*default");
  EXPECT_TRUE(Shown("lShaderNotes"));
  EXPECT_EQ(Child<QLabel>(Window.get(), "lShaderNotes")->text(),
            "Note: unknown keyword 'diffusemap': the game draws the default image");
}

TEST_F(Materials, SkinsFromAFileAndFromTheGameOverrideTheModelsShader) {
  LoadBoxFromGame();
  // "&Clear" without a skin does nothing at all: no update unticks Lighting.
  Child<QCheckBox>(Window.get(), "cbLightingEnabled")->setChecked(true);
  Action("actionFileClearSkin")->trigger();
  EXPECT_TRUE(LightingTicked());

  const std::string skin = Program.WriteFile("skins/box.skin", " HULL,\"Models/Box/Red\"\nhull,ignored\n");
  ChooseFile("actionFileSelectSkin", skin);
  EXPECT_EQ(Text("leSkinFile"), "box.skin");
  EXPECT_EQ(Text("leSkin"), "models/box/red");
  EXPECT_EQ(::Materials[0].Source, uint32_t(sfSkin | sfShader | sfGame | sfArchive));
  EXPECT_EQ(PreviewPixel(), QColor(200, 40, 40));
  EXPECT_EQ(ShownMarkers(*Window), (std::set<std::string>{"shapeSkinFile", "shapeSkinShader", "shapeShaderFileIn",
                                                          "shapeShaderFileOut", "shapeShaderTexture", "img3DView"}));

  Action("actionFileClearSkin")->trigger();
  EXPECT_EQ(Text("leSkinFile"), "");
  EXPECT_EQ(::Materials[0].Source, uint32_t(sfShader | sfGame | sfArchive));

  // From the game archive, through the picker in skin mode.
  TModalAnswer<TdlgPK3> picker([](TdlgPK3* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Select a skin from the game (etmain)");
    auto* tree = dialog->findChild<QTreeWidget*>("tvPK3");
    tree->setCurrentItem(tree->findItems("box_red.skin", Qt::MatchExactly | Qt::MatchRecursive).front());
    Child<QPushButton>(dialog, "OKBtn")->click();
  });
  Action("actionFileSelectSkinfrompk3")->trigger();
  ASSERT_TRUE(picker.Answered());
  EXPECT_EQ(Text("leSkinFile"), "box_red.skin");
  EXPECT_EQ(::Materials[0].Source, uint32_t(sfSkin | sfShader | sfGame | sfArchive));
  // The skin changed nothing of where the model's own images are found.
  Action("actionFileClearSkin")->trigger();
  EXPECT_EQ(PreviewPixel(), QColor(100, 150, 200));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Materials, TheShaderListOverridesTheGameAndIsWrittenBackAtShutDown) {
  LoadBoxFromGame();
  const std::string list = Program.WriteFile("mine/override.shader", "models/box/body\n{\n{\nmap models/box/red.tga\n}\n}\n");
  ChooseFile("actionFileAddtoshaderlist", list);
  ChooseFile("actionFileAddtoshaderlist", list);
  EXPECT_EQ(List("cbShaderList")->count(), 2);   // listed twice
  EXPECT_EQ(ListShaders.size(), 1u);              // indexed once
  EXPECT_EQ(List("cbShaderList")->currentIndex(), 1);
  EXPECT_EQ(::Materials[0].Source, uint32_t(sfShader | sfShaderList));
  EXPECT_EQ(List("cbShaderFile")->currentText(), "(Shaderlist) override.shader");
  EXPECT_EQ(PreviewPixel(), QColor(200, 40, 40));
  EXPECT_EQ(ShownMarkers(*Window),
            (std::set<std::string>{"shapeShaderlist", "shapeShaderlistIn", "shapeShaderlistOut", "shapeShaderlistShader",
                                   "shapeShaderFileIn", "shapeShaderFileOut", "shapeShaderTexture", "img3DView"}));

  Action("actionFileClearshaderlist")->trigger();
  EXPECT_EQ(List("cbShaderList")->count(), 0);
  EXPECT_TRUE(ListShaders.empty());
  EXPECT_EQ(::Materials[0].Source, uint32_t(sfShader | sfGame | sfArchive));
  Window->close();
  EXPECT_EQ(Program.ReadSettings().find("ShaderList0"), std::string::npos);
}

TEST_F(Materials, ALooseModelFindsItsImageBesideItAndASkinNamesItsShader) {
  // No shader name in the model: the skin gives one; with View > "Find
  // Images Beside the Model" the stage's bare image name is found beside the
  // model before the game archive's (which the game itself draws).
  Action("actionViewImagesBesideModel")->trigger();
  Program.WriteFile("loose/models/box/red.tga", SolidTga(2, 2, {10, 200, 10, 255}));
  const std::string model = Program.WriteFile("loose/models/box/box.md3", HullModel(""));
  LoadLooseModel(model);
  EXPECT_EQ(::Materials[0].Source, 0u);
  EXPECT_EQ(List("cbShaderNameFound")->itemText(0), "");
  ChooseFile("actionFileSelectSkin", Program.WriteFile("loose/models/box/box.skin", "hull,models/box/red\n"));
  EXPECT_EQ(::Materials[0].Source, uint32_t(sfSkin | sfShader | sfGame | sfArchive));
  EXPECT_EQ(PreviewPixel(), QColor(10, 200, 10));
}

// The Surfaces page says where the chosen stage's image was read from, as
// pelorim-cli materials says it: an archive of the game (a mod's too) and
// its entry, or a loose file; nothing for $lightmap; a missing image gets
// the game's default image.
TEST_F(Materials, TheSurfacesPageSaysWhereEachImageCameFrom) {
  using EKind = TStageImageSource::EKind;
  const auto shown = [](EKind kind, const std::string& archive, const std::string& name) {
    return QString::fromStdString(StageImageText({kind, archive, name, name}));
  };
  LoadBoxFromGame();
  EXPECT_EQ(Text("leImageSource"), shown(EKind::GameFiles, "pak0.pk3", "models/box/body.tga"));
  SelectLine(List("cbShaderTextures"), 1);
  emit List("cbShaderTextures")->activated(1);
  EXPECT_EQ(Text("leImageSource"), "");

  // An image beside the model is looked for only when asked: no engine looks there.
  Action("actionViewImagesBesideModel")->trigger();
  Program.WriteFile("loose/models/box/red.tga", SolidTga(2, 2, {10, 200, 10, 255}));
  LoadLooseModel(Program.WriteFile("loose/models/box/box.md3", HullModel("models/box/red")));
  EXPECT_EQ(Text("leImageSource"), shown(EKind::ModelFolder, "", "red.tga"));

  const std::string list = Program.WriteFile("mine/lost.shader", "models/box/lost\n{\n{\nmap models/box/lost.tga\n}\n}\n");
  ChooseFile("actionFileAddtoshaderlist", list);
  LoadLooseModel(Program.WriteFile("loose/lost.md3", HullModel("models/box/lost")));
  EXPECT_EQ(Text("leImageSource"), "not found: the game's default image");

  // A mod's archive over the base's.
  TPk3Builder().Add("models/box/body.tga", SolidTga(2, 2, kRed)).Write(Program.Dir() + "game/mymod/zz_green.pk3");
  Window.reset();
  Program.WriteSettings("[Game]\nGameDir=" + Program.Dir() + "game/\nMod=mymod\n[View]\nUpright=0\n");
  Window = ReopenWindow(Program);
  LoadBoxFromGame();
  EXPECT_EQ(Text("leImageSource"), shown(EKind::GameFiles, "mymod/zz_green.pk3", "models/box/body.tga"));
}

namespace {

class MaterialsWithoutGame : public ::testing::Test {
protected:
  TProgramFolder Program;
};

} // namespace

TEST_F(MaterialsWithoutGame, NothingIsResolvedAndLightingStaysTicked) {
  auto window = OpenWindow(Program); // a folder without the game
  LoadModel(*window, Program, SquareModel(10));
  EXPECT_TRUE(::Materials.size() == 1 && ::Materials[0].Textures.empty());
  EXPECT_TRUE(Child<QCheckBox>(window.get(), "cbLightingEnabled")->isChecked());
  EXPECT_EQ(Child<QComboBox>(window.get(), "cbShaderFile")->count(), 0);
}
