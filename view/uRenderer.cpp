#include "view/uRenderer.h"

#include "gfx/uSkyBox.h"
#include "gfx/uTexture.h"
#include "materials/uMaterialSummary.h"
#include "materials/uStageCodes.h"
#include "view/uSurfaceArrays.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>

namespace {

constexpr float kTagAxisLength = 10.0f;
const std::vector<TShaderTexture> kNoStages;
const std::vector<TTcMod> kNoTcMods;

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
  const TShaderTexture* Stage = nullptr;  // none: the white pass
  const TStageEffects* Effects = nullptr; // none: drawn without effects
  bool Blend = false;
  bool DepthWrite = true;
  bool DepthEqual = false; // "depthFunc equal"
  bool PolygonOffset = false;
  bool Lit = false;        // the colour comes from lighting
  bool DefaultImage = false; // the game's default image, as for a shader that failed
};

// A stage without a blend function (or with "gl_one gl_zero") replaces what
// is behind it and writes depth; every other stage blends over it and writes
// depth only when its script says depthWrite. A stage without effects is an
// image found without a shader: the game lights such a material.
TPass StagePass(const TShaderTexture& stage, const TStageEffects* effects, bool polygonOffset) {
  TPass pass;
  pass.Stage = &stage;
  pass.Effects = effects;
  pass.Blend = effects != nullptr && effects->BlendFunc;
  pass.DepthWrite = !pass.Blend || effects->DepthWrite;
  pass.DepthEqual = effects != nullptr && effects->DepthFuncEqual;
  pass.PolygonOffset = polygonOffset;
  pass.Lit = effects == nullptr || effects->RgbGen.Kind == ERgbGen::LightingDiffuse;
  return pass;
}

// The untextured white pass of a surface without stages; lighting shades it.
TPass WhitePass() {
  TPass pass;
  pass.Lit = true;
  return pass;
}

// The game's default shader: its default image, opaque and unlit.
TPass DefaultImagePass() {
  TPass pass;
  pass.DefaultImage = true;
  return pass;
}

// The viewer in the model's coordinates, from the modelview matrix in force
// (camera and model transforms; rotations and translations only, so its
// inverse rotation is its transpose).
TViewInModel ViewerInModel() {
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  TViewInModel viewer;
  for (int k = 0; k < 3; ++k) {
    const auto i = static_cast<std::size_t>(k);
    viewer.Eye[i] = -(m[4 * k] * m[12] + m[4 * k + 1] * m[13] + m[4 * k + 2] * m[14]);
    viewer.Left[i] = -m[4 * k];
    viewer.Up[i] = m[4 * k + 1];
    viewer.Forward[i] = -m[4 * k + 2];
  }
  return viewer;
}

// The working values of one frame and the operations that use them.
class TFrameRenderer {
public:
  TFrameRenderer(const TFrameInputs& inputs, TSurfaceArrays& arrays, std::vector<std::pair<float, std::size_t>>& order,
                 GLuint defaultImage)
      : FIn(inputs), FArrays(arrays), FOrder(order), FUnitCount(std::max<int32_t>(1, inputs.TextureUnitCount)),
        FPose{inputs.CurrentFrame, inputs.NextFrame, inputs.FrameFraction}, FDefaultImage(defaultImage) {}

  void DrawSurfaces();
  void ResetTextureUnits();
  void DrawTagAxes() const;

private:
  const std::vector<TShaderTexture>& Stages(std::size_t i) const;
  bool DrawnAsDefault(std::size_t i) const;
  const TShaderEffects* EffectsOf(std::size_t i) const;
  float Sort(std::size_t i) const;
  void DrawSurface(std::size_t i);
  void DrawPass(const TPass& pass);
  void ApplyPassState(const TPass& pass) const;
  void ApplyTexture(const TPass& pass);
  void ApplyColour(const TPass& pass);

  const TFrameInputs& FIn;
  TSurfaceArrays& FArrays;
  std::vector<std::pair<float, std::size_t>>& FOrder; // (sort, surface)
  // A context reporting no units is drawn with one.
  const int32_t FUnitCount;
  const TFramePose FPose;
  const GLuint FDefaultImage;
  TViewInModel FViewer;
};

const std::vector<TShaderTexture>& TFrameRenderer::Stages(std::size_t i) const {
  // A surface beyond the end of the table has no stages.
  return i < FIn.Materials.size() ? FIn.Materials[i].Textures : kNoStages;
}

// A surface whose shader failed, or that nothing was found for in a game.
bool TFrameRenderer::DrawnAsDefault(std::size_t i) const {
  return i < FIn.Materials.size() &&
         DrawnWithDefaultImage(FIn.Materials[i], i < FIn.Effects.size() && FIn.Effects[i].LookedUp);
}

