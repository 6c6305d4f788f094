/*
 * Sets up offscreen drawing for the command line. A TGuiToolkit has to exist first;
 * TTexturedSession::Make then creates the session, has MakeOffscreenGL build an OpenGL object that
 * also searches the session's private folder, and connects Store to it.
 */
#include "cli/CliGL.h"

#include "cli/CliError.h"
#include "folders/uFolders.h"

#include <cstdlib>
#include <filesystem>

namespace {

// The toolkit's argument count, once a display to open it on is known.
int& DisplayChecked(int& argc, const char* command) {
  // One of these set and not empty is enough; whether that display can be opened is not tested
  // here.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return argc;
  }
  throw TCliError(kExitError, std::string("needs an X display (on a headless machine: xvfb-run -a pelorim-cli ") +
                                  command + " ...)");
}

} // namespace

// The check runs while the arguments are evaluated, so it can throw before the QGuiApplication
// constructor starts.
TGuiToolkit::TGuiToolkit(const char* command) : FApplication(DisplayChecked(FArgc, command), FArgv) {}

std::string ProgramFolder() {
  std::error_code error;
  // On Linux this link leads to the running executable; if it cannot be read, the current folder
  // is used.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string("./") : program.parent_path().string() + "/";
}

std::unique_ptr<TOGL> MakeOffscreenGL(int width, int height, const std::string& extraFolder, std::string& error) {
  auto ogl = std::make_unique<TOGL>();
  const std::string appDir = ProgramFolder();
  const std::string dataDir = DataFolder(appDir);
  for (const std::string& folder : {dataDir + "textures/BG/", dataDir + "textures/", appDir})
    ogl->FTextureStore->AddSearchFolder(folder);
  if (!extraFolder.empty()) ogl->FTextureStore->AddSearchFolder(extraFolder);
  ogl->Resize(width, height);
  ogl->InitContext(nullptr);
  if (!ogl->IsReady() || ogl->LastError() != 0) {
    error = "no OpenGL context";
    return nullptr;
  }
  return ogl;
}

bool TTexturedSession::Make(int width, int height, std::string& error, ITextureStore* store) {
  Session.emplace(store ? *store : Store);
  OGL = MakeOffscreenGL(width, height, Session->TmpDir(), error);
  // Session stays in place after a failure, so Shown can still rewrite the error's text.
  if (!OGL) return false;
  // Store has no OpenGL object until now, so stage images can go to it only after Make has
  // succeeded.
  Store.SetOGL(OGL.get());
  return true;
}
