// The sample game the build makes, in the real window: its models loaded the
// three ways a user loads them (from the game archive, from the map archive,
// from a loose file), each surface's material found where the sample's
// scripts, skins and shader list put it, its images made into textures, and
// the textured models drawn in colour.
#include "archive/Unit2.h"
#include "tests/app/ViewTestSupport.h"

#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <GL/gl.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string kSample = PELORIM_SAMPLE_DIR "/";
const std::string kGame = kSample + "game/";

QTreeWidgetItem* Node(TdlgPK3* picker, const char* text) {
  const QList<QTreeWidgetItem*> found =
      picker->findChild<QTreeWidget*>("tvPK3")->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  if (found.isEmpty()) throw std::runtime_error(std::string("no node ") + text);
  return found.front();
}

// The picker answered as a user clicking the file node text and pressing OK.
// (The click records the entry's folder, where a shader named after a
// surface is looked for; a node chosen with the keys leaves it empty.)
std::function<void(TdlgPK3*)> PickNode(const char* text) {
  return [text](TdlgPK3* picker) {
    auto* tree = picker->findChild<QTreeWidget*>("tvPK3");
    QTreeWidgetItem* node = Node(picker, text);
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    Child<QPushButton>(picker, "OKBtn")->click();
  };
}

// A program folder (without sky images, so the background is black) whose
// settings are those the first run of scripts/run writes: the sample game
// and the sample's shader list. The window is shown, the game's scripts
// indexed.
class SampleGameWindow : public ::testing::Test {
protected:
  void SetUp() override {
    // Seen down the Z axis: the pictures turn the models up by dragging.
    Program.WriteSettings("[Game]\nGameDir=" + kGame + "\n\n[ShaderList]\nShaderList0=" + kSample +
                          "shaderlist/sample_list.shader\n[View]\nUpright=0\n");
    Window = std::make_unique<TForm1>(Program.ProgramFile());
    Window->show();
    ASSERT_TRUE(WaitUntilStarted(*Window));
  }

public:
  QAction* Action(const char* name) const { return Child<QAction>(Window.get(), name); }
  QComboBox* List(const char* name) const { return Child<QComboBox>(Window.get(), name); }

  void Run(const char* command, const std::function<void(TdlgPK3*)>& pick) {
    TModalAnswer<TdlgPK3> picker(pick);
    Action(command)->trigger();
    ASSERT_TRUE(picker.Answered()) << command;
  }

  void Choose(const char* command, const std::string& path) {
    TModalAnswer<QFileDialog> dialog([&path](QFileDialog* open) { ::Choose(open, path); });
    Action(command)->trigger();
    ASSERT_TRUE(dialog.Answered()) << command;
  }

  // "Load MD3 From &Game...", the node picked in the game archive.
  void LoadFromGame(const char* node) { Run("actionFileLoadfrompk3", PickNode(node)); }

  // "Load MD3 From &PK3...": the map archive chosen in its dialog, then the
  // node picked in it.
  void LoadFromMap(const std::string& archive, const char* node) {
    TModalAnswer<QFileDialog> dialog([&archive](QFileDialog* open) { ::Choose(open, archive); });
    Run("actionFileLoadfrommappk3", PickNode(node));
    ASSERT_TRUE(dialog.Answered());
  }

  void LoadFromFile(const std::string& path) { Choose("actionFileLoad", path); }

  TProgramFolder Program;
  std::unique_ptr<TForm1> Window;
};

// One surface as the sample's files resolve it.
struct TSurfaceCase {
  const char* Surface;
  uint32_t Source;
  std::string ShaderFile; // the Surfaces page's "Shader File" line
  // One letter per stage, in stage order: 'T' for a stage whose image was
  // found and made into a texture, '-' for one that draws no image
  // ($lightmap).
  std::string Stages;
};

struct TLoadCase {
  const char* What;
  std::function<void(SampleGameWindow&)> Load;
  std::vector<TSurfaceCase> Surfaces;
};

