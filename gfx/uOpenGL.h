#pragma once
// TOGL, the program's OpenGL object: one rendering context for the 3D view,
// the multitexture entry points, the global default state, the perspective
// projection that follows the view's size, presenting frames, reporting
// context failures, and the objects the view shares (camera, texture store,
// sky box).
//
// The context draws into a frame buffer of its own (an offscreen drawable
// with a frame-buffer object of the view's size), so it exists and draws
// whether or not its window is visible. Presenting a frame hands the picture
// to the window the context was made for (IGLWindow); without a window the
// frames are only read back (pelorim-cli shot, tests).
//
// No widgets here: context failures go to the reporter the owner gives
// (IGLErrorReporter), which for the program is the main window with its
// "OpenGL Error" box.

#include "gfx/uTexture.h"
#include "math/uCamera.h"

#include <GL/gl.h>

#include <QImage>
#include <QSurfaceFormat>

#include <cstdint>
#include <memory>
#include <string>

class QOffscreenSurface;
class QOpenGLContext;
class TSkyBox;
class TViewFrame;

// The window a context draws for: it shows every presented frame.
class IGLWindow {
public:
  virtual ~IGLWindow() = default;
  virtual void ShowFrame(const QImage& frame) = 0;
};

// Where ReportError sends the message of a context failure. The program's
// window shows it in the "OpenGL Error" box and ends the program.
class IGLErrorReporter {
public:
  virtual ~IGLErrorReporter() = default;
  virtual void ReportGLError(const std::string& message) = 0;
};

// The multitexture entry points, looked up by the first InitContext and kept
// for the rest of the run; empty while the extension is not listed.
struct TGLEntryPoints {
  void (*ActiveTextureARB)(GLenum unit) = nullptr;                   // "glActiveTextureARB"
  void (*MultiTexCoord2f)(GLenum unit, GLfloat s, GLfloat t) = nullptr; // "glMultiTexCoord2f"
};
extern TGLEntryPoints GLEntryPoints;

class TOGL {
public:
  // reporter: where context failures go; without one (pelorim-cli) their
  // messages go to the error stream, prefixed "OpenGL Error: ".
  explicit TOGL(IGLErrorReporter* reporter = nullptr);
  ~TOGL();
  TOGL(const TOGL&) = delete;
  TOGL& operator=(const TOGL&) = delete;

  bool IsReady() const;
  // window: where frames are presented; nullptr draws offscreen only.
  void InitContext(IGLWindow* window);
  int32_t ReadTextureUnits();
  void Resize(int32_t width, int32_t height);
  void MakeCurrent();
  void PresentFrame();
  void ReleaseContext();
  bool HasExtension(const std::string& name) const;
  void LoadExtensions();
  void SetDefaultState();
  bool SetVSync(bool on);
  void ApplyProjection();
  void ReportError(int32_t code);

  // The picture in the frame buffer, top row first (a null image while not
  // ready). Makes the context current without reporting.
  QImage ReadFrame();

  // The message of an error code of ReportError.
  static const char* ErrorMessage(int32_t code);
  // The code of the last error reported, 0 when none was.
  int32_t LastError() const { return FLastError; }

  QOpenGLContext* Context() const { return FRC.get(); }
  int32_t ViewWidth() const { return FViewWidth; }
  int32_t ViewHeight() const { return FViewHeight; }
  long double FieldOfViewDegrees() const { return FFieldOfView; }
  int32_t VSync() const { return FVSync; }
  int32_t TextureUnits() const { return FTextureUnits; }

  // Created in the order texture store, camera, sky box; other parts reach
  // them through these fields.
  std::unique_ptr<TObjTexture> FTextureStore;
  std::unique_ptr<TCamera> FCamera;
  std::unique_ptr<TSkyBox> FSkyBox;

private:
  QSurfaceFormat PixelFormat() const;
  bool BindFrame();
  void MatchFrameToView();

  IGLErrorReporter* FReporter = nullptr;
  IGLWindow* FWnd = nullptr;
  std::unique_ptr<QOffscreenSurface> FDC;           // the drawable
  std::unique_ptr<QOpenGLContext> FRC;              // the rendering context
  std::unique_ptr<TViewFrame> FFrame;               // colour and depth of the view
  int32_t FViewWidth = 0;
  int32_t FViewHeight = 0;
  long double FNear = 1.0L;
  long double FFar = 5000.0L;
  long double FFieldOfView = 0.0L;
  int32_t FVSync = 1;
  int32_t FSavedSwapInterval = 1;
  int32_t FTextureUnits = -1;
  int32_t FLastError = 0;
};
