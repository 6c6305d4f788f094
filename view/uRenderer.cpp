#include "view/uRenderer.h"

#include "gfx/uSkyBox.h"
#include "gfx/uTexture.h"
#include "materials/uMaterialSummary.h"
#include "materials/uStageCodes.h"
#include "view/uGLTextureStore.h"
#include "view/uSurfaceArrays.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// The tag axes of a model without a box (tags only, or a damaged box).
constexpr float kBoxlessTagAxisLength = 10.0f;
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

TFloat3 Float3(const TVec3& v) { return {v.x, v.y, v.z}; }

TMatrix4 MatrixOf(const std::array<float, 16>& columns) {
  TMatrix4 m;
  std::copy(columns.begin(), columns.end(), m.m);
  return m;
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
  bool Lit = false;        // the colour comes from the game's light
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

// The untextured white pass of a surface without stages; the light shades it.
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

// The colours the game scales by identityLight (halved with overbright):
// identityLighting and vertex, and a stage without rgbGen that replaces what
// is behind it or blends with a source of one or its alpha.
bool ScaledByIdentityLight(const TPass& pass) {
  if (pass.Effects == nullptr) return false;
  switch (pass.Effects->RgbGen.Kind) {
  case ERgbGen::IdentityLighting:
  case ERgbGen::Vertex:
    return true;
  case ERgbGen::Default:
    return !pass.Blend || pass.Stage->BlendSrc == GL_ONE || pass.Stage->BlendSrc == GL_SRC_ALPHA;
  default:
    return false;
  }
}

// Where the frame's world is seen from. The view's turns carry the world into
// a turned world (the viewer's model rotation, pan, pivot and upright turn;
// nothing under the game's camera), the camera carries that to the eye.
struct TFrameView {
  TMatrix4 Turned;
  TMatrix4 Camera;
  TCamera SkyCamera;   // the sky box is centred on its Position
  ESkyUp SkyUp = ESkyUp::Y; // and stands on the world's up axis
  TVec3 TowardsLight;  // unit, in the turned world: fixed while the model turns
  bool GameProjection = false;
  TMatrix4 Projection; // the game's, when GameProjection
};

TFrameView FrameViewOf(const TOGL& ogl, const TFrameInputs& in) {
  TFrameView frame;
  const TVec3 light = VectorNormalize(in.Light.Direction);
  if (in.GameCamera != nullptr) {
    frame.Turned = MatrixIdentity();
    frame.Camera = GameViewMatrix(*in.GameCamera);
    frame.SkyCamera.Position = in.GameCamera->Eye;
    frame.SkyUp = ESkyUp::Z;
    frame.TowardsLight = light;
    frame.GameProjection = true;
    frame.Projection = GameProjection(in.GameCamera->FovX, ogl.ViewWidth(), ogl.ViewHeight());
    return frame;
  }
  const TCamera& camera = *ogl.FCamera;
  frame.Turned = ModelTransform(in.View);
  frame.Camera = LookAt(camera.Position, camera.Target, camera.Up);
  frame.SkyCamera = camera;
  // The light stands where it falls on the model at rest.
  TViewState rest = in.View;
  rest.ModelRotation = VectorZero();
  frame.TowardsLight = VectorNormalize(TransformDirection(light, ModelTransform(rest)));
  return frame;
}

// An item's matrices and what its surfaces need to know in its own axes.
struct TItemSpace {
  TMatrix4 ModelView;
  TViewInModel Viewer;
  TFloat3 TowardsLight{0, 0, 1};
};

TItemSpace ItemSpaceOf(const TDrawItem& item, const TFrameView& frame) {
  TItemSpace space;
  const TMatrix4 turned = MatrixMultiply(MatrixOf(item.Matrix), frame.Turned);
  space.ModelView = MatrixMultiply(turned, frame.Camera);
  // Turns and moves only, so the inverse turn is the transpose.
  space.Viewer.Eye = Float3(OriginInSource(space.ModelView));
  space.Viewer.Left = Float3(DirectionInSource(Vector(-1, 0, 0), space.ModelView));
  space.Viewer.Up = Float3(DirectionInSource(Vector(0, 1, 0), space.ModelView));
  space.Viewer.Forward = Float3(DirectionInSource(Vector(0, 0, -1), space.ModelView));
  space.TowardsLight = Float3(VectorNormalize(DirectionInSource(frame.TowardsLight, turned)));
  return space;
}

// One surface of the frame in drawing order: the game's sort, then the item,
// then the surface, so that equal sorts keep the order of the items and of
// their surfaces.
struct TSortedSurface {
  float Sort;
  uint32_t Item;
  uint32_t Surface;
  bool operator<(const TSortedSurface& other) const {
    return std::tie(Sort, Item, Surface) < std::tie(other.Sort, other.Item, other.Surface);
  }
};

// The working values of one frame and the operations that use them.
class TFrameRenderer {
public:
  TFrameRenderer(const TFrameInputs& inputs, TSurfaceArrays& arrays, std::vector<TSortedSurface>& order,
                 std::vector<TItemSpace>& spaces, GLuint defaultImage)
      : FIn(inputs), FArrays(arrays), FOrder(order), FSpaces(spaces),
        FUnitCount(std::max<int32_t>(1, inputs.TextureUnitCount)), FDefaultImage(defaultImage),
        FDiffuse(AmbientLevel(inputs.Light), DirectedLevel(inputs.Light), inputs.Light.TableSteps) {}

  void PlaceItems(const TFrameView& frame);
  void SortSurfaces();
  void DrawSurfaces();
  void ResetTextureUnits();
  void DrawTagsAndOrigin() const;
  void DrawOverlays();

private:
  static bool Drawable(const TDrawItem& item);
  static bool DrawnAsDefault(const TDrawItem& item, std::size_t i);
  static const TShaderEffects* EffectsOf(const TDrawItem& item, std::size_t i);
  void DrawSurface(const TSortedSurface& entry);
  void DrawPass(const TPass& pass);
  void ApplyPassState(const TPass& pass) const;
  void ApplyTexture(const TPass& pass);
  void ApplyColour(const TPass& pass);
  void DrawNormals(const THeader& model, int32_t frame);

  const TFrameInputs& FIn;
  TSurfaceArrays& FArrays;
  std::vector<TSortedSurface>& FOrder;
  std::vector<TItemSpace>& FSpaces; // one per item
  // A context reporting no units is drawn with one.
  const int32_t FUnitCount;
  const GLuint FDefaultImage;
  const TDiffuseLight FDiffuse; // the frame's light, its table made once
  // The surface being drawn: its viewer and light in its model's axes.
  TViewInModel FViewer;
  TFloat3 FTowardsLight{0, 0, 1};
  std::vector<float> FLines; // the normals' ends, three floats each
};

bool TFrameRenderer::Drawable(const TDrawItem& item) {
  return item.Model != nullptr && item.Materials != nullptr && item.Effects != nullptr;
}

// A surface whose shader failed, or that nothing was found for in a game.
bool TFrameRenderer::DrawnAsDefault(const TDrawItem& item, std::size_t i) {
  return i < item.Materials->size() &&
         DrawnWithDefaultImage((*item.Materials)[i], i < item.Effects->size() && (*item.Effects)[i].LookedUp);
}

// The shader's effects; none for a surface drawn as the default shader.
const TShaderEffects* TFrameRenderer::EffectsOf(const TDrawItem& item, std::size_t i) {
  return DrawnAsDefault(item, i) ? nullptr : ShaderEffectsOf(*item.Effects, *item.Materials, i);
}

void TFrameRenderer::PlaceItems(const TFrameView& frame) {
  FSpaces.clear();
  for (const TDrawItem& item : FIn.Items) FSpaces.push_back(ItemSpaceOf(item, frame));
}

void TFrameRenderer::SortSurfaces() {
  FOrder.clear();
  for (std::size_t k = 0; k < FIn.Items.size(); ++k) {
    const TDrawItem& item = FIn.Items[k];
    if (!Drawable(item)) continue;
    for (std::size_t i = 0; i < item.Model->Surfaces.size(); ++i) {
      // The game's sort of the surface's shader; opaque without one.
      const TShaderEffects* effects = EffectsOf(item, i);
      FOrder.push_back({effects != nullptr ? ShaderSort(*effects) : kSortOpaque, static_cast<uint32_t>(k),
                        static_cast<uint32_t>(i)});
    }
  }
  // Every entry differs in item or surface, so std::sort keeps the stable
  // order without a buffer of its own.
  std::sort(FOrder.begin(), FOrder.end());
}

void TFrameRenderer::DrawSurfaces() {
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  for (const TSortedSurface& entry : FOrder) DrawSurface(entry);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

// One pass per stage in script order; a surface without stages is one white
// pass. A surface beyond the end of the materials has no stages.
void TFrameRenderer::DrawSurface(const TSortedSurface& entry) {
  const TDrawItem& item = FIn.Items[entry.Item];
  const TItemSpace& space = FSpaces[entry.Item];
  const std::size_t i = entry.Surface;
  const TShaderEffects* effects = EffectsOf(item, i);
  FViewer = space.Viewer;
  FTowardsLight = space.TowardsLight;
  if (!FArrays.Load(item.Model->Surfaces[i], item.Pose, effects, FIn.ShaderTime, FViewer)) return;
  glLoadMatrixf(space.ModelView.m);
  glVertexPointer(3, GL_FLOAT, 0, FArrays.Positions());
  glNormalPointer(GL_FLOAT, 0, FArrays.Normals());

  if (DrawnAsDefault(item, i)) {
    DrawPass(DefaultImagePass());
    return;
  }
  const std::vector<TShaderTexture>& stages = i < item.Materials->size() ? (*item.Materials)[i].Textures : kNoStages;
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

// The colour per vertex: the game's diffuse light when the stage's colour
// comes from it and "Lighting" is on, otherwise the stage's rgbGen at the
// shader clock; its alpha the stage's alphaGen, per vertex for the specular
// alpha.
void TFrameRenderer::ApplyColour(const TPass& pass) {
  const TStageEffects* effects = pass.Effects;
  TVertexColouring colouring;
  if (pass.Lit && FIn.Light.On) {
    colouring.Diffuse = &FDiffuse;
    colouring.TowardsLight = FTowardsLight;
  } else if (effects != nullptr) {
    const float scale = ScaledByIdentityLight(pass) ? IdentityLight(FIn.Light) : 1.0f;
    const TFloat3 rgb = RgbGenColour(effects->RgbGen, FIn.ShaderTime);
    colouring.Rgb = {rgb[0] * scale, rgb[1] * scale, rgb[2] * scale};
  }
  if (effects != nullptr) {
    colouring.Alpha = AlphaGenValue(effects->AlphaGen, FIn.ShaderTime);
    colouring.Specular = effects->AlphaGen.Kind == EAlphaGen::LightingSpecular;
    colouring.Eye = FViewer.Eye;
  }
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, FArrays.Colours(colouring));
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

// The largest side of the box a frame of model gives; 0 for a frame the
// table does not hold.
float FrameExtent(const THeader& model, int32_t frame) {
  if (frame < 0 || static_cast<std::size_t>(frame) >= model.Frames.size()) return 0;
  const TMD3Frame& box = model.Frames[static_cast<std::size_t>(frame)];
  return std::max({box.MaxBounds.x - box.MinBounds.x, box.MaxBounds.y - box.MinBounds.y,
                   box.MaxBounds.z - box.MinBounds.z});
}

// The length of the normals' lines for a frame of model.
float NormalLength(const THeader& model, int32_t frame) {
  // A damaged or empty box still gives lines that can be seen.
  const float length = FrameExtent(model, frame) * kNormalShare;
  return std::isfinite(length) && length >= 1.0f ? std::min(length, 1024.0f) : 1.0f;
}

// The length of the tag axes for a frame of model: a share of its box, so
// that they keep inside the view a model is fitted to, whatever its size.
// Each axis is drawn as the file holds it: a scaled tag shows its scale.
float TagAxisLength(const THeader& model, int32_t frame) {
  const float length = FrameExtent(model, frame) * kTagAxisShare;
  return std::isfinite(length) && length > 0 ? length : kBoxlessTagAxisLength;
}

// The axes of every tag of the tagged item at the moment drawn, and its
// origin, in their own colours, showing through the model; tags the table
// does not hold for the current frame are left out.
void TFrameRenderer::DrawTagsAndOrigin() const {
  if (FIn.TaggedItem >= FIn.Items.size()) return;
  const TDrawItem& item = FIn.Items[FIn.TaggedItem];
  glLoadMatrixf(FSpaces[FIn.TaggedItem].ModelView.m);
  glDepthFunc(GL_ALWAYS);
  glDisable(GL_CULL_FACE);
  static constexpr float kColours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const float length = item.Model != nullptr ? TagAxisLength(*item.Model, item.Pose.Frame) : 0;
  const uint32_t tags = item.Model != nullptr ? item.Model->NumTags : 0;
  for (uint32_t t = 0; t < tags; ++t) {
    TMD3Tag tag;
    if (!TagAt(*item.Model, t, item.Pose, tag)) break;
    const TMD3Vec3f& o = tag.Origin;
    glBegin(GL_LINES);
    for (int axis = 0; axis < 3; ++axis) {
      const TMD3Vec3f& a = tag.Axis[axis];
      glColor3fv(kColours[axis]);
      glVertex3f(o.x, o.y, o.z);
      glVertex3f(o.x + length * a.x, o.y + length * a.y, o.z + length * a.z);
    }
    glEnd();
  }
  glBegin(GL_POINTS);
  glColor3f(1.0f, 1.0f, 0.0f);
  glVertex3f(0.0f, 0.0f, 0.0f);
  glEnd();
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
}

void SetColour(const std::array<uint8_t, 3>& colour) { glColor3ub(colour[0], colour[1], colour[2]); }

// The frame's box as the header gives it; nothing for a frame the table does
// not hold.
void DrawFrameBox(const THeader& model, int32_t frame) {
  if (frame < 0 || static_cast<std::size_t>(frame) >= model.Frames.size()) return;
  const TMD3Vec3f& lo = model.Frames[static_cast<std::size_t>(frame)].MinBounds;
  const TMD3Vec3f& hi = model.Frames[static_cast<std::size_t>(frame)].MaxBounds;
  const auto corner = [&](int c) {
    glVertex3f(c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z);
  };
  SetColour(kBoundingBoxColour);
  glBegin(GL_LINES);
  // Each of the twelve edges joins two corners that differ in one axis.
  for (int c = 0; c < 8; ++c)
    for (const int axis : {1, 2, 4})
      if ((c & axis) == 0) {
        corner(c);
        corner(c | axis);
      }
  glEnd();
}

void TFrameRenderer::DrawNormals(const THeader& model, int32_t frame) {
  const float length = NormalLength(model, frame);
  const float* p = FArrays.Positions();
  const float* n = FArrays.Normals();
  FLines.resize(FArrays.VertexCount() * 6);
  for (std::size_t v = 0; v < FArrays.VertexCount(); ++v)
    for (int axis = 0; axis < 3; ++axis) {
      FLines[v * 6 + axis] = p[v * 3 + axis];
      FLines[v * 6 + 3 + axis] = p[v * 3 + axis] + n[v * 3 + axis] * length;
    }
  SetColour(kNormalsColour);
  glVertexPointer(3, GL_FLOAT, 0, FLines.data());
  glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(FArrays.VertexCount() * 2));
}

// Lines over the shaded surfaces, hidden where the model hides them, never
// lit or textured. The wireframe is pulled towards the eye so that it wins
// over the surfaces it outlines.
void TFrameRenderer::DrawOverlays() {
  const TOverlays& overlays = FIn.Overlays;
  if (!overlays.Wireframe && !overlays.Normals && !overlays.BoundingBox) return;
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glDepthFunc(GL_LEQUAL);
  glPolygonOffset(-1.0f, -1.0f);
  glEnableClientState(GL_VERTEX_ARRAY);
  for (std::size_t k = 0; k < FIn.Items.size(); ++k) {
    const TDrawItem& item = FIn.Items[k];
    if (item.Model == nullptr) continue;
    glLoadMatrixf(FSpaces[k].ModelView.m);
    if (overlays.BoundingBox) DrawFrameBox(*item.Model, item.Pose.Frame);
    if (!overlays.Wireframe && !overlays.Normals) continue;
    FViewer = FSpaces[k].Viewer;
    for (std::size_t i = 0; i < item.Model->Surfaces.size(); ++i) {
      // The surface as it is drawn, moved by its shader's deformations.
      const TShaderEffects* effects = Drawable(item) ? EffectsOf(item, i) : nullptr;
      if (!FArrays.Load(item.Model->Surfaces[i], item.Pose, effects, FIn.ShaderTime, FViewer)) continue;
      if (overlays.Wireframe) {
        SetColour(kWireframeColour);
        glEnable(GL_POLYGON_OFFSET_LINE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glVertexPointer(3, GL_FLOAT, 0, FArrays.Positions());
        const std::vector<uint32_t>& indices = FArrays.Indices();
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glDisable(GL_POLYGON_OFFSET_LINE);
      }
      if (overlays.Normals) DrawNormals(*item.Model, item.Pose.Frame);
    }
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
}


// The background: the colour buffer is always cleared, so blended passes
// meet the sky, the colour or the squares, never an earlier frame.
void ClearBackground(const TBackground& background) {
  glDepthMask(GL_TRUE);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_ALPHA_TEST);
  if (background.Kind != EBackground::Colour) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  // The context's own clear colour (black) stays for the sky's absence.
  GLfloat kept[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, kept);
  glClearColor(background.Colour[0] / 255.0f, background.Colour[1] / 255.0f, background.Colour[2] / 255.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glClearColor(kept[0], kept[1], kept[2], kept[3]);
}

// Light and dark grey squares over the whole view, from its bottom left
// corner, in pixels.
void DrawCheckerboard(int32_t width, int32_t height) {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, width, 0, height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glBegin(GL_QUADS);
  for (int32_t y = 0; y < height; y += kCheckerSquare)
    for (int32_t x = 0; x < width; x += kCheckerSquare) {
      const uint8_t grey = ((x + y) / kCheckerSquare) % 2 == 0 ? kCheckerLight : kCheckerDark;
      glColor3ub(grey, grey, grey);
      glVertex2i(x, y);
      glVertex2i(x + kCheckerSquare, y);
      glVertex2i(x + kCheckerSquare, y + kCheckerSquare);
      glVertex2i(x, y + kCheckerSquare);
    }
  glEnd();
  glEnable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

void LoadProjection(const TFrameView& frame) {
  if (!frame.GameProjection) return;
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadMatrixf(frame.Projection.m);
  glMatrixMode(GL_MODELVIEW);
}

// The viewer's projection stays the OpenGL object's.
void RestoreProjection(const TFrameView& frame) {
  if (!frame.GameProjection) return;
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

// The sky box with the view's turns absent, centred on the eye.
void DrawSky(TOGL& ogl, const TFrameView& frame) {
  glLoadMatrixf(frame.Camera.m);
  ogl.FSkyBox->DrawSkyBox(frame.SkyCamera, frame.SkyUp);
}

// The game's hardware gamma ramp with one overbright bit: every colour of the
// finished frame doubled, clamped to white.
void DoubleFrame() {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_DST_COLOR, GL_ONE);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glBegin(GL_QUADS);
  glVertex2f(-1.0f, -1.0f);
  glVertex2f(1.0f, -1.0f);
  glVertex2f(1.0f, 1.0f);
  glVertex2f(-1.0f, 1.0f);
  glEnd();
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

} // namespace

void DrawFrame(TOGL& ogl, const TFrameInputs& in) {
  // Kept from frame to frame (all drawing happens on the user-interface
  // thread), so that drawing allocates nothing once they have grown.
  static TSurfaceArrays arrays;
  static std::vector<TSortedSurface> order;
  static std::vector<TItemSpace> spaces;

  if (!in.ViewActive || !ogl.IsReady()) return;
  ogl.MakeCurrent();

  const TFrameView frame = FrameViewOf(ogl, in);
  TFrameRenderer renderer(in, arrays, order, spaces, ogl.FTextureStore->DefaultImage(BoxOf(in.DefaultImage)));
  ClearBackground(in.Background);
  if (in.Background.Kind == EBackground::Checkerboard) DrawCheckerboard(ogl.ViewWidth(), ogl.ViewHeight());
  LoadProjection(frame);
  if (in.Background.Kind == EBackground::Sky) DrawSky(ogl, frame);
  // The model's front faces are the clockwise ones (the sky's are not).
  glFrontFace(GL_CW);
  renderer.PlaceItems(frame);
  renderer.SortSurfaces();
  renderer.ResetTextureUnits();
  renderer.DrawSurfaces();
  renderer.ResetTextureUnits();
  if (in.Light.Overbright) DoubleFrame();
  renderer.DrawOverlays();
  if (in.ShowTags) renderer.DrawTagsAndOrigin();
  RestoreProjection(frame);

  glFlush();
  if (in.Present) ogl.PresentFrame();
}
