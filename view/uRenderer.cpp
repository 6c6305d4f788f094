#include "view/uRenderer.h"

#include "gfx/uSkyBox.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>

namespace {

constexpr float kTagAxisLength = 10.0f;
const std::vector<TShaderTexture> kNoStages;

// Texture-unit calls through the multitexture entry points. Without them
// (the program requires them) units are neither selected nor given
// coordinates, and everything happens on the one unit OpenGL then has.
void SelectUnit(int32_t unit) {
  if (GLEntryPoints.ActiveTextureARB != nullptr) GLEntryPoints.ActiveTextureARB(GL_TEXTURE0 + unit);
}

void SetTextureEnvironment(GLint mode) { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode); }

// The working values of one frame and the operations that use them.
class TFrameRenderer {
public:
  explicit TFrameRenderer(const TFrameInputs& inputs)
      : FIn(inputs), FUnitCount(std::max<int32_t>(1, inputs.TextureUnitCount)) {}

  void DrawSurface(std::size_t i);
  void ResetTextureUnits();

private:
  const std::vector<TShaderTexture>& Stages(std::size_t i) const;
  void CommitTextureUnit(std::size_t i);
  void DrawSurfaceTriangles(std::size_t i, int32_t units);
  void SetAlphaTest() const;
  void SetUpStage(const TShaderTexture& stage);
  void UnitTexCoord(int32_t unit, const TMD3TexCoord& coord) const;

  const TFrameInputs& FIn;
  // A context reporting no units is drawn with one.
  const int32_t FUnitCount;
  int32_t FUnitsInUse = 0;
  bool FBasePass = false;
  // Alpha function of the last stage set up; carried from surface to surface.
  uint8_t FAlphaFunc = 0;
};

const std::vector<TShaderTexture>& TFrameRenderer::Stages(std::size_t i) const {
  // A surface beyond the end of the table has no stages.
  return i < FIn.Materials.size() ? FIn.Materials[i].Textures : kNoStages;
}

// B: the surface procedure.
void TFrameRenderer::DrawSurface(std::size_t i) {
  const std::vector<TShaderTexture>& stages = Stages(i);

  // Step 1.
  FUnitsInUse = 0;
  std::size_t j = 0;
  ResetTextureUnits();

  // Step 2: a surface whose alpha-tested stages carry alpha has no base pass.
  FBasePass = FIn.Materials.empty() || std::none_of(stages.begin(), stages.end(), [](const TShaderTexture& t) {
                return t.AlphaFunc != 0 && t.HasAlpha;
              });

  // Step 3: the untextured white base pass on unit 0.
  if (FBasePass) {
    SelectUnit(0);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDepthFunc(GL_LESS);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    CommitTextureUnit(i);
  }

  // Step 4: one unit per stage.
  for (;;) {
    SelectUnit(FUnitsInUse);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    if (FIn.Materials.empty() || j >= stages.size()) break;
    SetUpStage(stages[j]);
    CommitTextureUnit(i);
    ++j;
  }

  // Step 5: what the last full set of units left over.
  if (FUnitsInUse > 0) DrawSurfaceTriangles(i, FUnitsInUse);

  // Step 6.
  ResetTextureUnits();
}

// B, steps 4.3 to 4.6: one stage on the selected unit.
void TFrameRenderer::SetUpStage(const TShaderTexture& stage) {
  FAlphaFunc = stage.AlphaFunc;

  if (FUnitsInUse == 0) {
    SetTextureEnvironment(GL_REPLACE);
    glDepthFunc(GL_LESS);
  } else {
    SetTextureEnvironment(stage.HasAlpha ? GL_ADD : GL_MODULATE);
    glDepthFunc(GL_LEQUAL);
  }

  if (stage.Cull == 3) {
    glCullFace(GL_FRONT);
    glEnable(GL_CULL_FACE);
  } else if (stage.Cull == 4) {
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
  } else {
    glCullFace(GL_BACK);
    glDisable(GL_CULL_FACE);
  }

  if (stage.TextureId != 0) {
    if (stage.EnvironmentMap) {
      glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
      glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
      glEnable(GL_TEXTURE_GEN_S);
      glEnable(GL_TEXTURE_GEN_T);
    } else {
      glDisable(GL_TEXTURE_GEN_S);
      glDisable(GL_TEXTURE_GEN_T);
    }
    glEnable(GL_BLEND);
    glBlendFunc(static_cast<GLenum>(stage.BlendSrc), static_cast<GLenum>(stage.BlendDst));
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, stage.TextureId);
    const GLint wrap = stage.Clamp ? GL_CLAMP : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  } else {
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
  }
}

