// Compressed models in the window: loaded from a file, from the game archive
// and from a map archive through the real dialogs; and "&Save As...",
// offered while a model is loaded, writing it as an MD3 or an MDC through the
// real save dialog (by the filter chosen or the name's extension, converting
// either form), or showing why it cannot.
#include "archive/Unit2.h"
#include "model/uMD3.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/MdcBuilder.h"
#include "tests/support/Pk3Builder.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Three frames of a gun whose barrel moves back a little; a flash tag.
TMd3Builder Gun(int frames = 3) {
  TMd3Builder b;
  b.Name = "models/weapons2/gun/gun.md3";
  b.AddFrames(frames).AddTag("tag_flash", {{8, 0, 1}, {7.5f, 0, 1}, {8, 0, 1.25f}});
  TMd3SurfaceSpec& barrel = b.AddSurface("barrel").AddShader("models/weapons2/gun/barrel");
  barrel.TexCoords = {{0, 0}, {1, 0}, {0, 1}};
  for (int f = 0; f < frames; ++f)
    for (int v = 0; v < 3; ++v)
      barrel.Vertices.push_back({int16_t(v * 256 - f * 20), int16_t(v == 2 ? 64 : 0), int16_t(f * 8), 0x4040});
  barrel.AddTriangle(0, 1, 2);
  return b;
}

class CompressedInWindow : public ::testing::Test {
protected:
  CompressedInWindow() {
    TPk3Builder()
        .Add("models/weapons2/gun/gun.mdc", TMdcBuilder(Gun(3)).Build())
        .Add("models/weapons2/gun/gun_1.md3", Gun(2).Build()) // a sibling of less detail
        .Add("models/players/hud/body.mds", "skeletal: not listed")
        .Write(program.Dir() + "etmain/pak0.pk3");
    TPk3Builder().Add("models/props/lamp.mdc", TMdcBuilder(Gun(4)).Build()).Write(program.Dir() + "maps/lamp.pk3");
    window = OpenWindow(program);
  }

  QAction* Action(const char* name) const { return Child<QAction>(window.get(), name); }
  QString Text(const char* box) const { return Child<QLineEdit>(window.get(), box)->text(); }
  QString Caption() const { return Child<QGroupBox>(window.get(), "gbMD3")->title(); }
  int Frames() const { return Child<QComboBox>(window.get(), "cbNamesFrames")->count(); }

  bool LoadFromFile(const std::string& path) {
    TModalAnswer<QFileDialog> dialog([&path](QFileDialog* open) { Choose(open, path); });
    Action("actionFileLoad")->trigger();
    return dialog.Answered();
  }

  // Runs an archive command; the picker's tree is handed to see before the
  // node named pick is chosen with OK.
  bool LoadFromArchive(const char* command, const char* pick, const std::function<void(QTreeWidget*)>& see = {}) {
    std::optional<TModalAnswer<QFileDialog>> map;
    if (std::string(command) == "actionFileLoadfrommappk3")
      map.emplace([this](QFileDialog* open) { Choose(open, program.Dir() + "maps/lamp.pk3"); });
    TModalAnswer<TdlgPK3> picker([&](TdlgPK3* dialog) {
      auto* tree = dialog->findChild<QTreeWidget*>("tvPK3");
      if (see) see(tree);
      const QList<QTreeWidgetItem*> found = tree->findItems(pick, Qt::MatchExactly | Qt::MatchRecursive);
      if (!found.isEmpty()) tree->setCurrentItem(found.front());
      Child<QPushButton>(dialog, "OKBtn")->click();
    });
    Action(command)->trigger();
    return picker.Answered();
  }

  // Runs Save As; the dialog is handed to answer.
  bool SaveAs(const std::function<void(QFileDialog*)>& answer) {
    TModalAnswer<QFileDialog> dialog(answer);
    Action("actionFileSaveAs")->trigger();
    return dialog.Answered();
  }

  // Adds a tag by hand, as the "Add" button does: the caption gets its "*".
  void AddTag() {
    Child<QGroupBox>(window.get(), "gbAddingTags")->setEnabled(true);
    Child<QLineEdit>(window.get(), "leTagName")->setText("tag_new");
    for (const char* box : {"leTagOriginX", "leTagOriginY", "leTagOriginZ"})
      Child<QLineEdit>(window.get(), box)->setText("1");
    Child<QPushButton>(window.get(), "bTagAddManually")->click();
  }

