#pragma once
// An OpenGL context (compatibility profile) on an offscreen surface, for
// tests that make real textures without a window.

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

class TOffscreenGL {
public:
  // Creates the surface and the context and makes it current; false when
  // that fails.
  bool MakeCurrent() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    FSurface.setFormat(format);
    FSurface.create();
    FContext.setFormat(format);
    return FContext.create() && FContext.makeCurrent(&FSurface);
  }

private:
  QOffscreenSurface FSurface;
  QOpenGLContext FContext;
};
