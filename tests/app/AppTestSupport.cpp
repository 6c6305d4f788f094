/*
 * Sets up what the window tests run on: a temporary program folder with its settings file, small
 * MD3 models built in memory, and a shown main window, and also types paths into file dialogs.
 * OpenWindow writes the settings before it hands over to ReopenWindow, which constructs the form
 * from the same folder, so the form finds them there; ReopenWindow alone keeps the settings an
 * earlier window left. The waits run the event loop, so timers and modal dialogs go on working
 * meanwhile.
 */
#include "tests/app/AppTestSupport.h"

#include "tests/support/Md3Builder.h"
#include "tests/support/Pk3Builder.h"

#include <QAction>
#include <QAbstractItemView>
#include <QFileDialog>
#include <QLineEdit>
#include <QtTest/QTest>

#include <fstream>
#include <sstream>

TProgramFolder::TProgramFolder(bool withTextures) {
  if (withTextures) std::filesystem::create_directory(FDir.Path() / "textures");
}

void TProgramFolder::WriteSettings(const std::string& text) const {
  FDir.WriteFile("pelorim.ini", text);
}

std::string TProgramFolder::ReadSettings() const {
  // Binary mode keeps the line ends as they are in the file. A file that cannot be opened reads as
  // an empty string, not as an error.
  std::ifstream in(SettingsFile(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string HullModel(const std::string& shader, int frames, const std::string& surface) {
  TMd3Builder square;
  square.AddFrames(frames);
  square.AddSurface(surface)
      .AddShader(shader)
      .AddVertex({-10, 10, 0}, 0, 0)
      .AddVertex({10, 10, 0}, 1, 0)
      .AddVertex({10, -10, 0}, 1, 1)
      .AddVertex({-10, -10, 0}, 0, 1)
      .AddTriangle(0, 1, 2)
      .AddTriangle(0, 2, 3);
  return square.Build();
}

std::string WriteBoxModel(const TProgramFolder& program, const std::string& relative) {
  TMd3Builder model;
  // The space after E9 also ends the hex escape; a hex digit there would be taken into it.
  model.Name = "caf\xE9 box";
  model.Flags = 0x1A;
  model.AddFrames(3).AddTag("tag_a").AddTag("tag_b").AddTag("tag_c");
  model.AddSurface("body")
      .AddShader("textures/box")
      .AddVertex({0, 0, 0}, 0, 0)
      .AddVertex({1, 0, 0}, 1, 0)
      .AddVertex({0, 1, 0}, 0, 1)
      .AddTriangle(0, 1, 2);
  return program.WriteFile(relative, model.Build());
}

std::string MakeGameFolder(const TProgramFolder& program, const std::string& name) {
  // A real archive: taking the folder indexes the archive's scripts.
  TPk3Builder().Add("readme.txt", "no scripts here\n").Write(program.Dir() + name + "/etmain/pak0.pk3");
  return program.Dir() + name;
}

void Choose(QFileDialog* dialog, const std::string& path) {
  // Typed into the name box (selectFile leaves a box that has the focus
  // alone), with no file of the listing still selected beside it.
  for (auto* view : dialog->findChildren<QAbstractItemView*>()) view->clearSelection();
  Child<QLineEdit>(dialog, "fileNameEdit")->setText(QString::fromStdString(path));
  // accept() is protected in QFileDialog but public in QDialog; being virtual, it still reaches
  // the file dialog's version.
  static_cast<QDialog*>(dialog)->accept(); // the file dialog's own checks run
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  return QTest::qWaitFor(condition, timeoutMs);
}

bool WaitUntilStarted(const TForm1& window) {
  return WaitUntil([&window] { return window.Started(); });
}

std::unique_ptr<TForm1> OpenWindow(const TProgramFolder& program, const std::string& moreSettings) {
  // moreSettings follows inside [Game], so keys without a section header of their own land in that
  // section.
  program.WriteSettings("[Game]\nGameDir=" + program.Dir() + "\n" + moreSettings);
  return ReopenWindow(program);
}

std::unique_ptr<TForm1> ReopenWindow(const TProgramFolder& program) {
  auto window = std::make_unique<TForm1>(program.ProgramFile());
  window->show();
  if (!WaitUntilStarted(*window)) throw std::runtime_error("the window was not shown");
  return window;
}
