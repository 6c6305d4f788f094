/*
 * Drives TOGL with real OpenGL contexts and reads the driver's state back to check what it has set
 * up. A fresh object holds sizes and settings but no context; InitContext(nullptr) makes one,
 * Resize then sets viewport and projection, and ReleaseContext leaves the object not ready again.
 * Plain gl calls act on whichever context is current, so the tests call MakeCurrent before them.
 * Failures are checked both as a number from LastError and as text sent to an IGLErrorReporter.
 */
#include "gfx/uOpenGL.h"
#include "gfx/uSkyBox.h"
#include "tests/support/TempDir.h"
#include "tests/support/TgaWriter.h"

#include <GL/gl.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(OpenGL, ConstructionState) {
  TOGL ogl;
  EXPECT_FALSE(ogl.IsReady());
  EXPECT_EQ(ogl.ViewWidth(), 0);
  EXPECT_EQ(ogl.ViewHeight(), 0);
  // 53.130104 degrees is twice the arctangent of 0.5, so the cotangent of half the angle is 2, the
  // number the projection test relies on.
  EXPECT_FLOAT_EQ(static_cast<float>(ogl.FieldOfViewDegrees()), 53.130104f);
  EXPECT_EQ(ogl.VSync(), 1);
  // -1 stands for not read yet, as there is no context to ask.
  EXPECT_EQ(ogl.TextureUnits(), -1);
  EXPECT_EQ(ogl.ReadTextureUnits(), -1);
  // The parts exist before the context, so search folders can be added ahead of InitContext.
  ASSERT_NE(ogl.FCamera, nullptr);
  ASSERT_NE(ogl.FTextureStore, nullptr);
  ASSERT_NE(ogl.FSkyBox, nullptr);
  EXPECT_FALSE(ogl.FSkyBox->IsShown());
  EXPECT_FALSE(ogl.FSkyBox->LoadSkyBox("sky")); // no context yet
  EXPECT_TRUE(ogl.ReadFrame().isNull());
}

TEST(OpenGL, ContextExtensionsAndDefaultState) {
  TOGL ogl;
  ogl.InitContext(nullptr);
  ASSERT_TRUE(ogl.IsReady());
  EXPECT_EQ(ogl.LastError(), 0);
  QOpenGLContext* context = ogl.Context();
  ogl.InitContext(nullptr); // a second show makes no second context
  EXPECT_EQ(ogl.Context(), context);

  EXPECT_TRUE(ogl.HasExtension("GL_ARB_multitexture"));
  EXPECT_TRUE(ogl.HasExtension("GL_ARB_multi")); // a substring is enough
  EXPECT_FALSE(ogl.HasExtension("WGL_EXT_swap_control"));
  EXPECT_FALSE(ogl.SetVSync(false)); // no swap control: the value stays
  EXPECT_EQ(ogl.VSync(), 1);
  EXPECT_NE(GLEntryPoints.ActiveTextureARB, nullptr);
  EXPECT_NE(GLEntryPoints.MultiTexCoord2f, nullptr);
  EXPECT_GE(ogl.ReadTextureUnits(), 2);
  // InitContext has already stored the count that the driver gives.
  EXPECT_EQ(ogl.TextureUnits(), ogl.ReadTextureUnits());

  ogl.MakeCurrent();
  const std::pair<GLenum, GLint> integers[] = {
      {GL_DEPTH_FUNC, GL_LESS},     {GL_FRONT_FACE, GL_CCW},         {GL_CULL_FACE_MODE, GL_BACK},
      {GL_SHADE_MODEL, GL_SMOOTH},  {GL_DEPTH_WRITEMASK, GL_TRUE},   {GL_DEPTH_BITS, 24},
      {GL_STENCIL_BITS, 0},         {GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP},
  };
  for (const auto& [name, value] : integers) {
    // A query the driver refuses leaves the variable alone, so -1 shows up as a mismatch.
    GLint actual = -1;
    // The mode belongs to one texture coordinate and has its own query; glGetIntegerv does not
    // know it.
    if (name == GL_TEXTURE_GEN_MODE) {
      glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &actual);
    } else {
      glGetIntegerv(name, &actual);
    }
    EXPECT_EQ(actual, value) << std::hex << name;
  }
  const std::pair<GLenum, bool> switches[] = {
      {GL_DEPTH_TEST, true}, {GL_CULL_FACE, true},  {GL_POLYGON_OFFSET_FILL, false}, {GL_NORMALIZE, false},
      {GL_DITHER, false},    {GL_BLEND, false},     {GL_TEXTURE_GEN_S, false},       {GL_TEXTURE_GEN_T, false},
  };
  for (const auto& [name, on] : switches) EXPECT_EQ(glIsEnabled(name) == GL_TRUE, on) << std::hex << name;
  // Colour is written but alpha is not, so drawing leaves the frame buffer's alpha as it was.
  GLboolean mask[4] = {};
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  EXPECT_TRUE(mask[0] && mask[1] && mask[2]);
  EXPECT_FALSE(mask[3]);
  // The view's depth buffer is asked for with the pixel format's 24 bits,
  // not left to the driver.
  QOpenGLFunctions* gl = context->functions();
  // The attachment gives the renderbuffer's name, which must be bound before its format can be
  // asked.
  GLint depthBuffer = 0, depthFormat = 0;
  gl->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                            GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &depthBuffer);
  gl->glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(depthBuffer));
  gl->glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &depthFormat);
  EXPECT_EQ(depthFormat, GL_DEPTH_COMPONENT24);
  // An error flag stays set until it is read, so this one check covers the queries above.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// OpenGL stores matrices by column: elements 0 and 5 scale x and y, 10 and 14 map depth.
