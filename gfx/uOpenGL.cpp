#include "gfx/uOpenGL.h"

#include "gfx/uSkyBox.h"
#include "math/uCalc.h"

#include <GL/glu.h>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>

#include <algorithm>
#include <cstring>
#include <iostream>

TGLEntryPoints GLEntryPoints;

namespace {

// Named by the Windows binding and looked for in the GL extension string as
// the program always did. The Linux drivers never list it there, and frames
// reach the window by copying rather than by a buffer swap, so the swap
// interval keeps the driver's own value.
constexpr const char* kSwapControl = "WGL_EXT_swap_control";
constexpr const char* kMultitexture = "GL_ARB_multitexture";

} // namespace

// The view's frame buffer: a colour texture and a depth buffer of 24 bits,
// the depth of the pixel format. (Qt's own depth attachment is unsized on
// desktop OpenGL, which leaves its depth to the driver.) Made, bound and
// destroyed while the context is current.
class TViewFrame {
public:
  explicit TViewFrame(const QSize& size) {
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::NoAttachment);
    format.setInternalTextureFormat(GL_RGB8);
    FColour = std::make_unique<QOpenGLFramebufferObject>(size, format);
    if (!FColour->isValid() || !FColour->bind()) return;
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    gl->glGenRenderbuffers(1, &FDepth);
    gl->glBindRenderbuffer(GL_RENDERBUFFER, FDepth);
    gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.width(), size.height());
    gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, FDepth);
    FComplete = gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  ~TViewFrame() {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (FDepth != 0 && context != nullptr) context->functions()->glDeleteRenderbuffers(1, &FDepth);
  }
  TViewFrame(const TViewFrame&) = delete;
  TViewFrame& operator=(const TViewFrame&) = delete;

  bool IsValid() const { return FComplete; }
  QSize Size() const { return FColour->size(); }
  bool Bind() { return FColour->bind(); }

private:
  std::unique_ptr<QOpenGLFramebufferObject> FColour;
  GLuint FDepth = 0;
  bool FComplete = false;
};

TOGL::TOGL(IGLErrorReporter* reporter) : FReporter(reporter) {
  // Steps 1 to 3: handles clear, vertical sync on, the projection's values.
  FFieldOfView = FieldOfView(5000.0f, 5000.0f);
  // Step 4.
  FTextureStore = std::make_unique<TObjTexture>();
  FCamera = std::make_unique<TCamera>();
  FSkyBox = std::make_unique<TSkyBox>(*this);
}

TOGL::~TOGL() {
  // The sky box and the texture store delete their GL objects as they go;
  // while the context still exists it is made current for that, so that no
  // other context's objects are touched.
  if (IsReady()) FRC->makeCurrent(FDC.get());
  FSkyBox.reset();
  FCamera.reset();
  FTextureStore.reset();
  ReleaseContext();
}

bool TOGL::IsReady() const { return FDC != nullptr && FRC != nullptr; }

QSurfaceFormat TOGL::PixelFormat() const {
  // RGB 8/8/8 without alpha, depth 24, no stencil, double buffered, with the
  // fixed-function pipeline of a compatibility profile.
  QSurfaceFormat format;
  format.setRedBufferSize(8);
  format.setGreenBufferSize(8);
  format.setBlueBufferSize(8);
  format.setAlphaBufferSize(0);
  format.setDepthBufferSize(24);
  format.setStencilBufferSize(0);
  format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setVersion(2, 1);
  format.setSwapInterval(FVSync);
  return format;
}

void TOGL::InitContext(IGLWindow* window) {
  // Step 1.
  if (IsReady()) return;

  // Step 2: the drawable of the window.
  FWnd = window;
  auto drawable = std::make_unique<QOffscreenSurface>();
  drawable->setFormat(PixelFormat());
  drawable->create();
  if (drawable->isValid()) {
    FDC = std::move(drawable);
  } else {
    ReportError(-1);
  }

  // Steps 3 to 5: the toolkit chooses the closest pixel format and sets it
  // as it creates the drawable, so these steps fail exactly when there is none.
  if (!FDC) {
    ReportError(-2);
    ReportError(-3);
  }

  // Step 6.
  auto context = std::make_unique<QOpenGLContext>();
  context->setFormat(PixelFormat());
  if (FDC && context->create()) {
    FRC = std::move(context);
  } else {
    ReportError(-4);
  }

  // Step 7.
  if (!FRC || !FRC->makeCurrent(FDC.get())) ReportError(-5);

  // Steps 8 and 9.
  LoadExtensions();
  SetDefaultState();
}

bool TOGL::HasExtension(const std::string& name) const {
  if (!FRC || QOpenGLContext::currentContext() != FRC.get()) return false;
  const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  return extensions != nullptr && std::strstr(extensions, name.c_str()) != nullptr;
}

