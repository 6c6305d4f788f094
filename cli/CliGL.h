#pragma once
// The OpenGL object as the window creates and first shows it, drawing
// offscreen for pelorim-cli: search folders, context, texture units, camera.

#include "cli/CliSession.h"
#include "gfx/uOpenGL.h"
#include "view/uGLTextureStore.h"

#include <QGuiApplication>

#include <memory>
#include <optional>
#include <string>

// The windowing toolkit a command that draws needs, open while this lives.
// Without a display the toolkit would abort the process: instead this raises
// a TCliError naming the command ("shot") and how to run it headless.
class TGuiToolkit {
public:
  explicit TGuiToolkit(const char* command);
  TGuiToolkit(const TGuiToolkit&) = delete;
  TGuiToolkit& operator=(const TGuiToolkit&) = delete;

private:
  // The toolkit keeps a reference to the count and the names: they live as
  // long as it does (members are made in this order).
  int FArgc = 1;
  char FName[12] = "pelorim-cli";
  char* FArgv[2] = {FName, nullptr};
  QGuiApplication FApplication;
};
// The program folder, with a trailing "/": where the executable really is.
std::string ProgramFolder();
// A ready OpenGL object of this size whose texture store searches the
// program's texture folders and then extraFolder (when not empty); null with
// error set when no context can be made. A QGuiApplication must exist.
std::unique_ptr<TOGL> MakeOffscreenGL(int width, int height, const std::string& extraFolder, std::string& error);

// A session whose stage textures live in an offscreen OpenGL object, made and
// released in the order that frees the textures while the context exists.
struct TTexturedSession {
  TGLTextureStore Store;
  std::unique_ptr<TOGL> OGL;
  std::optional<TCliSession> Session; // goes first, freeing its textures

  // False with error set when no context can be made; raises the session's
  // own errors. store: what the session loads stage images through, when
  // not Store itself (a store that hands them on to Store).
  bool Make(int width, int height, std::string& error, ITextureStore* store = nullptr);
  // text with the session's private folder written as "tmp/".
  std::string Shown(const std::string& text) const { return Session ? Session->Shown(text) : text; }
};
