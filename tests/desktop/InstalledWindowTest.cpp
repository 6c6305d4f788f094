// The main window of a copy laid out as an installation (bin/ read-only, the
// textures and the sample game in share/pelorim/) with a home folder of its
// own: settings read and written in the configuration folder, extraction in
// the cache folder, the sample game offered on the first start, the command
// line's model opened at the start, glTF export from the File menu.

#include "app/Unit1.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/Md3Builder.h"
#include "tests/support/Pk3Builder.h"
#include "tests/support/TempDir.h"
#include "tests/support/TgaWriter.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>

#include <tiny_gltf.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

class InstalledWindow : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(Dir.Dir() + "usr/bin");
    fs::create_directories(Dir.Dir() + "usr/share/pelorim/textures");
    fs::copy(PELORIM_SOURCE_DIR "/textures/BG", Dir.Dir() + "usr/share/pelorim/textures/BG");
    fs::copy(PELORIM_SAMPLE_DIR, Dir.Dir() + "usr/share/pelorim/sample", fs::copy_options::recursive);
    fs::permissions(Dir.Dir() + "usr/bin", fs::perms::owner_write, fs::perm_options::remove);
    fs::create_directory(Dir.Dir() + "home");
    // The game: its catalogue is what lets the window resolve materials.
    TPk3Builder().Add("scripts/common.shader", "textures/common/x\n{\n}\n").Write(Dir.Dir() + "game/etmain/pak0.pk3");
    setenv("HOME", (Dir.Dir() + "home").c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_CACHE_HOME");
    // A stored game folder, so that no question opens at the start; the
    // models' images lie beside them, where only View > "Find Images Beside
    // the Model" looks.
    Dir.WriteFile("home/.config/pelorim/pelorim.ini", "[Game]\nGameDir=" + Dir.Dir() +
                                                          "game/\n[Texturing]\nGamma=1.5\n[View]\nImagesBesideModel=1\n");
  }
  void TearDown() override { fs::permissions(Dir.Dir() + "usr/bin", fs::perms::owner_write, fs::perm_options::add); }

  std::string Program() const { return Dir.Dir() + "usr/bin/pelorim"; }
  std::string Settings() const { return Dir.Dir() + "home/.config/pelorim/pelorim.ini"; }

  std::string WriteModel(const std::string& relative) const {
    TMd3Builder model;
    model.AddFrames(2);
    model.AddTag("tag_weapon", {{0, 0, 1}, {0, 0, 2}});
    // A shader name in the model's own folder: its image is taken from there
    // when images beside the model are looked for.
    model.AddSurface("body")
        .AddShader(fs::path(Dir.Dir() + relative).parent_path().string() + "/body.tga")
        .AddVertex({0, 0, 0}, 0, 0)
        .AddVertex({8, 0, 0}, 1, 0)
        .AddVertex({0, 8, 0}, 0, 1)
        .AddTriangle(0, 1, 2);
    return Dir.WriteFile(relative, model.Build());
  }

  // The window shown with its first-show work (and the start file) done.
  std::unique_ptr<TForm1> Open(const std::string& startFile) const {
    auto window = std::make_unique<TForm1>(Program());
    window->OpenAtStart(startFile);
    window->show();
    EXPECT_TRUE(WaitUntilStarted(*window));
    return window;
  }

  // The extraction folders in the cache.
  std::vector<std::string> CacheFolders() const {
    std::vector<std::string> folders;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(Dir.Dir() + "home/.cache/pelorim", error))
      folders.push_back(entry.path().filename());
    return folders;
  }

  TTempDir Dir;
};

QString Text(const TForm1& window, const char* box) { return Child<QLineEdit>(&window, box)->text(); }

} // namespace

TEST_F(InstalledWindow, OpensTheCommandLinesModelAndKeepsItsFilesInTheHomeFolder) {
  const std::string model = WriteModel("models/box.md3");
  Dir.WriteFile("models/body.tga", SolidTga(2, 2, {20, 200, 20, 255}));
  {
    const auto window = Open(model);
    EXPECT_EQ(Text(*window, "leName").toStdString(), model);
    // The sky from share/pelorim, the model's image from its own folder.
    const std::vector<TLoadedTexture>& loaded = window->OGL().FTextureStore->Loaded();
    EXPECT_TRUE(std::any_of(loaded.begin(), loaded.end(), [&](const TLoadedTexture& t) {
      return t.Name == Dir.Dir() + "models/body.tga";
    }));
    const std::vector<std::string> folders = CacheFolders();
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(fs::exists(Dir.Dir() + "home/.cache/pelorim/" + folders[0] + "/tmpmap"));
    EXPECT_TRUE(Child<QAction>(window.get(), "menuViewGammaSW1_5")->isChecked());
    window->close();
  }
  // Written where it was read; the cache folder of the run is gone.
  EXPECT_NE(ReadFileBytes(Settings()).find("Gamma=1.5"), std::string::npos) << ReadFileBytes(Settings());
  EXPECT_TRUE(CacheFolders().empty());
  EXPECT_TRUE(fs::is_empty(Dir.Dir() + "usr/bin"));
}