struct TProjection {
  GLint Viewport[4];
  GLdouble Matrix[16];
};

TProjection ReadProjection(TOGL& ogl) {
  ogl.MakeCurrent();
  TProjection p{};
  glGetIntegerv(GL_VIEWPORT, p.Viewport);
  glGetDoublev(GL_PROJECTION_MATRIX, p.Matrix);
  return p;
}

TEST(OpenGL, ProjectionFollowsTheViewSize) {
  TOGL ogl;
  ogl.Resize(800, 600); // stored while not ready, used by the context
  EXPECT_EQ(ogl.ViewWidth(), 800);
  ogl.InitContext(nullptr);
  TProjection p = ReadProjection(ogl);
  EXPECT_EQ(p.Viewport[2], 800);
  EXPECT_EQ(p.Viewport[3], 600);
  // gluPerspective(53.130104, 1.3333, 1, 5000): cot(fov/2) = 2.
  EXPECT_NEAR(p.Matrix[5], 2.0, 1e-5);
  // The aspect is 800 / 600 = 1.333, so the x scale is 2 / 1.333 = 1.5.
  EXPECT_NEAR(p.Matrix[0], 2.0 / (800.0 / 600.0), 1e-5);
  // With near 1 and far 5000 the two depth terms are (far + near) / (near - far) and 2 * far *
  // near / (near - far).
  EXPECT_NEAR(p.Matrix[10], -5001.0 / 4999.0, 1e-6);
  EXPECT_NEAR(p.Matrix[14], -10000.0 / 4999.0, 1e-6);
  EXPECT_EQ(ogl.ReadFrame().size(), QSize(800, 600));

  // The same size again does nothing at all, not even the viewport.
  glViewport(0, 0, 1, 1);
  // The 1 x 1 viewport is a marker: a Resize that did its work would overwrite it with 800.
  ogl.Resize(800, 600);
  EXPECT_EQ(ReadProjection(ogl).Viewport[2], 1);

  ogl.Resize(320, 100);
  p = ReadProjection(ogl);
  EXPECT_EQ(p.Viewport[2], 320);
  EXPECT_NEAR(p.Matrix[0], 2.0 / 3.2, 1e-5);
  EXPECT_EQ(ogl.ReadFrame().size(), QSize(320, 100));

  // A view without height takes aspect 1 instead of dividing by zero.
  ogl.Resize(320, 0);
  p = ReadProjection(ogl);
  EXPECT_EQ(p.Viewport[3], 0);
  EXPECT_NEAR(p.Matrix[0], 2.0, 1e-5);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(OpenGL, ReleaseFreesTexturesAndMayBeRepeated) {
  TTempDir dir;
  dir.WriteFile("face.tga", SolidTga(2, 2, {10, 20, 30, 255}));
  TOGL ogl;
  ogl.FTextureStore->AddSearchFolder(dir.Dir());
  ogl.InitContext(nullptr);
  ogl.MakeCurrent();
  const uint32_t texture = ogl.FTextureStore->LoadTexture("face", 1.0f);
  ASSERT_NE(texture, 0u);

  ogl.ReleaseContext();
  EXPECT_FALSE(ogl.IsReady());
  EXPECT_EQ(ogl.Context(), nullptr);
  EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
  // The textures went with the context, but the search folders are settings and stay for the next
  // one.
  EXPECT_TRUE(ogl.FTextureStore->Loaded().empty());
  EXPECT_EQ(ogl.FTextureStore->Folders().size(), 1u);
  ogl.ReleaseContext();
  EXPECT_FALSE(ogl.IsReady());
  EXPECT_EQ(ogl.VSync(), 1);
}

// Keeps what TOGL reports, as the window's box would show it.
class TCollectedErrors : public IGLErrorReporter {
public:
  void ReportGLError(const std::string& message) override { Messages.push_back(message); }
  std::vector<std::string> Messages;
};

TEST(OpenGL, FailuresGoToTheReporter) {
  TCollectedErrors errors;
  TOGL ogl(&errors);
  ogl.MakeCurrent(); // no context yet
  EXPECT_EQ(errors.Messages, std::vector<std::string>{"The render-context could not be made current."});
  EXPECT_EQ(ogl.LastError(), -5);
  // No frame buffer is that large: making it fails as the pixel format would.
  ogl.InitContext(nullptr);
  ogl.Resize(100000, 100000);
  // back() is used because the message from MakeCurrent is still first in the list.
  EXPECT_EQ(errors.Messages.back(), "The pixel-format could not be set.");
  EXPECT_EQ(ogl.LastError(), -3);
}

TEST(OpenGL, ErrorMessages) {
  const std::pair<int32_t, const char*> messages[] = {
      {-1, "The device-context could not be determined"},
      {-2, "The pixel-format could not be determined."},
      {-3, "The pixel-format could not be set."},
      {-4, "The render-context could not be made."},
      {-5, "The render-context could not be made current."},
  };
  for (const auto& [code, message] : messages) EXPECT_STREQ(TOGL::ErrorMessage(code), message);
}

} // namespace
