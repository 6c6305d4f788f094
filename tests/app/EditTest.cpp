// Editing in the window: the shader name of a surface typed into the
// Surfaces page with "Confirm Changes" on and off, tags added from a tag file
// or by hand (Save As is in SaveAsTest.cpp).
#include "model/uMD3.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/Md3Builder.h"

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

#include <filesystem>


namespace {

// Two frames, one tag, two surfaces; the second has two shader entries.
TMd3Builder TwoSurfaces() {
  TMd3Builder b;
  b.AddFrames(2).AddTag("tag_a");
  b.AddSurface("body").AddShader("textures/body").AddVertex({0, 0, 0}, 0, 0);
  // Bytes after the name's zero byte: showing the name must not lose them.
  b.AddSurface("head")
      .AddShader(std::string("textures/head\0old", 17))
      .AddShader("textures/glow")
      .AddVertex({0, 0, 0}, 0, 0);
  return b;
}

class EditTest : public ::testing::Test {
protected:
  EditTest() : window(OpenWindow(program)) {
    modelPath = program.WriteFile("models/box.md3", TwoSurfaces().Build());
    if (!Model.LoadFromFile(modelPath)) throw std::runtime_error("the model did not load");
    Caption()->setTitle("box.md3");
  }

  // The Surfaces page showing surface, its shader names filled in as the page
  // fills them for a chosen surface.
  void ShowSurface(int surface) {
    SelectLine(Surfaces(), surface);
    ShaderBox()->clear();
    for (const TMD3Shader& shader : Model.Header.Surfaces[static_cast<std::size_t>(surface)].Shaders)
      ShaderBox()->addItem(QString::fromStdString(Latin1ToUtf8(NameFromField(shader.Name))));
  }
  std::string FirstShaderName(int surface) const {
    return NameFromField(Model.Header.Surfaces[static_cast<std::size_t>(surface)].Shaders[0].Name);
  }
  // Every byte of the first shader entry's name field.
  std::string FirstShaderField(int surface) const {
    return std::string(Model.Header.Surfaces[static_cast<std::size_t>(surface)].Shaders[0].Name, 64);
  }

  QComboBox* Surfaces() const { return Child<QComboBox>(window.get(), "cbNamesSurfaces"); }
  QComboBox* ShaderBox() const { return Child<QComboBox>(window.get(), "cbNamesShaders"); }
  QCheckBox* ConfirmChanges() const { return Child<QCheckBox>(window.get(), "cbConfirmChanges"); }
  QGroupBox* Caption() const { return Child<QGroupBox>(window.get(), "gbMD3"); }
  QLineEdit* Box(const char* name) const { return Child<QLineEdit>(window.get(), name); }
  QString Status() const { return window->statusBar()->currentMessage(); }

