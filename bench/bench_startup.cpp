// Start-up to the first picture: from creating the main window with the
// sample game's settings (the game's scripts indexed when it is shown, the
// sample's shader list set) to the first frame the View page draws with a
// sample model loaded from the game archive — next to the floor: a bare
// window holding an OpenGL view that draws one frame, both through the
// program's own GL panel and through QOpenGLWidget. Start-up should stay
// within 2x of the floor drawn through the program's panel.
//
// Each start-up runs in a fresh temporary program folder (the shipped
// textures/ copied in, the settings written), removed afterwards. Needs an X
// display: xvfb-run -a build/bench_startup.

#include "app/Unit1.h"
#include "archive/Unit2.h"
#include "app/GLPanel.h"
#include "tests/support/TempDir.h"

#include <GL/gl.h>

#include <QAction>
#include <QApplication>
#include <QOpenGLWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::string kSample = PELORIM_SAMPLE_DIR "/";
const char* const kModel = "generator.md3"; // the six-stage shader and a JPEG found by its stem
// The size of the View page's panel in the main window as it first shows
// (on Xvfb), so that the floors draw as many pixels.
constexpr int kViewWidth = 782, kViewHeight = 414;

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point start) {
  return std::chrono::duration<double>(TClock::now() - start).count();
}

void RunEventsUntil(const std::function<bool()>& condition) {
  const TClock::time_point start = TClock::now();
  while (!condition()) {
    if (Seconds(start) > 60) throw std::runtime_error("timed out waiting for the window");
    QApplication::processEvents(QEventLoop::AllEvents);
  }
}

template <class T>
T* Child(const QObject* root, const char* name) {
  T* child = root->findChild<T*>(QString::fromLatin1(name));
  if (child == nullptr) throw std::runtime_error(std::string("no control named ") + name);
  return child;
}

// Answers the PK3 picker as soon as it is shown, as a user who knows which
// model to pick: no polling, so no waiting is measured.
class TPickerAnswer : public QObject {
public:
  explicit TPickerAnswer(const char* node) : FNode(node) { qApp->installEventFilter(this); }
  ~TPickerAnswer() override { qApp->removeEventFilter(this); }
  bool Answered() const { return FAnswered; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* picker = qobject_cast<TdlgPK3*>(watched);
    if (picker != nullptr && event->type() == QEvent::Show) {
      QTimer::singleShot(0, picker, [this, picker] {
        auto* tree = picker->findChild<QTreeWidget*>("tvPK3");
        const QList<QTreeWidgetItem*> found = tree->findItems(FNode, Qt::MatchExactly | Qt::MatchRecursive);
        if (!found.isEmpty()) {
          tree->setCurrentItem(found.front());
          FAnswered = true;
        }
        Child<QPushButton>(picker, FAnswered ? "OKBtn" : "CancelBtn")->click();
      });
    }
    return false;
  }

private:
  QString FNode;
  bool FAnswered = false;
};

// A program folder as scripts/run leaves it on the first run: textures/
// beside the program and settings naming the sample game and its shader list.
class TProgramFolder {
public:
  TProgramFolder() {
    fs::copy(PELORIM_SOURCE_DIR "/textures", FDir.Path() / "textures", fs::copy_options::recursive);
    std::ofstream(FDir.Path() / "pelorim.ini") << "[Game]\nGameDir=" << kSample << "game/\n\n[ShaderList]\nShaderList0="
                                                << kSample << "shaderlist/sample_list.shader\n";
  }
  std::string ProgramFile() const { return FDir.Dir() + "pelorim"; }

private:
  TTempDir FDir;
};

// The seconds each step of a start-up took.
struct TStartUp {
  double Create = 0; // the window made: settings, folders, shader list
  double Show = 0;   // shown: the context, the sky, the game's scripts indexed
  double View = 0;   // the View page chosen: its panel sized, the empty view drawn
  double Load = 0;   // the model picked, extracted, loaded, resolved and drawn
  double Total() const { return Create + Show + View + Load; }
};