  TProgramFolder program;
  std::unique_ptr<TForm1> window;
};

// The tree's file nodes, folder by folder.
QStringList FileNodes(QTreeWidget* tree) {
  QStringList files;
  const QTreeWidgetItem* root = tree->topLevelItem(0);
  for (int f = 0; root && f < root->childCount(); ++f)
    for (int i = 0; i < root->child(f)->childCount(); ++i)
      files << root->child(f)->text(0) + root->child(f)->child(i)->text(0);
  return files;
}

TEST_F(CompressedInWindow, OpensFromAFileTheGameArchiveAndAMapArchive) {
  const std::string loose = program.WriteFile("models/gun.mdc", TMdcBuilder(Gun(3)).Build());
  QStringList filters;
  {
    TModalAnswer<QFileDialog> dialog([&](QFileDialog* open) {
      filters = open->nameFilters();
      Choose(open, loose);
    });
    Action("actionFileLoad")->trigger();
    ASSERT_TRUE(dialog.Answered());
  }
  // (Qt folds the description's double space into one.)
  EXPECT_EQ(filters, QStringList({"Quake 3 model (.MD3 .MDC) (*.MD3 *.md3 *.MDC *.mdc)"}));
  EXPECT_EQ(Text("leName").toStdString(), loose);
  EXPECT_EQ(Caption(), "gun.mdc");
  // The General page shows the file's own ident and version.
  EXPECT_EQ(Text("leHeaderIdent"), "IDPC");
  EXPECT_EQ(Text("leVersion"), "2");
  EXPECT_EQ(Text("leHeaderName"), "models/weapons2/gun/gun.md3");
  EXPECT_EQ(Frames(), 3);

  // The game archive's tree lists both kinds, in archive order.
  QStringList listed;
  ASSERT_TRUE(LoadFromArchive("actionFileLoadfrompk3", "gun.mdc", [&listed](QTreeWidget* tree) {
    listed = FileNodes(tree);
  }));
  EXPECT_EQ(listed, QStringList({"models/weapons2/gun/gun.mdc", "models/weapons2/gun/gun_1.md3"}));
  EXPECT_EQ(Text("leName"), "pak0.pk3/models/weapons2/gun/gun.mdc");
  EXPECT_EQ(Text("leHeaderIdent"), "IDPC");
  EXPECT_EQ(Frames(), 3);
  ASSERT_TRUE(LoadFromArchive("actionFileLoadfrompk3", "gun_1.md3"));
  EXPECT_EQ(Text("leHeaderIdent"), "IDP3");
  EXPECT_EQ(Frames(), 2);

  ASSERT_TRUE(LoadFromArchive("actionFileLoadfrommappk3", "lamp.mdc"));
  EXPECT_EQ(Text("leName"), "map.pk3/models/props/lamp.mdc");
  EXPECT_EQ(Caption(), "lamp.mdc");
  EXPECT_EQ(Frames(), 4);
}

TEST_F(CompressedInWindow, SaveAsIsOfferedWhileAModelIsLoaded) {
  EXPECT_FALSE(Action("actionFileSaveAs")->isEnabled());
  const std::string good = program.WriteFile("good.md3", Gun().Build());
  const std::string bad = program.WriteFile("bad.mdc", TMdcBuilder(Gun()).Build().substr(0, 200));
  const struct {
    const char* Step;
    std::function<void()> Run;
    bool Offered;
  } steps[] = {
      {"load", [&] { ASSERT_TRUE(LoadFromFile(good)); }, true},
      {"cancelled load", [&] { ASSERT_TRUE(LoadFromArchive("actionFileLoadfrompk3", "no such node")); }, true},
      {"clear", [&] { Action("actionModelClear")->trigger(); }, false},
      {"compressed load", [&] { ASSERT_TRUE(LoadFromArchive("actionFileLoadfrompk3", "gun.mdc")); }, true},
      {"damaged file",
       [&] {
         // The failed load says why in a box.
         TModalAnswer<QMessageBox> box([](QMessageBox* message) { message->accept(); });
         ASSERT_TRUE(LoadFromFile(bad));
         ASSERT_TRUE(box.Answered());
       },
       false},
  };
  for (const auto& step : steps) {
    step.Run();
    EXPECT_EQ(Action("actionFileSaveAs")->isEnabled(), step.Offered) << step.Step;
  }
}

