#include "view/uRenderer.h"

#include "gfx/uSkyBox.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>

namespace {

constexpr float kTagAxisLength = 10.0f;
const std::vector<TShaderTexture> kNoStages;

// Texture-unit calls through the multitexture entry points. Without them
// (the program requires them) units are not selected, and everything happens
// on the one unit OpenGL then has.
void SelectUnit(int32_t unit) {
  if (GLEntryPoints.ActiveTextureARB != nullptr) GLEntryPoints.ActiveTextureARB(GL_TEXTURE0 + unit);
}

void SetTextureEnvironment(GLint mode) { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode); }

void EnableIf(GLenum capability, bool on) {
  if (on) {
    glEnable(capability);
  } else {
    glDisable(capability);
  }
}

// One stage as it is drawn: a pass over the surface's triangles with its own
// blend function against what is already in the frame buffer.
struct TPass {
  GLuint Texture = 0;        // 0: untextured, the colour alone
  bool Clamp = false;
  bool EnvironmentMap = false;
  bool Blend = false;
  GLenum BlendSrc = GL_ONE;
  GLenum BlendDst = GL_ZERO;
  bool DepthWrite = true;
  bool DepthEqual = false;   // "depthFunc equal"
  bool PolygonOffset = false;
  uint8_t AlphaFunc = 0;     // 0 none, 1 gt0, 2 lt128, 3 ge128
  uint8_t Cull = 4;          // 0 none, 3 cull front, 4 cull back
  bool Lit = false;          // the colour comes from lighting
};

// The untextured white pass of a surface without stages; lighting shades it.
TPass WhitePass() {
  TPass pass;
  pass.Lit = true;
  return pass;
}

// A stage without a blend function (or with "gl_one gl_zero") replaces what
// is behind it and writes depth; every other stage blends over it and writes
// depth only when its script says depthWrite. A stage whose image is absent
// ($lightmap: a model has no lightmap; $whiteimage; an image not found) is
// drawn with white, which a filter leaves as it is. A stage without effects
// is an image found without a shader: the game lights such a material.
TPass StagePass(const TShaderTexture& stage, const TStageEffects* effects) {
  TPass pass;
  pass.Texture = stage.TextureId;
  pass.Clamp = stage.Clamp;
  pass.EnvironmentMap = stage.EnvironmentMap;
  pass.Blend = effects != nullptr && effects->BlendFunc;
  pass.BlendSrc = static_cast<GLenum>(stage.BlendSrc);
  pass.BlendDst = static_cast<GLenum>(stage.BlendDst);
  pass.DepthWrite = !pass.Blend || effects->DepthWrite;
  pass.DepthEqual = effects != nullptr && effects->DepthFuncEqual;
  pass.AlphaFunc = stage.AlphaFunc;
  pass.Cull = stage.Cull;
  pass.Lit = effects == nullptr || effects->RgbGen.Kind == ERgbGen::LightingDiffuse;
  return pass;
}

// The working arrays of a frame. They are kept from frame to frame (all
// drawing happens on the user-interface thread), so once they have grown to
// the largest surface drawing allocates nothing.
struct TDrawArrays {
  std::vector<GLfloat> Positions; // x, y, z per vertex
  std::vector<GLfloat> Normals;   // x, y, z per vertex
  std::vector<GLuint> Indices;    // three per triangle drawn
  std::vector<std::pair<float, std::size_t>> Order; // (sort, surface)
};

// The working values of one frame and the operations that use them.
class TFrameRenderer {
public:
  TFrameRenderer(const TFrameInputs& inputs, TDrawArrays& arrays)
      : FIn(inputs), FArrays(arrays), FUnitCount(std::max<int32_t>(1, inputs.TextureUnitCount)) {}

  void DrawSurfaces();
  void ResetTextureUnits();

private:
  const std::vector<TShaderTexture>& Stages(std::size_t i) const;
  float Sort(std::size_t i) const;
  void DrawSurface(std::size_t i);
  bool LoadGeometry(const TSurface& surface);
  void DrawPass(const TPass& pass, const TSurface& surface);
  void ApplyPassState(const TPass& pass);

  const TFrameInputs& FIn;
  TDrawArrays& FArrays;
  // A context reporting no units is drawn with one.
  const int32_t FUnitCount;
};

const std::vector<TShaderTexture>& TFrameRenderer::Stages(std::size_t i) const {
  // A surface beyond the end of the table has no stages.
  return i < FIn.Materials.size() ? FIn.Materials[i].Textures : kNoStages;
}

