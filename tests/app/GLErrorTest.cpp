// OpenGL failures in the window: each shows the "OpenGL Error" box, never two
// at once (the animation timer keeps drawing while a box is open), and the
// program then ends without writing its settings.
#include "tests/app/ViewTestSupport.h"

#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace {

// No frame buffer can be this large: making the view's fails.
constexpr int kHugeSide = 100000;

// Answers every message box once it has been open a while (long enough for
// the animation timer to tick in its loop), keeping what each showed and the
// most boxes open at one time.
class TBoxWatcher {
public:
  TBoxWatcher() {
    QObject::connect(&FPoll, &QTimer::timeout, [this] { Poll(); });
    FPoll.start(5);
  }
  std::vector<std::string> Texts;
  int MostOpen = 0;
  bool AllOpenGLErrors = true;

private:
  void Poll() {
    int open = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (qobject_cast<QMessageBox*>(widget) && widget->isVisible()) ++open;
    MostOpen = std::max(MostOpen, open);
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    const auto now = std::chrono::steady_clock::now();
    const auto [seen, isNew] = FSeen.emplace(box, now);
    if (now - seen->second < std::chrono::milliseconds(150)) return;
    FSeen.erase(seen);
    Texts.push_back(box->text().toStdString());
    AllOpenGLErrors = AllOpenGLErrors && box->windowTitle() == "OpenGL Error" && box->icon() == QMessageBox::Critical;
    box->accept();
  }
  QTimer FPoll;
  std::map<QMessageBox*, std::chrono::steady_clock::time_point> FSeen;
};

// Runs the event loop until the program's end is taken up; its exit code, or
// -1 when it never comes. Each box requests the end, and requests still
// queued behind the one taken up would end the next loop this test program
// runs; an ended program never sees them, so they are dropped.
int RunUntilTheProgramEnds() {
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
  watchdog.start(10000);
  const int code = QCoreApplication::exec();
  QCoreApplication::removePostedEvents(nullptr, QEvent::MetaCall);
  return code;
}

} // namespace

TEST(OpenGLErrors, AFailedStartShowsItsBoxesOneAtATimeAndEndsWithoutWritingSettings) {
  TProgramFolder program;
  const std::string settings = "[Game]\nGameDir=" + program.Dir() + "\n";
  program.WriteSettings(settings);
  TForm1 window(program.ProgramFile());
  TBoxWatcher boxes;
  window.show();
  // Before the first show makes the context, whose frame buffer then fails.
  window.OGL().Resize(kHugeSide, kHugeSide);
  EXPECT_EQ(RunUntilTheProgramEnds(), 0);
  ASSERT_FALSE(boxes.Texts.empty());
  EXPECT_EQ(boxes.Texts.front(), "The pixel-format could not be set.");
  EXPECT_TRUE(boxes.AllOpenGLErrors);
  EXPECT_EQ(boxes.MostOpen, 1);
  EXPECT_EQ(program.ReadSettings(), settings);
}

TEST(OpenGLErrors, WhileABoxIsOpenTheTimersFailedDrawsOpenNoOther) {
  TProgramFolder program;
  const auto window = OpenWindow(program);
  LoadModel(*window, program, SquareModel(10, 4));
  ShowPage(*window, "tabView");
  ASSERT_TRUE(window->AnimationTimer().IsTicking());
  const std::string settings = program.ReadSettings();
  TBoxWatcher boxes;
  // The frame buffer goes; every draw of the playing animation then fails.
  window->OGL().Resize(kHugeSide, kHugeSide);
  EXPECT_EQ(RunUntilTheProgramEnds(), 0);
  ASSERT_FALSE(boxes.Texts.empty());
  EXPECT_EQ(boxes.Texts.front(), "The pixel-format could not be set.");
  EXPECT_EQ(boxes.MostOpen, 1);
  EXPECT_EQ(program.ReadSettings(), settings);
}