constexpr uint32_t kGameShader = sfShader | sfGame | sfArchive;
constexpr uint32_t kMapShader = sfShader | sfArchive;
constexpr uint32_t kListShader = sfShader | sfShaderList;
const std::string kMachines = "(pak0.pk3) scripts/sample_machines.shader";
const std::string kNature = "(pak0.pk3) scripts/sample_nature.shader";
const std::string kCommon = "(pak0.pk3) scripts/sample_common.shader";
const std::string kPlayers = "(pak0.pk3) scripts/sample_players.shader";
const std::string kLooseProps = kGame + "etmain/scripts/sample_props.shader";
const std::string kGarden = "(map.pk3) scripts/sample_garden.shader";
const std::string kList = "(Shaderlist) sample_list.shader";

} // namespace

// Every way a material is found, over the sample: a shader in the game
// archive's scripts, one in a loose script of the game folder, one named after the model's folder and a surface, one in the
// map archive's script, one in the shader list (also winning over the game's
// shader of that name), one a skin names, and an image found without a
// shader in the game archive, in the map archive or through a skin. Each
// image is found where it lies: in pak0.pk3, loose in etmain/, in
// the map archive, beside the loose model. The loads run one after another
// in one window, as a user's would, so nothing of a load may leak into the
// next (the map archive, the model's folder, a skin).
TEST_F(SampleGameWindow, EveryModelGetsItsMaterialsFromWhereTheSampleSaysWithItsImagesAsTextures) {
  // The sample keeps an image beside its loose model, where only View >
  // "Find Images Beside the Model" looks.
  Action("actionViewImagesBesideModel")->trigger();
  const std::vector<TLoadCase> cases = {
      {"lamp post from the map archive",
       [](SampleGameWindow& t) { t.LoadFromMap(kGame + "etmain/sample_garden.pk3", "lamppost.md3"); },
       {{"post", kMapShader, kGarden, "TT"},
        {"globe", sfTexture | sfArchive, "", "T"},
        {"base", kGameShader, kCommon, "T"}}},
      {"generator from the game",
       [](SampleGameWindow& t) { t.LoadFromGame("generator.md3"); },
       {{"body", kGameShader, kMachines, "T-TTTT"}, {"plinth", sfTexture | sfGame | sfArchive, "", "T"}}},
      {"crate from the game: the loose script, its stencil in etmain/",
       [](SampleGameWindow& t) { t.LoadFromGame("crate.md3"); },
       {{"box", kGameShader, kLooseProps, "TT"}, {"bands", sfSurfaceName | kGameShader, kLooseProps, "TT"}}},
      {"tree from the game",
       [](SampleGameWindow& t) { t.LoadFromGame("tree.md3"); },
       {{"trunk", kGameShader, kNature, "T"}, {"foliage", kGameShader, kNature, "T"}}},
      {"flag from the game: the list's cloth wins",
       [](SampleGameWindow& t) { t.LoadFromGame("flag.md3"); },
       {{"mast", kGameShader, kNature, "TT"}, {"banner", kListShader, kList, "T"}, {"base", kGameShader, kCommon, "T"}}},
      {"head from the game with its red skin from the game",
       [](SampleGameWindow& t) {
         t.LoadFromGame("head.md3");
         t.Run("actionFileSelectSkinfrompk3", PickNode("head_red.skin"));
       },
       // The helmet keeps what its shader named after the surface gave before
       // the skin chose another shader.
       {{"h_helmet", sfSurfaceName | sfSkin | kGameShader, kPlayers, "TT"},
        {"h_visor", sfSkin | sfTexture | sfGame | sfArchive, "", "T"}}},
      {"urn from its folder",
       [](SampleGameWindow& t) { t.LoadFromFile(kSample + "models/urn/urn.md3"); },
       {{"urn_body", kListShader, kList, "TT"}, {"urn_rim", kListShader, kList, "TT"}, {"urn_foot", kListShader, kList, "TT"}}},
      {"urn with the skin beside it",
       [](SampleGameWindow& t) { t.Choose("actionFileSelectSkin", kSample + "models/urn/urn.skin"); },
       {{"urn_body", kListShader, kList, "TT"},
        {"urn_rim", sfSkin | kListShader, kList, "TT"},
        {"urn_foot", sfSkin | kGameShader, kCommon, "T"}}},
  };
  for (const TLoadCase& c : cases) {
    SCOPED_TRACE(c.What);
    c.Load(*this);
    ASSERT_EQ(::Materials.size(), c.Surfaces.size());
    ASSERT_EQ(List("cbShaderFile")->count(), static_cast<int>(c.Surfaces.size()));
    Window->OGL().MakeCurrent();
    for (std::size_t i = 0; i < c.Surfaces.size(); ++i) {
      const TSurfaceCase& s = c.Surfaces[i];
      SCOPED_TRACE(s.Surface);
      EXPECT_EQ(List("cbNamesSurfaces")->itemText(static_cast<int>(i)), s.Surface);
      EXPECT_EQ(::Materials[i].Source, s.Source);
      EXPECT_EQ(List("cbShaderFile")->itemText(static_cast<int>(i)).toStdString(), s.ShaderFile);
      std::string stages;
      for (const TShaderTexture& stage : ::Materials[i].Textures) {
        stages += stage.TextureId != 0 ? 'T' : '-';
        if (stage.TextureId != 0) {
          EXPECT_TRUE(glIsTexture(stage.TextureId)) << stage.Name;
        }
      }
      EXPECT_EQ(stages, s.Stages);
    }
  }
}