// The game's sort of the surface's shader; opaque without one.
float TFrameRenderer::Sort(std::size_t i) const {
  const TShaderEffects* effects = ShaderEffectsOf(FIn.Effects, FIn.Materials, i);
  return effects != nullptr ? ShaderSort(*effects) : kSortOpaque;
}

// Opaque surfaces first, then the blended ones, each group in the order of
// the model: a blended surface listed before an opaque one still lands on it.
void TFrameRenderer::DrawSurfaces() {
  auto& order = FArrays.Order;
  order.clear();
  for (std::size_t i = 0; i < FIn.Model.Surfaces.size(); ++i) order.emplace_back(Sort(i), i);
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  for (const auto& entry : order) DrawSurface(entry.second);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

// One pass per stage in script order; a surface without stages is one white
// pass.
void TFrameRenderer::DrawSurface(std::size_t i) {
  const TSurface& surface = FIn.Model.Surfaces[i];
  if (!LoadGeometry(surface)) return;
  const std::vector<TShaderTexture>& stages = Stages(i);
  if (stages.empty()) {
    DrawPass(WhitePass(), surface);
    return;
  }
  const TShaderEffects* effects = ShaderEffectsOf(FIn.Effects, FIn.Materials, i);
  for (std::size_t j = 0; j < stages.size(); ++j) {
    TPass pass = StagePass(stages[j], effects != nullptr ? &effects->Stages[j] : nullptr);
    pass.PolygonOffset = effects != nullptr && effects->PolygonOffset;
    DrawPass(pass, surface);
  }
}

// Positions and normals of the current frame, and the triangles whose three
// vertices the surface's tables hold. Nothing is drawn when the current frame
// is beyond the surface's own frames.
bool TFrameRenderer::LoadGeometry(const TSurface& surface) {
  if (FIn.CurrentFrame < 0 || static_cast<uint32_t>(FIn.CurrentFrame) >= surface.NumFrames) return false;
  const std::size_t frameStart = static_cast<std::size_t>(surface.NumVerts) * static_cast<std::size_t>(FIn.CurrentFrame);
  if (frameStart >= surface.Vertices.size()) return false;
  const std::size_t usable = std::min({static_cast<std::size_t>(surface.NumVerts), surface.Vertices.size() - frameStart,
                                       surface.TexCoords.size()});

  FArrays.Positions.resize(3 * usable);
  FArrays.Normals.resize(3 * usable);
  GLfloat* position = FArrays.Positions.data();
  GLfloat* normal = FArrays.Normals.data();
  for (std::size_t v = 0; v < usable; ++v) {
    const TMD3Vertex& vertex = surface.Vertices[frameStart + v];
    const TMD3Normal n = TMD3::DecodeNormal(vertex.Normal);
    *position++ = vertex.x * kMD3VertexScale;
    *position++ = vertex.y * kMD3VertexScale;
    *position++ = vertex.z * kMD3VertexScale;
    *normal++ = n.x;
    *normal++ = n.y;
    *normal++ = n.z;
  }

  auto& indices = FArrays.Indices;
  indices.clear();
  const std::size_t triangles = std::min<std::size_t>(surface.NumTriangles, surface.Triangles.size());
  for (std::size_t k = 0; k < triangles; ++k) {
    const auto& corners = surface.Triangles[k].Indexes;
    if (std::all_of(std::begin(corners), std::end(corners),
                    [usable](int32_t v) { return v >= 0 && static_cast<std::size_t>(v) < usable; }))
      indices.insert(indices.end(), std::begin(corners), std::end(corners));
  }
  if (indices.empty()) return false;

  glVertexPointer(3, GL_FLOAT, 0, FArrays.Positions.data());
  glNormalPointer(GL_FLOAT, 0, FArrays.Normals.data());
  return true;
}

void TFrameRenderer::DrawPass(const TPass& pass, const TSurface& surface) {
  ApplyPassState(pass);
  if (pass.Texture != 0 && !pass.EnvironmentMap) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, sizeof(TMD3TexCoord), surface.TexCoords.data());
  } else {
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(FArrays.Indices.size()), GL_UNSIGNED_INT,
                 FArrays.Indices.data());
}

