// Takes the README's pictures from the real window on the sample game: the
// View page with a textured model, the Surfaces page tracing a multi-stage
// shader, the Animation page on the animated flag, the picker, a strip of
// moments of the effects beacon's moving shaders, the Problems page and a
// player. Run by scripts/screenshots (under xvfb-run when there is no
// display).
//
//   pelorim_screenshots BUILD_DIR OUT_DIR

#include "app/Unit1.h"
#include "archive/Unit2.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

template <class T>
T* Child(const QObject* root, const char* name) {
  T* child = root->findChild<T*>(QString::fromLatin1(name));
  if (child == nullptr) throw std::runtime_error(std::string("no control named ") + name);
  return child;
}

// Runs answer on the next modal dialog of type T, from inside its own loop.
template <class T>
void AnswerNextDialog(std::function<void(T*)> answer) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      answer(dialog);
    }
  });
  timer->start(20);
}

void Settle(int ms = 300) {
  QTest::qWait(ms);
}

// Picks the file node text in the picker, optionally saving a picture of it.
std::function<void(TdlgPK3*)> Pick(const char* text, const std::string& picture = {}) {
  return [text, picture](TdlgPK3* picker) {
    auto* tree = picker->findChild<QTreeWidget*>("tvPK3");
    const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty()) throw std::runtime_error(std::string("no node ") + text);
    tree->setCurrentItem(found.front());
    tree->scrollToItem(found.front());
    if (!picture.empty()) {
      Settle();
      picker->grab().save(QString::fromStdString(picture));
    }
    Child<QPushButton>(picker, "OKBtn")->click();
  };
}

void LoadFromGame(TForm1& window, const char* node, const std::string& picture = {}) {
  AnswerNextDialog<TdlgPK3>(Pick(node, picture));
  Child<QAction>(&window, "actionFileLoadfrompk3")->trigger();
  Settle();
}

void ShowPage(TForm1& window, const char* page) {
  Child<QTabWidget>(&window, "pcTabs")->setCurrentWidget(Child<QWidget>(&window, page));
  Settle();
}

void Save(QWidget& widget, const std::string& path) {
  Settle();
  if (!widget.grab().save(QString::fromStdString(path))) throw std::runtime_error("cannot write " + path);
  std::printf("%s\n", path.c_str());
}

// Moments of the view a little apart, side by side, each cut to the middle
// of the view where the model stands: the shaders move while the View page
// is shown.
void SaveStrip(TForm1& window, int moments, const std::string& path) {
  QWidget* panel = Child<QWidget>(&window, "glPanel");
  constexpr int kWidth = 240;
  const QRect middle(panel->width() * 3 / 10, panel->height() / 10, panel->width() * 4 / 10, panel->height() * 8 / 10);
  QImage strip;
  QPainter painter;
  for (int i = 0; i < moments; ++i) {
    Settle(350);
    const QImage moment = panel->grab(middle).toImage().scaledToWidth(kWidth, Qt::SmoothTransformation);
    if (i == 0) {
      strip = QImage(kWidth * moments, moment.height(), QImage::Format_RGB32);
      painter.begin(&strip);
    }
    painter.drawImage(kWidth * i, 0, moment);
  }
  painter.end();
  if (!strip.save(QString::fromStdString(path))) throw std::runtime_error("cannot write " + path);
  std::printf("%s\n", path.c_str());
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: pelorim_screenshots BUILD_DIR OUT_DIR\n");
    return 2;
  }
  QApplication application(argc, argv);
  const fs::path build = fs::absolute(argv[1]);
  const std::string out = fs::absolute(argv[2]).string() + "/";
  const std::string sample = (build / "sample").string() + "/";

  // A program folder of its own beside the build's textures, with the
  // settings the first run of scripts/run writes.
  const fs::path program = fs::temp_directory_path() / "pelorim-screenshots";
  fs::remove_all(program);
  fs::create_directories(program);
  fs::create_directory_symlink(build / "textures", program / "textures");
  // Models as a load shows them: upright, in three-quarter.
  std::ofstream(program / "pelorim.ini") << "[Game]\nGameDir=" << sample << "game/\n\n[ShaderList]\nShaderList0="
                                         << sample << "shaderlist/sample_list.shader\n";
  int code = 0;
  try {
    TForm1 window((program / "pelorim").string());
    window.show();
    auto* loadFromGame = Child<QAction>(&window, "actionFileLoadfrompk3");
    if (!QTest::qWaitFor([loadFromGame] { return loadFromGame->isEnabled(); }, 20000))
      throw std::runtime_error("the window was not shown");

    // The generator: the View page in the three-quarter view a load gives,
    // then with its wireframe over it.
    LoadFromGame(window, "generator.md3", out + "picker.png");
    ShowPage(window, "tabView");
    Save(window, out + "view.png");
    Child<QAction>(&window, "actionViewWireframe")->trigger();
    Save(window, out + "wireframe.png");
    Child<QAction>(&window, "actionViewWireframe")->trigger();

    // Its body's six-stage shader traced on the Surfaces page, the glow
    // stage chosen.
    ShowPage(window, "tabSurfaces");
    auto* textures = Child<QComboBox>(&window, "cbShaderTextures");
    textures->setCurrentIndex(5);
    emit textures->activated(5);
    Save(window, out + "surfaces.png");

    // The flag waving: the Animation page with a frame halfway.
    LoadFromGame(window, "flag.md3");
    ShowPage(window, "tabView");
    Child<QSlider>(&window, "tbCurrentFrame")->setValue(12);
    ShowPage(window, "tabAnimation");
    Save(window, out + "animation.png");
    ShowPage(window, "tabView");
    Save(window, out + "flag.png");

    // The effects beacon: its bands scroll, its core pulses, its flame
    // flickers and its pennant waves.
    LoadFromGame(window, "beacon.md3");
    ShowPage(window, "tabView");
    SaveStrip(window, 4, out + "effects.png");

    // The sample figure's upper body from the game archive has an arm
    // surface with more vertices than Enemy Territory takes: the Problems
    // page says so.
    LoadFromGame(window, "upper.md3");
    ShowPage(window, "tabProblems");
    Save(window, out + "problems.png");

    // The sample figure from the game archive, standing up, the rifle in
    // its fist raised in the wave, the Player group beside the view.
    AnswerNextDialog<QMessageBox>(
        [](QMessageBox* source) { Child<QPushButton>(source, "bPlayerFromGame")->click(); });
    AnswerNextDialog<TdlgPK3>(Pick("sample/"));
    Child<QAction>(&window, "actionFileLoadPlayer")->trigger();
    Settle();
    const std::pair<const char*, const char*> choices[] = {{"cbPlayerWeapon", "sample_rifle"},
                                                           {"cbPlayerTorso", "TORSO_GESTURE"}};
    for (const auto& [list, entry] : choices) {
      auto* combo = Child<QComboBox>(&window, list);
      combo->setCurrentIndex(combo->findText(QString::fromLatin1(entry)));
      emit combo->activated(combo->currentIndex());
    }
    Settle(450);
    Child<QCheckBox>(&window, "cbPlay")->setChecked(false);
    Save(window, out + "player-window.png");
    window.close();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pelorim_screenshots: %s\n", error.what());
    code = 1;
  }
  fs::remove_all(program);
  return code;
}