// C: a surface is sent once per full set of units.
void TFrameRenderer::CommitTextureUnit(std::size_t i) {
  ++FUnitsInUse;
  if (FUnitsInUse == FUnitCount) {
    DrawSurfaceTriangles(i, FUnitsInUse);
    ResetTextureUnits();
    FUnitsInUse = 0;
  }
}

// D: every unit back to the neutral state, unit 0 selected.
void TFrameRenderer::ResetTextureUnits() {
  for (int32_t unit = 0; unit < FUnitCount; ++unit) {
    SelectUnit(unit);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    SetTextureEnvironment(GL_REPLACE);
  }
  SelectUnit(0);
}

// E, step 2: the alpha test of the last stage set up, on the selected unit.
void TFrameRenderer::SetAlphaTest() const {
  switch (FAlphaFunc) {
  case 0:
    glAlphaFunc(GL_GREATER, 0.0f);
    glDisable(GL_ALPHA_TEST);
    SetTextureEnvironment(GL_MODULATE);
    break;
  case 1:
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    SetTextureEnvironment(GL_REPLACE);
    break;
  case 2:
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_LESS, 0.5f);
    SetTextureEnvironment(GL_REPLACE);
    break;
  case 3:
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GEQUAL, 0.5f);
    SetTextureEnvironment(GL_REPLACE);
    break;
  default:
    break;
  }
}

void TFrameRenderer::UnitTexCoord(int32_t unit, const TMD3TexCoord& coord) const {
  // A unit at or beyond the count names no unit: nothing is sent (drivers
  // would otherwise fold the number onto an existing unit).
  if (unit < FUnitCount && GLEntryPoints.MultiTexCoord2f != nullptr)
    GLEntryPoints.MultiTexCoord2f(GL_TEXTURE0 + unit, coord.s, coord.t);
}

// E: the triangles of one surface at the current frame. A triangle that
// names a vertex outside the surface's tables, or any triangle when the
// current frame is beyond the surface's own frames, is left out.
void TFrameRenderer::DrawSurfaceTriangles(std::size_t i, int32_t units) {
  if (i >= FIn.Model.Surfaces.size()) return;
  const TSurface& surface = FIn.Model.Surfaces[i];
  const std::vector<TShaderTexture>& stages = Stages(i);

  const bool frameValid = FIn.CurrentFrame >= 0 && static_cast<uint32_t>(FIn.CurrentFrame) < surface.NumFrames;
  const std::size_t frameStart = static_cast<std::size_t>(surface.NumVerts) * static_cast<std::size_t>(std::max(0, FIn.CurrentFrame));
  const auto vertexValid = [&](int32_t v) {
    return v >= 0 && static_cast<uint32_t>(v) < surface.NumVerts &&
           frameStart + static_cast<std::size_t>(v) < surface.Vertices.size() &&
           static_cast<std::size_t>(v) < surface.TexCoords.size();
  };

  const std::size_t triangles = std::min<std::size_t>(surface.NumTriangles, surface.Triangles.size());
  for (std::size_t k = 0; k < triangles; ++k) {
    const TMD3Triangle& triangle = surface.Triangles[k];

    // Step 2: the alpha state is set again before each triangle.
    SetAlphaTest();

    if (!frameValid || !std::all_of(std::begin(triangle.Indexes), std::end(triangle.Indexes), vertexValid))
      continue;

    // Steps 1 and 3.
    glBegin(GL_TRIANGLES);
    for (const int32_t v : triangle.Indexes) {
      const TMD3Vertex& vertex = surface.Vertices[frameStart + static_cast<std::size_t>(v)];
      const TMD3TexCoord& coord = surface.TexCoords[static_cast<std::size_t>(v)];
      const TMD3Normal normal = TMD3::DecodeNormal(vertex.Normal);
      glNormal3f(normal.x, normal.y, normal.z);
      int32_t base = 0;
      if (FBasePass) {
        UnitTexCoord(0, coord);
        base = 1;
      }
      if (units > base) {
        for (std::size_t j = 0; j < stages.size(); ++j) {
          if (!stages[j].EnvironmentMap && stages[j].TextureId != 0)
            UnitTexCoord(base + static_cast<int32_t>(j), coord);
        }
      }
      glVertex3f(vertex.x * kMD3VertexScale, vertex.y * kMD3VertexScale, vertex.z * kMD3VertexScale);
    }
    glEnd();
  }
}