void TOGL::LoadExtensions() {
  if (HasExtension(kSwapControl)) FSavedSwapInterval = FRC->format().swapInterval();
  if (HasExtension(kMultitexture)) {
    GLEntryPoints.ActiveTextureARB =
        reinterpret_cast<void (*)(GLenum)>(FRC->getProcAddress("glActiveTextureARB"));
    GLEntryPoints.MultiTexCoord2f =
        reinterpret_cast<void (*)(GLenum, GLfloat, GLfloat)>(FRC->getProcAddress("glMultiTexCoord2f"));
  }
}

void TOGL::SetDefaultState() {
  if (!IsReady()) return;

  SetVSync(FVSync != 0);
  ReadTextureUnits();
  ApplyProjection();

  glDepthFunc(GL_LESS);
  glDepthRange(0.0, 1.0);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);

  glFrontFace(GL_CCW);
  glCullFace(GL_BACK);
  glEnable(GL_CULL_FACE);

  glPolygonMode(GL_FRONT, GL_FILL);
  glDisable(GL_POLYGON_OFFSET_FILL);

  glClearDepth(1.0);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);

  // The frame buffer has one colour buffer, which stands for both the front
  // and the back buffer of a window (GL_FRONT_AND_BACK and GL_BACK name no
  // buffer while a frame-buffer object is bound).
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);

  glDisable(GL_NORMALIZE);
  glShadeModel(GL_SMOOTH);
  glDisable(GL_DITHER);
  glDisable(GL_BLEND);

  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);

  PresentFrame();
}

bool TOGL::SetVSync(bool on) {
  if (!HasExtension(kSwapControl)) return false;
  FVSync = on ? 1 : 0;
  return true;
}

int32_t TOGL::ReadTextureUnits() {
  if (!IsReady()) return -1;
  GLint units = -1;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
  FTextureUnits = units;
  return FTextureUnits;
}

void TOGL::Resize(int32_t width, int32_t height) {
  if (width == FViewWidth && height == FViewHeight) return;
  FViewWidth = width;
  FViewHeight = height;
  ApplyProjection();
}

void TOGL::MatchFrameToView() {
  // The frame buffer is the view's drawing area; an empty view keeps one
  // pixel so that there is always a buffer to draw into.
  const QSize size(std::max(1, FViewWidth), std::max(1, FViewHeight));
  if (!FRC->makeCurrent(FDC.get())) return;
  if (FFrame && FFrame->Size() == size) {
    FFrame->Bind();
    return;
  }
  FFrame.reset();
  auto frame = std::make_unique<TViewFrame>(size);
  if (frame->IsValid()) {
    FFrame = std::move(frame);
  } else {
    ReportError(-3);
  }
}

void TOGL::ApplyProjection() {
  if (!IsReady()) return;
  MatchFrameToView();

  glViewport(0, 0, std::max(0, FViewWidth), std::max(0, FViewHeight));

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // A view without area (before the first Resize, or collapsed) shows
  // nothing; its aspect is taken as 1 instead of dividing by zero.
  const long double aspect = FViewWidth > 0 && FViewHeight > 0
                                 ? static_cast<long double>(FViewWidth) / FViewHeight
                                 : 1.0L;
  gluPerspective(static_cast<GLdouble>(FFieldOfView), static_cast<GLdouble>(aspect),
                 static_cast<GLdouble>(FNear), static_cast<GLdouble>(FFar));

  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

bool TOGL::BindFrame() { return FRC->makeCurrent(FDC.get()) && FFrame && FFrame->Bind(); }

void TOGL::MakeCurrent() {
  if (!IsReady()) {
    ReportError(-5);
    return;
  }
  if (!BindFrame()) ReportError(-5);
}

void TOGL::PresentFrame() {
  if (!IsReady() || FWnd == nullptr) return;
  FWnd->ShowFrame(ReadFrame());
}

QImage TOGL::ReadFrame() {
  if (!IsReady() || !BindFrame()) return {};
  QImage image(FFrame->Size(), QImage::Format_RGB32);
  // 32-bit pixels fill every row exactly, so the default alignment holds.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, image.width(), image.height(), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, image.bits());
  // OpenGL's rows start at the bottom; turned in place, without a second image.
  image.mirror();
  return image;
}

void TOGL::ReleaseContext() {
  // Step 1. Swap control is never listed here (see kSwapControl): there is
  // no interval to restore.
  if (IsReady()) {
    FRC->makeCurrent(FDC.get());
    if (FTextureStore) FTextureStore->FreeAllTextures();
    FFrame.reset();
    FRC->doneCurrent();
    FRC.reset();
    FDC.reset();
  }
  // Step 2.
  FVSync = FSavedSwapInterval;
}

const char* TOGL::ErrorMessage(int32_t code) {
  switch (code) {
  case -1: return "The device-context could not be determined";
  case -2: return "The pixel-format could not be determined.";
  case -3: return "The pixel-format could not be set.";
  case -4: return "The render-context could not be made.";
  case -5: return "The render-context could not be made current.";
  default: return "";
  }
}

void TOGL::ReportError(int32_t code) {
  FLastError = code;
  if (FReporter != nullptr) {
    FReporter->ReportGLError(ErrorMessage(code));
  } else {
    std::cerr << "OpenGL Error: " << ErrorMessage(code) << '\n';
  }
}