// A compressed model is saved as the MD3 it decodes to, edits included; the
// dialog proposes its name with ".md3" in its folder, and the saved model
// loses its "*".
TEST_F(CompressedInWindow, SaveAsConvertsACompressedModel) {
  const std::string loose = program.WriteFile("models/gun.MDC", TMdcBuilder(Gun(3)).Build());
  ASSERT_TRUE(LoadFromFile(loose));
  const THeader decoded = Model.Header;
  AddTag();
  ASSERT_EQ(Caption(), "gun.MDC*");

  QString proposed;
  ASSERT_TRUE(SaveAs([&proposed](QFileDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Select a model to save");
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    proposed = dialog->selectedFiles().value(0);
    static_cast<QDialog*>(dialog)->accept(); // as the Save button: the proposed name taken
  }));
  const std::string saved = program.Dir() + "models/gun.md3";
  EXPECT_EQ(proposed.toStdString(), saved);
  EXPECT_EQ(Caption(), "gun.md3");

  TShaderFileObj materials;
  TSkin skin;
  TMD3 reloaded(materials, skin);
  ASSERT_TRUE(reloaded.LoadFromFile(saved));
  EXPECT_EQ(std::string(reloaded.FileIdent, 4), "IDP3");
  EXPECT_EQ(reloaded.Header.NumTags, 2u);
  EXPECT_EQ(NameFromField(reloaded.Header.Tags[1].Name), "tag_new");
  ASSERT_EQ(reloaded.Header.Surfaces.size(), 1u);
  const std::vector<TMD3Vertex>& got = reloaded.Header.Surfaces[0].Vertices;
  const std::vector<TMD3Vertex>& want = decoded.Surfaces[0].Vertices;
  ASSERT_EQ(got.size(), want.size());
  EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(TMD3Vertex)), 0);
}

// The folder must exist (the dialog says so and stays open); a write that
// fails shows its error, and the model keeps its "*".
TEST_F(CompressedInWindow, SaveAsShowsWhyItCannotSave) {
  ASSERT_TRUE(LoadFromFile(program.WriteFile("models/box.md3", Gun().Build())));
  AddTag();

  QString refusal;
  TModalAnswer<QMessageBox> refused([&refusal](QMessageBox* message) {
    refusal = message->text();
    message->accept();
  });
  ASSERT_TRUE(SaveAs([&](QFileDialog* dialog) {
    EXPECT_EQ(dialog->nameFilters(),
              QStringList({"Quake 3 model (*.MD3)", "Compressed Quake 3 model (*.MDC)"}));
    EXPECT_EQ(dialog->defaultSuffix(), "MD3");
    Choose(dialog, program.Dir() + "missing/out.md3");
    EXPECT_TRUE(dialog->isVisible());
    dialog->reject();
  }));
  EXPECT_TRUE(refused.Answered());
  EXPECT_TRUE(refusal.contains("Path does not exist")) << refusal.toStdString();
  EXPECT_FALSE(fs::exists(program.Dir() + "missing"));

  // A write that fails (no file over 256 bytes may be written) shows its error.
  QString error;
  TModalAnswer<QMessageBox> box([&error](QMessageBox* message) {
    error = message->text();
    message->accept();
  });
  bool answered = false;
  {
    const TFileSizeLimit limit(256);
    answered = SaveAs([&](QFileDialog* dialog) { Choose(dialog, program.Dir() + "big.md3"); });
  }
  ASSERT_TRUE(answered);
  ASSERT_TRUE(box.Answered());
  EXPECT_EQ(error.toStdString(), "Cannot write file \"" + program.Dir() + "big.md3\". File too large");
  EXPECT_FALSE(fs::exists(program.Dir() + "big.md3"));
  EXPECT_EQ(Caption(), "box.md3*");

  // Saved, the model loses its mark; the suffix is added.
  ASSERT_TRUE(SaveAs([&](QFileDialog* dialog) { Choose(dialog, program.Dir() + "copy"); }));
  EXPECT_TRUE(fs::is_regular_file(program.Dir() + "copy.MD3"));
  EXPECT_EQ(Caption(), "copy.MD3");
}