TEST_F(InstalledWindow, FirstStartWithoutAGameOffersTheSampleGameBesideChoosingAFolder) {
  const std::string sample = Dir.Dir() + "usr/share/pelorim/sample/";
  // Installed by root: the layout, not the folder's bits, makes it an installation.
  fs::permissions(Dir.Dir() + "usr/bin", fs::perms::owner_write, fs::perm_options::add);
  for (const bool takeSample : {true, false}) {
    fs::remove(Settings());
    bool asked = false, choosing = false;
    TModalAnswer<QMessageBox> offer(
        [&](QMessageBox* box) {
          asked = true;
          for (QAbstractButton* button : box->buttons())
            if (button->text() == (takeSample ? "Try the sample game" : "Choose Game Folder...")) button->click();
        },
        10000, [](QMessageBox* box) { return box->objectName() == "FirstStartBox"; });
    TModalAnswer<QFileDialog> folder([&](QFileDialog* dialog) {
      choosing = true;
      dialog->reject();
    });
    const auto window = Open("");
    EXPECT_TRUE(asked) << takeSample;
    EXPECT_EQ(choosing, !takeSample);
    if (takeSample) {
      // The sample's game and shader list, and its waving flag on the View page.
      EXPECT_EQ(Text(*window, "leGameDir").toStdString(), sample + "game/");
      EXPECT_EQ(Text(*window, "leName").toStdString(), "pak0.pk3/models/mapobjects/sample/flag/flag.md3");
      EXPECT_EQ(Child<QComboBox>(window.get(), "cbShaderList")->itemText(0).toStdString(),
                sample + "shaderlist/sample_list.shader");
      EXPECT_EQ(Child<QTabWidget>(window.get(), "pcTabs")->currentWidget()->objectName(), "tabView");
      EXPECT_TRUE(Child<QCheckBox>(window.get(), "cbPlay")->isChecked());
    } else {
      EXPECT_EQ(Text(*window, "leGameDir"), "");
      EXPECT_EQ(Child<QTabWidget>(window.get(), "pcTabs")->currentWidget()->objectName(), "tabHelp");
    }
    window->close();
    // Kept for the next start, which then asks nothing.
    if (takeSample) {
      EXPECT_NE(ReadFileBytes(Settings()).find("GameDir=" + sample + "game/"), std::string::npos);
    }
  }
  EXPECT_TRUE(fs::is_empty(Dir.Dir() + "usr/bin"));
}

TEST_F(InstalledWindow, AStartFileThatCannotBeOpenedGivesTheUsualErrorAndTheWindowStays) {
  QString text;
  TModalAnswer<QMessageBox> box([&text](QMessageBox* message) {
    text = message->text();
    message->accept();
  });
  const auto window = Open(Dir.Dir() + "missing.md3");
  ASSERT_TRUE(WaitUntil([&] { return box.Answered(); }));
  EXPECT_EQ(text.toStdString(), "Cannot open file \"" + Dir.Dir() + "missing.md3\". No such file or directory");
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(Text(*window, "leName"), "");
}

TEST_F(InstalledWindow, ExportGltfWritesTheShownModelWithItsAnimationAndImage) {
  const std::string model = WriteModel("models/box.md3");
  Dir.WriteFile("models/body.tga", SolidTga(2, 2, {20, 200, 20, 255}));
  const auto window = Open(model);
  Child<QLineEdit>(window.get(), "eFPS")->setText("5");
  const std::string out = Dir.Dir() + "box.glb";
  bool asked = false;
  TModalAnswer<QFileDialog> save([&](QFileDialog* dialog) {
    asked = true;
    EXPECT_EQ(dialog->windowTitle(), "Export glTF");
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    Choose(dialog, Dir.Dir() + "box"); // the suffix comes from the dialog
  });
  Child<QAction>(window.get(), "actionFileExportGltf")->trigger();
  ASSERT_TRUE(asked);

  tinygltf::TinyGLTF loader;
  tinygltf::Model doc;
  std::string error, warning;
  ASSERT_TRUE(loader.LoadBinaryFromFile(&doc, &error, &warning, out)) << error;
  ASSERT_EQ(doc.meshes.size(), 1u);
  EXPECT_EQ(doc.meshes[0].primitives.at(0).targets.size(), 1u);
  ASSERT_EQ(doc.images.size(), 1u);
  // The file's own colours, not the view's brightened texture.
  EXPECT_EQ(doc.images[0].image[1], 200);
  ASSERT_EQ(doc.animations.size(), 1u);
  const tinygltf::AnimationSampler& sampler = doc.animations[0].samplers.at(0);
  EXPECT_NEAR(doc.accessors.at(static_cast<std::size_t>(sampler.input)).maxValues.at(0), 0.2, 1e-6); // frame 1 at 5 per second
}
