// The settings file: what is read at start-up and how it is written back
// when the window closes.
#include "tests/app/AppTestSupport.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string CheckedGammaEntry(const TForm1& window) {
  auto* one = Child<QAction>(&window, "menuViewGammaSW1");
  return one->actionGroup()->checkedAction()->objectName().toStdString();
}

QStringList Lines(const QComboBox* list) {
  QStringList lines;
  for (int i = 0; i < list->count(); ++i) lines << list->itemText(i);
  return lines;
}

} // namespace

TEST(Settings, GammaChecksOnlyAnExactEntryAndIsWrittenBackInTheGeneralFormat) {
  struct Case {
    const char* stored; // nullptr: no Gamma key
    const char* checked;
    const char* written;
  };
  const Case cases[] = {
      {nullptr, "menuViewGammaSW1", "1"},
      {"1.5", "menuViewGammaSW1_5", "1.5"},
      {"5", "menuViewGammaSW5", "5"},
      {"4.50", "menuViewGammaSW4_5", "4.5"},
      {"1.2", "menuViewGammaSW1", "1.20000004768372"}, // used as it is, no entry checked but the default
      {"abc", "menuViewGammaSW1", "1"},
      {"2.5x", "menuViewGammaSW1", "1"}, // the whole value must be a number
      {"2,5", "menuViewGammaSW1", "1"},  // "." is the separator
      {"", "menuViewGammaSW1", "1"},
      {"+1.5", "menuViewGammaSW1_5", "1.5"},  // a sign before the number, "+" as well as "-"
      {"+-1.5", "menuViewGammaSW1", "1"},
      {"3.5e38", "menuViewGammaSW1", "1"},  // beyond the float range: no number a float holds
      {"-1e300", "menuViewGammaSW1", "1"},
      {"nan", "menuViewGammaSW1", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "(missing)");
    TProgramFolder program;
    const auto window = OpenWindow(program, c.stored ? std::string("[Texturing]\nGamma=") + c.stored + "\n" : "");
    EXPECT_EQ(CheckedGammaEntry(*window), c.checked);
    window->close();
    EXPECT_NE(program.ReadSettings().find(std::string("[Texturing]\nGamma=") + c.written + "\n"), std::string::npos)
        << program.ReadSettings();
  }
}

TEST(Settings, ShaderListReadsEveryKeyInFileOrderAndIsRewrittenNumbered) {
  TProgramFolder program;
  const auto window = OpenWindow(program,
                                 "[ShaderList]\n"
                                 "zeta=/maps/z.shader\n"
                                 "ShaderList7=\n"
                                 "alpha=/maps/a b.shader\n"
                                 "ShaderList0=/maps/ü.shader\n"
                                 "[Other]\n"
                                 "Kept=yes\n");
  EXPECT_EQ(Lines(Child<QComboBox>(window.get(), "cbShaderList")),
            QStringList({"/maps/z.shader", "/maps/a b.shader", "/maps/ü.shader"}));
  window->close();
  const std::string written = program.ReadSettings();
  EXPECT_NE(written.find("[ShaderList]\n"
                         "ShaderList0=/maps/z.shader\n"
                         "ShaderList1=/maps/a b.shader\n"
                         "ShaderList2=/maps/ü.shader\n"),
            std::string::npos)
      << written;
  for (const char* gone : {"zeta", "alpha", "ShaderList3"}) EXPECT_EQ(written.find(gone), std::string::npos) << gone;
  EXPECT_NE(written.find("[Other]\nKept=yes\n"), std::string::npos) << written;
  EXPECT_FALSE(fs::exists(program.SettingsFile() + ".tmp"));
}

TEST(Settings, EmptyShaderListWritesNoSection) {
  TProgramFolder program;
  const auto window = OpenWindow(program, "[ShaderList]\nShaderList0=\n");
  EXPECT_EQ(Child<QComboBox>(window.get(), "cbShaderList")->count(), 0);
  window->close();
  EXPECT_EQ(program.ReadSettings().find("ShaderList"), std::string::npos) << program.ReadSettings();
}

TEST(Settings, SettingsThatCannotBeWrittenAreReportedAndTheWindowStillCloses) {
  TProgramFolder program;
  fs::create_directory(program.SettingsFile()); // a folder where the file belongs
  TForm1 window(program.ProgramFile());
  TModalAnswer<QFileDialog> picker([](QFileDialog* dialog) { dialog->reject(); });
  window.show();
  ASSERT_TRUE(WaitUntil([&] { return picker.Answered(); }));
  QString text;
  TModalAnswer<QMessageBox> box([&text](QMessageBox* message) {
    text = message->text();
    message->accept();
  });
  EXPECT_TRUE(window.close());
  EXPECT_TRUE(box.Answered());
  EXPECT_EQ(text.toStdString(), "Unable to write to " + program.SettingsFile());
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(fs::exists(program.SettingsFile() + ".tmp"));
}