  TProgramFolder program;
  std::unique_ptr<TForm1> window;
  std::string modelPath;
};

// Empties the box as a user does: select all, then Backspace.
void ClearByKeys(QComboBox* box) {
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(box, Qt::Key_Backspace);
}

TEST_F(EditTest, ConfirmChangesAppliesTheShaderNameOnEnterOnly) {
  ASSERT_TRUE(ConfirmChanges()->isChecked());
  ShowSurface(1);
  // With the keyboard focus in the box, as a user types.
  QApplication::setActiveWindow(window.get());
  ShaderBox()->setFocus();
  ASSERT_TRUE(WaitUntil([this] { return ShaderBox()->lineEdit()->hasFocus(); }));
  ClearByKeys(ShaderBox());
  QTest::keyClicks(ShaderBox(), "textures/gl"); // the start of another line's name: taken as typed
  EXPECT_EQ(ShaderBox()->currentText(), "textures/gl");
  EXPECT_EQ(FirstShaderName(1), "textures/head");

  QTest::keyClick(ShaderBox(), Qt::Key_Return);
  EXPECT_EQ(FirstShaderName(1), "textures/gl");
  EXPECT_EQ(NameFromField(Model.Header.Surfaces[1].Shaders[1].Name), "textures/glow");
  EXPECT_EQ(FirstShaderName(0), "textures/body");
  EXPECT_EQ(Caption()->title(), "box.md3"); // nothing else happens

  // The names at the field's limits.
  const std::string long63(63, 'x');
  ClearByKeys(ShaderBox());
  QTest::keyClicks(ShaderBox(), QString::fromStdString(long63));
  QTest::keyClick(ShaderBox(), Qt::Key_Enter); // the keypad's Enter too
  EXPECT_EQ(FirstShaderField(1), long63 + '\0');
  ClearByKeys(ShaderBox());
  QTest::keyClick(ShaderBox(), Qt::Key_Return);
  EXPECT_EQ(FirstShaderField(1), std::string(64, '\0'));
}

TEST_F(EditTest, WithoutConfirmChangesEveryKeystrokeIsApplied) {
  ConfirmChanges()->setChecked(false);
  const std::string shown = FirstShaderField(1);
  ShowSurface(1); // filling the box is no change of the user's
  EXPECT_EQ(FirstShaderField(1), shown);

  QTest::keyClick(ShaderBox(), Qt::Key_End);
  QTest::keyClick(ShaderBox(), Qt::Key_2);
  EXPECT_EQ(FirstShaderName(1), "textures/head2");
  QTest::sendKeyEvent(QTest::Click, ShaderBox(), Qt::Key_Eacute, QString::fromLatin1("\xE9"), Qt::NoModifier);
  EXPECT_EQ(FirstShaderName(1), "textures/head2\xE9"); // one byte per character
  QTest::keyClick(ShaderBox(), Qt::Key_Backspace);
  EXPECT_EQ(FirstShaderName(1), "textures/head2");
  ClearByKeys(ShaderBox());
  EXPECT_EQ(FirstShaderField(1), std::string(64, '\0'));

  // Stepping to the next line with the arrow keys changes the text too.
  ShowSurface(1);
  QTest::keyClick(ShaderBox(), Qt::Key_Down);
  EXPECT_EQ(FirstShaderName(1), "textures/glow");

  // Enter adds nothing, and without a chosen surface nothing is renamed.
  QTest::keyClick(ShaderBox(), Qt::Key_Return);
  EXPECT_EQ(FirstShaderName(1), "textures/glow");
  SelectLine(Surfaces(), -1);
  QTest::keyClicks(ShaderBox(), "x");
  EXPECT_EQ(FirstShaderName(0), "textures/body");
  EXPECT_EQ(FirstShaderName(1), "textures/glow");
  EXPECT_EQ(Caption()->title(), "box.md3");
}

TEST_F(EditTest, AddingGroupWaitsForALoadAndAddReadsTheOriginBoxes) {
  // The model came in behind the window's back: the group shows only after
  // a load command (see the Feedback tests).
  auto* group = Child<QGroupBox>(window.get(), "gbAddingTags");
  EXPECT_TRUE(group->isHidden());
  group->setEnabled(true);
  auto* add = Child<QPushButton>(window.get(), "bTagAddManually");

  const struct {
    const char *X, *Y, *Z;
    bool Added;
    TMD3Vec3f Origin;
  } cases[] = {
      {"1.5", "-2", "1e2", true, {1.5f, -2, 100}},
      {"  +0.25 ", ".5", "-1E-1", true, {0.25f, 0.5f, -0.1f}},
      {"1,5", "0", "0", false, {}},
      {"0", "", "0", false, {}},
      {"0", "0", "1e", false, {}},
  };
  uint32_t tags = Model.Header.NumTags;
  QString caption = Caption()->title();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.X) + " | " + c.Y + " | " + c.Z);
    window->SetStatusText("old line");
    Box("leTagName")->setText(QString::fromLatin1("tag_n\xE9w"));
    Box("leTagOriginX")->setText(c.X);
    Box("leTagOriginY")->setText(c.Y);
    Box("leTagOriginZ")->setText(c.Z);
    add->click();
    if (!c.Added) {
      EXPECT_EQ(Status(), "Error converting user-input data");
      EXPECT_EQ(Model.Header.NumTags, tags);
      EXPECT_EQ(Box("leTagOriginX")->text(), c.X);
      EXPECT_EQ(Box("leTagName")->text(), QString::fromLatin1("tag_n\xE9w"));
      EXPECT_EQ(Caption()->title(), caption);
      continue;
    }
    caption += "*";
    EXPECT_EQ(Status(), "New tag added");
    EXPECT_TRUE(window->IsModified());
    ASSERT_EQ(Model.Header.NumTags, ++tags);
    ASSERT_EQ(Model.Header.Tags.size(), 2u * tags); // two frames
    for (const std::size_t record : {tags - 1, 2 * tags - 1}) {
      const TMD3Tag& tag = Model.Header.Tags[record];
      EXPECT_EQ(NameFromField(tag.Name), "tag_n\xE9w");
      EXPECT_EQ(tag.Origin.x, c.Origin.x);
      EXPECT_EQ(tag.Origin.y, c.Origin.y);
      EXPECT_EQ(tag.Origin.z, c.Origin.z);
      EXPECT_EQ(tag.Axis[1].y, 1.0f);
    }
    for (const char* box : {"leTagName", "leTagOriginX", "leTagOriginY", "leTagOriginZ"})
      EXPECT_EQ(Box(box)->text(), "") << box;
    EXPECT_EQ(Caption()->title(), caption);
  }
  // The tag lists are not filled again.
  EXPECT_EQ(Child<QComboBox>(window.get(), "cbNamesTags")->count(), 1);
}