// A.9: the axes of every tag at the current frame; tags the table does not
// hold for that frame are left out.
void DrawTagAxes(const TFrameInputs& in) {
  const THeader& model = in.Model;
  if (model.NumTags == 0 || in.CurrentFrame < 0) return;
  for (uint32_t t = 0; t < model.NumTags; ++t) {
    const uint64_t index = static_cast<uint64_t>(in.CurrentFrame) * model.NumTags + t;
    if (index >= model.Tags.size()) return;
    const TMD3Tag& tag = model.Tags[index];
    const TMD3Vec3f& o = tag.Origin;
    static constexpr float kColours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    glBegin(GL_LINES);
    for (int axis = 0; axis < 3; ++axis) {
      const TMD3Vec3f& a = tag.Axis[axis];
      glColor3fv(kColours[axis]);
      glVertex3f(o.x, o.y, o.z);
      glVertex3f(o.x + kTagAxisLength * a.x, o.y + kTagAxisLength * a.y, o.z + kTagAxisLength * a.z);
    }
    glEnd();
  }
}

} // namespace

void SetupLighting(const TOGL& ogl, bool lighting) {
  if (!ogl.IsReady()) return;
  static constexpr GLfloat kMaterialSpecular[] = {0.2f, 0.2f, 0.2f, 1.0f};
  static constexpr GLfloat kModelAmbient[] = {0.2f, 0.2f, 0.2f, 1.0f};
  // Left of, above and behind the eye, given in eye coordinates.
  static constexpr GLfloat kLightPosition[] = {-1000.0f, 500.0f, 5000.0f, 1.0f};
  static constexpr GLfloat kLightDiffuse[] = {1.0f, 1.0f, 1.0f, 0.0f};
  static constexpr GLfloat kLightSpecular[] = {1.0f, 1.0f, 1.0f, 0.0f};
  static constexpr GLfloat kLightAmbient[] = {0.2f, 0.2f, 0.2f, 1.0f};

  glShadeModel(GL_SMOOTH);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, kMaterialSpecular);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 16.0f);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 0);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, kModelAmbient);
  glLightfv(GL_LIGHT0, GL_POSITION, kLightPosition);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, kLightDiffuse);
  glLightfv(GL_LIGHT0, GL_SPECULAR, kLightSpecular);
  glLightfv(GL_LIGHT0, GL_AMBIENT, kLightAmbient);
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
  glEnable(GL_LIGHT0);
  if (lighting) {
    glEnable(GL_LIGHTING);
  } else {
    glDisable(GL_LIGHTING);
  }
}

void DrawFrame(TOGL& ogl, const TFrameInputs& in) {
  // Step 1.
  if (!in.ViewActive || !ogl.IsReady()) return;
  ogl.MakeCurrent();

  // Step 2: front faces are the clockwise ones.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);
  glEnable(GL_CULL_FACE);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_ALPHA_TEST);

  // Step 3: a shown sky box covers the whole background.
  if (ogl.FSkyBox->IsShown()) {
    glClear(GL_DEPTH_BUFFER_BIT);
  } else {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  // Step 4.
  const TCamera& camera = *ogl.FCamera;
  glLoadIdentity();
  gluLookAt(camera.Position.x, camera.Position.y, camera.Position.z, camera.Target.x, camera.Target.y,
            camera.Target.z, camera.Up.x, camera.Up.y, camera.Up.z);

  // Step 5: the light is placed in eye coordinates.
  glPushMatrix();
  glPushMatrix();
  glLoadIdentity();
  SetupLighting(ogl, in.Lighting);
  glPopMatrix();

  // Step 6.
  const TViewState& view = in.View;
  glTranslatef(view.ModelPan.x, view.ModelPan.y, view.ModelPan.z);
  glRotatef(view.ModelRotation.x, 1.0f, 0.0f, 0.0f);
  glRotatef(view.ModelRotation.y, 0.0f, 1.0f, 0.0f);
  glRotatef(view.ModelRotation.z, 0.0f, 0.0f, 1.0f);
  if (view.Upright) { // Z up, X towards the viewer
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(-90.0f, 0.0f, 0.0f, 1.0f);
  }
  glTranslatef(view.Pivot.x, view.Pivot.y, view.Pivot.z);

  // Step 7.
  TFrameRenderer renderer(in);
  for (std::size_t i = 0; i < in.Model.Surfaces.size(); ++i) renderer.DrawSurface(i);

  // Step 8: tags and origin show through the model.
  SelectUnit(0);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDepthFunc(GL_ALWAYS);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  SetTextureEnvironment(GL_REPLACE);

  // Steps 9 and 10.
  if (in.ShowTags) {
    DrawTagAxes(in);
    glBegin(GL_POINTS);
    glColor3f(1.0f, 1.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glEnd();
  }

  // Step 11.
  SelectUnit(0);
  renderer.ResetTextureUnits();
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  SetTextureEnvironment(GL_MODULATE);
  glPopMatrix();

  // Step 12: behind everything, with the model transforms removed.
  ogl.FSkyBox->DrawSkyBox(camera);

  // Step 13.
  glFlush();
  ogl.PresentFrame();
}