// Save As and Export glTF wait for a model; each proposes the model's name
// in its folder (an archive's model: where models were last opened), and a
// saved file becomes the model's caption and the first recent file.
TEST_F(CompressedInWindow, SaveAsAndExportProposeTheModelsNameAndFolder) {
  for (const char* action : {"actionFileSaveAs", "actionFileExportGltf"})
    EXPECT_FALSE(Action(action)->isEnabled()) << action;
  const std::string box = program.WriteFile("models/box.md3", Gun().Build());
  ASSERT_TRUE(LoadFromFile(box));
  for (const char* action : {"actionFileSaveAs", "actionFileExportGltf"})
    EXPECT_TRUE(Action(action)->isEnabled()) << action;

  const auto proposed = [this](const char* action) {
    QString file;
    TModalAnswer<QFileDialog> dialog([&file](QFileDialog* save) {
      file = save->selectedFiles().value(0);
      save->reject();
    });
    Action(action)->trigger();
    EXPECT_TRUE(dialog.Answered()) << action;
    return file.toStdString();
  };
  EXPECT_EQ(proposed("actionFileSaveAs"), box);
  EXPECT_EQ(proposed("actionFileExportGltf"), program.Dir() + "models/box.glb");

  const std::string copy = program.Dir() + "models/copy.md3";
  ASSERT_TRUE(SaveAs([&](QFileDialog* dialog) { Choose(dialog, copy); }));
  EXPECT_EQ(Caption(), "copy.md3");
  const QList<QAction*> recent = Child<QMenu>(window.get(), "menuFileRecent")->actions();
  ASSERT_FALSE(recent.isEmpty());
  EXPECT_EQ(recent.first()->text().toStdString(), "&1 " + copy);

  // A model of the game archive: its own name, not in the extraction folder.
  ASSERT_TRUE(LoadFromArchive("actionFileLoadfrompk3", "gun_1.md3"));
  EXPECT_EQ(proposed("actionFileSaveAs"), program.Dir() + "models/gun_1.md3");
  EXPECT_EQ(proposed("actionFileExportGltf"), program.Dir() + "models/gun_1.glb");

  Action("actionModelClear")->trigger();
  for (const char* action : {"actionFileSaveAs", "actionFileExportGltf"})
    EXPECT_FALSE(Action(action)->isEnabled()) << action;
}

// The MDC filter gives a name without extension its suffix and the
// compressed form; a name ending in .mdc is compressed whatever the filter,
// one ending in .md3 is not. Saved compressed, the model decodes back to the
// one the window holds.
TEST_F(CompressedInWindow, SaveAsWritesCompressedModelsByFilterOrExtension) {
  ASSERT_TRUE(LoadFromFile(program.WriteFile("models/gun.md3", Gun(3).Build())));
  const THeader held = Model.Header;
  const struct {
    const char* Filter;
    const char* Typed;
    const char* Saved;
    const char* Ident;
  } cases[] = {
      {"Compressed Quake 3 model (*.MDC)", "by-filter", "by-filter.MDC", "IDPC"},
      {"Quake 3 model (*.MD3)", "by-name.mdc", "by-name.mdc", "IDPC"},
      {"Compressed Quake 3 model (*.MDC)", "plain.md3", "plain.md3", "IDP3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    ASSERT_TRUE(SaveAs([&](QFileDialog* dialog) {
      dialog->selectNameFilter(c.Filter);
      emit dialog->filterSelected(c.Filter);
      Choose(dialog, program.Dir() + c.Typed);
    }));
    const std::string saved = program.Dir() + c.Saved;
    ASSERT_TRUE(fs::is_regular_file(saved));
    TShaderFileObj materials;
    TSkin skin;
    TMD3 reloaded(materials, skin);
    ASSERT_TRUE(reloaded.LoadFromFile(saved)) << reloaded.LoadError();
    EXPECT_EQ(std::string(reloaded.FileIdent, 4), c.Ident);
    ASSERT_EQ(reloaded.Header.Surfaces.size(), 1u);
    const std::vector<TMD3Vertex>& got = reloaded.Header.Surfaces[0].Vertices;
    const std::vector<TMD3Vertex>& want = held.Surfaces[0].Vertices;
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t v = 0; v < got.size(); ++v) {
      EXPECT_LE(std::abs(got[v].x - want[v].x), 2) << v; // an offset step's rounding
      EXPECT_LE(std::abs(got[v].y - want[v].y), 2) << v;
      EXPECT_LE(std::abs(got[v].z - want[v].z), 2) << v;
    }
  }
}

} // namespace