// The shader's effects; none for a surface drawn as the default shader.
const TShaderEffects* TFrameRenderer::EffectsOf(std::size_t i) const {
  return DrawnAsDefault(i) ? nullptr : ShaderEffectsOf(FIn.Effects, FIn.Materials, i);
}

// The game's sort of the surface's shader; opaque without one.
float TFrameRenderer::Sort(std::size_t i) const {
  const TShaderEffects* effects = EffectsOf(i);
  return effects != nullptr ? ShaderSort(*effects) : kSortOpaque;
}

// Opaque surfaces first, then the blended ones, each group in the order of
// the model: a blended surface listed before an opaque one still lands on it.
void TFrameRenderer::DrawSurfaces() {
  FViewer = ViewerInModel();
  FOrder.clear();
  for (std::size_t i = 0; i < FIn.Model.Surfaces.size(); ++i) FOrder.emplace_back(Sort(i), i);
  // By sort, then by surface index (std::sort, unlike a stable sort, needs
  // no buffer of its own).
  std::sort(FOrder.begin(), FOrder.end());

  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  for (const auto& entry : FOrder) DrawSurface(entry.second);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

// One pass per stage in script order; a surface without stages is one white
// pass.
void TFrameRenderer::DrawSurface(std::size_t i) {
  const TShaderEffects* effects = EffectsOf(i);
  if (!FArrays.Load(FIn.Model.Surfaces[i], FPose, effects, FIn.ShaderTime, FViewer)) return;
  glVertexPointer(3, GL_FLOAT, 0, FArrays.Positions());
  glNormalPointer(GL_FLOAT, 0, FArrays.Normals());

  if (DrawnAsDefault(i)) {
    DrawPass(DefaultImagePass());
    return;
  }
  const std::vector<TShaderTexture>& stages = Stages(i);
  if (stages.empty()) DrawPass(WhitePass());
  for (std::size_t j = 0; j < stages.size(); ++j)
    DrawPass(StagePass(stages[j], effects != nullptr ? &effects->Stages[j] : nullptr,
                       effects != nullptr && effects->PolygonOffset));
}

void TFrameRenderer::DrawPass(const TPass& pass) {
  ApplyPassState(pass);
  ApplyTexture(pass);
  ApplyColour(pass);
  const std::vector<uint32_t>& indices = FArrays.Indices();
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
}

void TFrameRenderer::ApplyPassState(const TPass& pass) const {
  // Culling.
  const ECulledFaces culled = CulledFaces(pass.Stage != nullptr ? pass.Stage->Cull : uint8_t{kCullBack});
  glCullFace(culled == ECulledFaces::Front ? GL_FRONT : GL_BACK);
  EnableIf(GL_CULL_FACE, culled != ECulledFaces::None);

  // Blending against the frame buffer, and depth.
  EnableIf(GL_BLEND, pass.Blend);
  if (pass.Blend)
    glBlendFunc(static_cast<GLenum>(FactorAsDrawn(pass.Stage->BlendSrc)),
                static_cast<GLenum>(FactorAsDrawn(pass.Stage->BlendDst)));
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
  // The stage's own alphaFunc; a stage without effects (an image found
  // without a shader) has none.
  const uint8_t alphaFunc = pass.Effects != nullptr ? pass.Effects->AlphaFunc : uint8_t{kAlphaFuncNone};
  const bool alphaTest = alphaFunc != kAlphaFuncNone && alphaFunc <= kAlphaFuncGE128;
  EnableIf(GL_ALPHA_TEST, alphaTest);
  if (alphaTest) glAlphaFunc(kAlphaTests[alphaFunc].Func, kAlphaTests[alphaFunc].Reference);
}

// The stage's image (the animMap frame of the moment) with its texture
// coordinates, multiplied by the colour. A stage without an image ($lightmap:
// a model has no lightmap; $whiteimage; a videoMap) is drawn with white,
// which a filter leaves as it is. The default image repeats over the
// model's own coordinates.
void TFrameRenderer::ApplyTexture(const TPass& pass) {
  const TShaderTexture* stage = pass.Stage;
  const GLuint texture = pass.DefaultImage         ? FDefaultImage
                         : stage == nullptr        ? 0
                         : pass.Effects != nullptr ? AnimMapTexture(*pass.Effects, stage->TextureId, FIn.ShaderTime)
                                                   : stage->TextureId;
  if (texture == 0) {
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    return;
  }
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  // clampMap repeats the image's edge texels, never a border colour.
  const GLint wrap = stage != nullptr && stage->Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  SetTextureEnvironment(GL_MODULATE);

  // Without effects the stage record's "tcgen environment" still holds.
  TTcGen gen;
  if (pass.Effects != nullptr) gen = pass.Effects->TcGen;
  else if (stage != nullptr && stage->EnvironmentMap) gen.Kind = ETcGen::Environment;
  const std::vector<TTcMod>& mods = pass.Effects != nullptr ? pass.Effects->TcMods : kNoTcMods;
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glTexCoordPointer(2, GL_FLOAT, 0, FArrays.TexCoords(gen, mods, FIn.ShaderTime, FViewer));
}

// The colour: lighting's when the stage's colour comes from lighting and
// "Lighting" is on, otherwise the stage's rgbGen; its alpha the stage's
// alphaGen at the shader clock, per vertex for the specular alpha when unlit.
void TFrameRenderer::ApplyColour(const TPass& pass) {
  const bool lit = pass.Lit && FIn.Lighting;
  EnableIf(GL_LIGHTING, lit);
  const TStageEffects* effects = pass.Effects;
  const TFloat3 rgb = effects != nullptr ? RgbGenColour(effects->RgbGen, FIn.ShaderTime) : TFloat3{1, 1, 1};
  if (!lit && effects != nullptr && effects->AlphaGen.Kind == EAlphaGen::LightingSpecular) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, FArrays.SpecularColours(rgb, FViewer.Eye));
    return;
  }
  glDisableClientState(GL_COLOR_ARRAY);
  const float alpha = effects != nullptr ? AlphaGenValue(effects->AlphaGen, FIn.ShaderTime) : 1.0f;
  glColor4f(rgb[0], rgb[1], rgb[2], alpha);
  // Lighting's alpha is the material's diffuse alpha: the stage's alphaGen
  // goes there (the diffuse colour stays OpenGL's default).
  if (lit) {
    const GLfloat diffuse[] = {0.8f, 0.8f, 0.8f, alpha};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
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

// The axes of every tag at the moment drawn; tags the table does not hold
// for the current frame are left out.
void TFrameRenderer::DrawTagAxes() const {
  static constexpr float kColours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (uint32_t t = 0; t < FIn.Model.NumTags; ++t) {
    TMD3Tag tag;
    if (!TagAt(FIn.Model, t, FPose, tag)) return;
    const TMD3Vec3f& o = tag.Origin;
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
  // Kept from frame to frame (all drawing happens on the user-interface
  // thread), so that drawing allocates nothing once they have grown.
  static TSurfaceArrays arrays;
  static std::vector<std::pair<float, std::size_t>> order;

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
  if (view.Upright) { // Z up, X towards the viewer
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(-90.0f, 0.0f, 0.0f, 1.0f);
  }
  glTranslatef(view.Pivot.x, view.Pivot.y, view.Pivot.z);

  const GLuint defaultImage = ogl.FTextureStore->DefaultImage();
  TFrameRenderer renderer(in, arrays, order, defaultImage);
  renderer.ResetTextureUnits();
  glPushMatrix();
  glMultMatrixf(in.ModelMatrix.data());
  renderer.DrawSurfaces();
  glPopMatrix();
  renderer.ResetTextureUnits();
  for (const TPlacedModel& placed : in.Placed) {
    if (placed.Model == nullptr || placed.Materials == nullptr || placed.Effects == nullptr) continue;
    glPushMatrix();
    glMultMatrixf(placed.Matrix.data());
    const TFrameInputs part{.Model = *placed.Model,
                            .Materials = *placed.Materials,
                            .Effects = *placed.Effects,
                            .View = in.View,
                            .CurrentFrame = placed.Pose.Frame,
                            .NextFrame = placed.Pose.NextFrame,
                            .FrameFraction = placed.Pose.Fraction,
                            .ShaderTime = in.ShaderTime,
                            .Lighting = in.Lighting,
                            .TextureUnitCount = in.TextureUnitCount,
                            .ViewActive = true};
    TFrameRenderer partRenderer(part, arrays, order, defaultImage);
    partRenderer.DrawSurfaces();
    partRenderer.ResetTextureUnits();
    glPopMatrix();
  }

  // Tags and origin show through the model; with "Lighting" on they take the
  // lit material's colour.
  EnableIf(GL_LIGHTING, in.Lighting);
  if (in.ShowTags) {
    glMultMatrixf(in.ModelMatrix.data());
    glDepthFunc(GL_ALWAYS);
    glDisable(GL_CULL_FACE);
    renderer.DrawTagAxes();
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