void TFrameRenderer::ApplyPassState(const TPass& pass) {
  // Culling.
  glCullFace(pass.Cull == 3 ? GL_FRONT : GL_BACK);
  EnableIf(GL_CULL_FACE, pass.Cull == 3 || pass.Cull == 4);

  // Blending against the frame buffer, and depth.
  EnableIf(GL_BLEND, pass.Blend);
  if (pass.Blend) glBlendFunc(pass.BlendSrc, pass.BlendDst);
  glDepthMask(pass.DepthWrite ? GL_TRUE : GL_FALSE);
  glDepthFunc(pass.DepthEqual ? GL_EQUAL : GL_LEQUAL);
  // Decals are pulled towards the eye as the game pulls them.
  EnableIf(GL_POLYGON_OFFSET_FILL, pass.PolygonOffset);
  if (pass.PolygonOffset) glPolygonOffset(-1.0f, -2.0f);

  // The alpha test.
  static constexpr struct {
    GLenum Func;
    GLfloat Reference;
  } kAlphaTests[] = {{GL_ALWAYS, 0.0f}, {GL_GREATER, 0.0f}, {GL_LESS, 0.5f}, {GL_GEQUAL, 0.5f}};
  const bool alphaTest = pass.AlphaFunc >= 1 && pass.AlphaFunc <= 3;
  EnableIf(GL_ALPHA_TEST, alphaTest);
  if (alphaTest) glAlphaFunc(kAlphaTests[pass.AlphaFunc].Func, kAlphaTests[pass.AlphaFunc].Reference);

  // The colour: lighting's, or white.
  EnableIf(GL_LIGHTING, pass.Lit && FIn.Lighting);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);

  // The image, multiplied by the colour.
  if (pass.Texture != 0) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, pass.Texture);
    const GLint wrap = pass.Clamp ? GL_CLAMP : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    SetTextureEnvironment(GL_MODULATE);
    EnableIf(GL_TEXTURE_GEN_S, pass.EnvironmentMap);
    EnableIf(GL_TEXTURE_GEN_T, pass.EnvironmentMap);
    if (pass.EnvironmentMap) {
      glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
      glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    }
  } else {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
  }
}

// Every unit back to the neutral state, unit 0 selected.
void TFrameRenderer::ResetTextureUnits() {
  for (int32_t unit = 0; unit < FUnitCount; ++unit) {
    SelectUnit(unit);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    SetTextureEnvironment(GL_MODULATE);
  }
  SelectUnit(0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.0f);
  glCullFace(GL_BACK);
  glEnable(GL_CULL_FACE);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

// The axes of every tag at the current frame; tags the table does not hold
// for that frame are left out.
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
  EnableIf(GL_LIGHTING, lighting);
}

void DrawFrame(TOGL& ogl, const TFrameInputs& in) {
  static TDrawArrays arrays;

  if (!in.ViewActive || !ogl.IsReady()) return;
  ogl.MakeCurrent();

  // The background first: the colour buffer is always cleared, so blended
  // passes meet the sky or the clear colour, never an earlier frame.
  glDepthMask(GL_TRUE);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_ALPHA_TEST);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  const TCamera& camera = *ogl.FCamera;
  glLoadIdentity();
  gluLookAt(camera.Position.x, camera.Position.y, camera.Position.z, camera.Target.x, camera.Target.y,
            camera.Target.z, camera.Up.x, camera.Up.y, camera.Up.z);

  // The sky box with the model transforms absent, centred on the eye.
  ogl.FSkyBox->DrawSkyBox(camera);

  // The light is placed in eye coordinates.
  glPushMatrix();
  glLoadIdentity();
  SetupLighting(ogl, in.Lighting);
  glPopMatrix();

  // Front faces are the clockwise ones.
  glFrontFace(GL_CW);
  glEnable(GL_DEPTH_TEST);

  glPushMatrix();
  const TViewState& view = in.View;
  glTranslatef(view.ModelPan.x, view.ModelPan.y, view.ModelPan.z);
  glRotatef(view.ModelRotation.x, 1.0f, 0.0f, 0.0f);
  glRotatef(view.ModelRotation.y, 0.0f, 1.0f, 0.0f);
  glRotatef(view.ModelRotation.z, 0.0f, 0.0f, 1.0f);
  glTranslatef(view.Pivot.x, view.Pivot.y, view.Pivot.z);

  TFrameRenderer renderer(in, arrays);
  renderer.ResetTextureUnits();
  renderer.DrawSurfaces();
  renderer.ResetTextureUnits();

  // Tags and origin show through the model; with "Lighting" on they take the
  // lit material's colour.
  EnableIf(GL_LIGHTING, in.Lighting);
  if (in.ShowTags) {
    glDepthFunc(GL_ALWAYS);
    glDisable(GL_CULL_FACE);
    DrawTagAxes(in);
    glBegin(GL_POINTS);
    glColor3f(1.0f, 1.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glEnd();
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
  }
  glPopMatrix();

  glFlush();
  ogl.PresentFrame();
}