// One start-up, from creating the window to the first frame of the View page
// with the model.
TStartUp StartUpToFirstFrame() {
  const TProgramFolder program;
  TStartUp took;
  TClock::time_point start = TClock::now();
  TForm1 window(program.ProgramFile());
  took.Create = Seconds(start);
  start = TClock::now();
  window.show();
  // The first show's work runs from the event loop; it ends by enabling the
  // Game commands.
  auto* loadFromGame = Child<QAction>(&window, "actionFileLoadfrompk3");
  RunEventsUntil([loadFromGame] { return loadFromGame->isEnabled(); });
  took.Show = Seconds(start);
  start = TClock::now();
  Child<QTabWidget>(&window, "pcTabs")->setCurrentWidget(Child<QWidget>(&window, "tabView"));
  took.View = Seconds(start);
  start = TClock::now();
  const TPickerAnswer picker(kModel);
  const int framesBefore = Child<TGLPanel>(&window, "glPanel")->FramesShown();
  loadFromGame->trigger(); // the load ends by asking for the View page's frame
  RunEventsUntil([&window, framesBefore] { return Child<TGLPanel>(&window, "glPanel")->FramesShown() > framesBefore; });
  took.Load = Seconds(start);
  if (!picker.Answered() || Materials.empty() || Materials[0].Textures.empty() ||
      Materials[0].Textures[0].TextureId == 0)
    throw std::runtime_error("the model was not loaded with its textures");
  if (Child<TGLPanel>(&window, "glPanel")->Frame().isNull()) throw std::runtime_error("no frame was drawn");
  window.close();
  return took;
}

void BM_StartUpToFirstFrame(benchmark::State& state) {
  TStartUp sum;
  try {
    StartUpToFirstFrame(); // the first also pays for what Qt and Mesa set up once per process
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
  for (auto _ : state) {
    TStartUp took;
    try {
      took = StartUpToFirstFrame();
    } catch (const std::exception& error) {
      state.SkipWithError(error.what());
      break;
    }
    state.SetIterationTime(took.Total());
    sum.Create += took.Create;
    sum.Show += took.Show;
    sum.View += took.View;
    sum.Load += took.Load;
  }
  // Where the time goes, in milliseconds per start-up.
  const double perRun = 1000.0 / static_cast<double>(state.iterations());
  state.counters["create_ms"] = sum.Create * perRun;
  state.counters["show_ms"] = sum.Show * perRun;
  state.counters["view_ms"] = sum.View * perRun;
  state.counters["load_ms"] = sum.Load * perRun;
  state.SetLabel(std::string("sample ") + kModel + " from the game");
}

// The floor through the program's own panel: a window holding a TGLPanel,
// TOGL's context made for it, one cleared frame presented to the panel (as
// the start-up ends with a frame presented, not yet painted).
double BareGLPanelFrame() {
  const TClock::time_point start = TClock::now();
  QWidget window;
  auto* panel = new TGLPanel(&window);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(panel);
  window.resize(kViewWidth, kViewHeight);
  window.show();
  TOGL ogl;
  ogl.InitContext(panel);
  ogl.Resize(panel->width(), panel->height());
  ogl.MakeCurrent();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glFlush();
  ogl.PresentFrame();
  const double seconds = Seconds(start);
  if (panel->Frame().isNull()) throw std::runtime_error("no frame was presented");
  ogl.ReleaseContext();
  return seconds;
}

// The floor as Qt's own widget gives it: a QOpenGLWidget shown until it has
// drawn and swapped its first frame.
double BareOpenGLWidgetFrame() {
  const TClock::time_point start = TClock::now();
  QOpenGLWidget widget;
  widget.resize(kViewWidth, kViewHeight);
  bool swapped = false;
  QObject::connect(&widget, &QOpenGLWidget::frameSwapped, [&swapped] { swapped = true; });
  widget.show();
  RunEventsUntil([&swapped] { return swapped; });
  return Seconds(start);
}

void BM_BareGLWindowFrame(benchmark::State& state) {
  const bool panel = state.range(0) == 0;
  const auto once = panel ? BareGLPanelFrame : BareOpenGLWidgetFrame;
  try {
    once();
    for (auto _ : state) state.SetIterationTime(once());
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
  state.SetLabel(panel ? "program's GL panel" : "QOpenGLWidget");
}

BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_BareGLWindowFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