namespace {

// The pixels of frame that show the model: those that are not the black
// background.
std::vector<QColor> ModelPixels(const QImage& frame) {
  std::vector<QColor> pixels;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) {
      const QColor c = frame.pixelColor(x, y);
      if (c.red() + c.green() + c.blue() > 24) pixels.push_back(c);
    }
  return pixels;
}

bool NearWhite(const QColor& c) {
  return c.red() > 215 && c.green() > 215 && c.blue() > 215;
}

} // namespace

// The picture read back from the view after a load and a turn: a textured
// model is drawn, and shows its images' colours — not the white of a
// model drawn without textures, nor one flat colour per surface as images
// drawn with broken texture coordinates would give.
TEST_F(SampleGameWindow, TexturedModelsAreDrawnInTheirImagesColours) {
  // The game's models stand on Z and the view first looks down on them: a
  // drag up turns a standing one to show its side.
  struct TCase {
    const char* What;
    std::function<void(SampleGameWindow&)> Load;
    int DragUp; // pixels, one degree each
  };
  const TCase cases[] = {
      {"crate from the game", [](SampleGameWindow& t) { t.LoadFromGame("crate.md3"); }, 0},
      {"lamp post from the map archive",
       [](SampleGameWindow& t) { t.LoadFromMap(kGame + "etmain/sample_garden.pk3", "lamppost.md3"); }, 90},
      {"urn from its folder", [](SampleGameWindow& t) { t.LoadFromFile(kSample + "models/urn/urn.md3"); }, 70},
  };
  ShowPage(*Window, "tabView");
  TGLPanel* panel = Panel(*Window);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    c.Load(*this);
    const int x = panel->width() / 2, y = panel->height() / 2;
    MovePointer(panel, x, y);
    MovePointer(panel, x, y - c.DragUp, Qt::LeftButton); // draws the turned model
    DrawRequestedFrame();
    const QImage frame = Window->OGL().ReadFrame();
    ASSERT_FALSE(frame.isNull());
    const std::vector<QColor> model = ModelPixels(frame);
    const std::size_t all = static_cast<std::size_t>(frame.width()) * frame.height();
    // The thin lamp post covers about 1% of the view.
    EXPECT_GT(model.size(), all / 200) << "the model covers too little of the view";
    std::size_t white = 0;
    std::set<int> colours; // 16 levels a channel
    for (const QColor& pixel : model) {
      white += NearWhite(pixel);
      colours.insert((pixel.red() / 16) << 8 | (pixel.green() / 16) << 4 | (pixel.blue() / 16));
    }
    // The urn's glaze has cream-white bands; a model without its images is
    // white all over.
    EXPECT_LT(white, model.size() / 4) << white << " of " << model.size() << " model pixels are white";
    EXPECT_GE(colours.size(), 20u);
  }
}