TEST_F(EditTest, SelectTagImportsTheChosenFile) {
  Child<QGroupBox>(window.get(), "gbAddingTags")->setEnabled(true);
  auto* select = Child<QPushButton>(window.get(), "bTagFilename");
  const TMD3Tag tag = TMD3::StandardTag("tag_file", {1, 2, 3});
  const std::string record(reinterpret_cast<const char*>(&tag), sizeof tag);
  const std::string tagFile = program.WriteFile("tags/hand.tag", "TAG3" + std::string(12, '\0') + record + record);
  const std::string otherFile = program.WriteFile("tags/other.tag", "TAG2" + std::string(12, '\0') + record);

  const auto importThroughDialog = [&](const std::function<void(QFileDialog*)>& answer) {
    TModalAnswer<QFileDialog> dialog(answer);
    select->click();
    return dialog.Answered();
  };
  ASSERT_TRUE(importThroughDialog([&](QFileDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Select model-tags to import");
    EXPECT_EQ(dialog->nameFilters(), QStringList({"Quake 3 model Tags (*.tag)"}));
    EXPECT_EQ(dialog->defaultSuffix(), "TAG");
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    Choose(dialog, tagFile);
  }));
  EXPECT_EQ(Box("leTagFilename")->text(), "hand.tag");
  EXPECT_EQ(Model.Header.NumTags, 3u);
  EXPECT_EQ(Caption()->title(), "box.md3*");

  // Not a tag file: nothing is added, the caption is marked all the same.
  ASSERT_TRUE(importThroughDialog([&](QFileDialog* dialog) { Choose(dialog, otherFile); }));
  EXPECT_EQ(Box("leTagFilename")->text(), "other.tag");
  EXPECT_EQ(Model.Header.NumTags, 3u);
  EXPECT_EQ(Caption()->title(), "box.md3**");

  // A file gone before it is read: its error, and the caption stays.
  QString error;
  TModalAnswer<QMessageBox> box([&error](QMessageBox* message) {
    error = message->text();
    message->accept();
  });
  ASSERT_TRUE(importThroughDialog([&](QFileDialog* dialog) {
    Choose(dialog, tagFile);
    std::filesystem::remove(tagFile);
  }));
  ASSERT_TRUE(box.Answered());
  EXPECT_EQ(error.toStdString(), "Cannot open file \"" + tagFile + "\". No such file or directory");
  EXPECT_EQ(Model.Header.NumTags, 3u);
  EXPECT_EQ(Caption()->title(), "box.md3**");
}

} // namespace
