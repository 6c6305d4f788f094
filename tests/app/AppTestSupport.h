#pragma once
// A program folder for the main window, and the means to drive its modal
// dialogs from the event loop.

#include "app/Unit1.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

// A temporary program folder: "textures" (unless told otherwise) and the
// program file's name "pelorim", so the settings file is "pelorim.ini".
class TProgramFolder {
public:
  explicit TProgramFolder(bool withTextures = true);

  std::string Dir() const { return FDir.Dir(); }
  std::string ProgramFile() const { return FDir.Dir() + "pelorim"; }
  std::string SettingsFile() const { return FDir.Dir() + "pelorim.ini"; }
  void WriteSettings(const std::string& text) const;
  std::string ReadSettings() const;
  // A file under the folder (subfolders created); returns its path.
  std::string WriteFile(const std::string& relative, const std::string& bytes) const {
    return FDir.WriteFile(relative, bytes);
  }

private:
  TTempDir FDir;
};

// A model file under the program folder: three frames (so that it plays),
// three tags, one surface "body" with the shader name "textures/box"; its
// name has a Latin-1 byte. Returns its path.
std::string WriteBoxModel(const TProgramFolder& program, const std::string& relative);

// The bytes of a model of one surface (named surface, "hull" unless given:
// no shader of the tests is named after it) naming shader, a square facing
// the camera, in frames frames.
std::string HullModel(const std::string& shader, int frames = 1, const std::string& surface = "hull");

// A folder that holds the game: etmain/pak0.pk3, an archive without scripts.
// Returned without the final "/".
std::string MakeGameFolder(const TProgramFolder& program, const std::string& name);

// A child of root by objectName; throws (failing the test) when it is missing.
template <class T>
T* Child(const QObject* root, const char* name) {
  T* child = root->findChild<T*>(QString::fromLatin1(name));
  if (!child) throw std::runtime_error(std::string("no control named ") + name);
  return child;
}

// Answers the next modal widget of type T that becomes the active modal
// widget, checking from the event loop (so from inside the dialog's own
// loop) until it appears or the time is up.
template <class T>
class TModalAnswer {
public:
  // Only a dialog for which `which` holds is answered (without it, any).
  explicit TModalAnswer(std::function<void(T*)> answer, int timeoutMs = 10000, std::function<bool(T*)> which = {})
      : FAnswer(std::move(answer)) {
    FClock.start();
    FTimer.setInterval(5);
    QObject::connect(&FTimer, &QTimer::timeout, [this, timeoutMs, which] {
      auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
      if (dialog != nullptr && (!which || which(dialog))) {
        FTimer.stop();
        FAnswered = true;
        FAnswer(dialog);
      } else if (FClock.elapsed() > timeoutMs) {
        FTimer.stop();
      }
    });
    FTimer.start();
  }
  bool Answered() const { return FAnswered; }

private:
  std::function<void(T*)> FAnswer;
  QTimer FTimer;
  QElapsedTimer FClock;
  bool FAnswered = false;
};

class QFileDialog;
// Answers an open or folder dialog as a user typing path and pressing its
// accept button would.
void Choose(QFileDialog* dialog, const std::string& path);

// Waits (running the event loop) until condition holds; false on time-out.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

// Waits until the window says the work of its first show has ended.
bool WaitUntilStarted(const TForm1& window);

// The window of a program folder, shown, with its first-show work done. The
// settings name an existing folder without the game (so no dialog opens and
// the Game commands are enabled), followed by moreSettings.
std::unique_ptr<TForm1> OpenWindow(const TProgramFolder& program, const std::string& moreSettings = "");
// The window of a program folder with the settings file as it stands (as a
// second run finds what the first one wrote).
std::unique_ptr<TForm1> ReopenWindow(const TProgramFolder& program);
