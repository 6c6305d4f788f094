// DrawFrame of a model of 102,400 triangles on this machine's OpenGL,
// offscreen at 640 x 480, next to the same triangles drawn from one vertex
// buffer with glDrawArrays as the ceiling; and the same model with a
// three-stage material, its stages still and then moving (texture
// coordinates, colours and vertices worked out every frame). Needs an X
// display (xvfb-run -a build/bench_draw).

#include "gfx/uOpenGL.h"
#include "view/uNavigation.h"
#include "view/uRenderer.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kTilesX = 4, kTilesY = 4;     // one surface per tile
constexpr int kQuadsX = 64, kQuadsY = 50;   // 6400 triangles, 3315 vertices per surface
constexpr float kQuadSize = 1.5f;

// A gently curved sheet facing the camera, cut into surfaces as an exporter
// would, with packed normals that vary over it.
THeader SheetModel() {
  THeader model{};
  model.NumFrames = 1;
  model.Frames.resize(1);
  for (int ty = 0; ty < kTilesY; ++ty) {
    for (int tx = 0; tx < kTilesX; ++tx) {
      TSurface surface{};
      surface.NumFrames = 1;
      surface.NumVerts = (kQuadsX + 1) * (kQuadsY + 1);
      surface.NumTriangles = kQuadsX * kQuadsY * 2;
      for (int y = 0; y <= kQuadsY; ++y) {
        for (int x = 0; x <= kQuadsX; ++x) {
          const float px = ((tx * kQuadsX + x) - kTilesX * kQuadsX / 2) * kQuadSize;
          const float py = ((ty * kQuadsY + y) - kTilesY * kQuadsY / 2) * kQuadSize;
          const float pz = -(px * px + py * py) / 400.0f;
          const auto normal = static_cast<uint16_t>(((x * 7) & 31) << 8 | ((y * 5) & 31));
          surface.Vertices.push_back({static_cast<int16_t>(px / kMD3VertexScale),
                                      static_cast<int16_t>(py / kMD3VertexScale),
                                      static_cast<int16_t>(pz / kMD3VertexScale), normal});
          surface.TexCoords.push_back({x / float(kQuadsX), y / float(kQuadsY)});
        }
      }
      for (int y = 0; y < kQuadsY; ++y) {
        for (int x = 0; x < kQuadsX; ++x) {
          const int32_t a = y * (kQuadsX + 1) + x, b = a + 1, c = a + kQuadsX + 1, d = c + 1;
          // Clockwise on the screen: the front faces.
          surface.Triangles.push_back({{c, d, b}});
          surface.Triangles.push_back({{c, b, a}});
        }
      }
      model.Surfaces.push_back(std::move(surface));
    }
  }
  model.NumSurfaces = static_cast<uint32_t>(model.Surfaces.size());
  return model;
}

int64_t TriangleCount(const THeader& model) {
  int64_t count = 0;
  for (const TSurface& surface : model.Surfaces) count += surface.NumTriangles;
  return count;
}

struct TScene {
  TScene() : Model(SheetModel()) {
    OGL.Resize(640, 480);
    OGL.InitContext(nullptr);
    ResetView(View, *OGL.FCamera, Model);
  }
  TOGL OGL;
  THeader Model;
  TShaderFileObj Materials;
  TViewState View;
};

void BM_DrawFrame(benchmark::State& state) {
  TScene scene;
  const bool lighting = state.range(0) != 0;
  TGameLight light;
  light.On = lighting;
  TDrawItem item;
  item.Model = &scene.Model;
  item.Materials = &scene.Materials;
  const TDrawItem items[] = {item};
  const TFrameInputs inputs{.Items = items, .View = scene.View, .Light = light, .ShowTags = true,
                            .TextureUnitCount = scene.OGL.TextureUnits(), .ViewActive = true};
  for (auto _ : state) {
    DrawFrame(scene.OGL, inputs);
    glFinish();
  }
  state.SetItemsProcessed(state.iterations() * TriangleCount(scene.Model));
  state.SetLabel(lighting ? "lighting on" : "lighting off");
}

// The ceiling: the same triangles, positions and decoded normals in one
// vertex buffer, the same transforms and light, one glDrawArrays.
void BM_VertexBufferCeiling(benchmark::State& state) {
  TScene scene;
  const bool lighting = state.range(0) != 0;
  std::vector<GLfloat> data; // normal x, y, z, position x, y, z
  for (const TSurface& surface : scene.Model.Surfaces) {
    for (const TMD3Triangle& triangle : surface.Triangles) {
      for (const int32_t v : triangle.Indexes) {
        const TMD3Vertex& vertex = surface.Vertices[static_cast<std::size_t>(v)];
        const TMD3Normal n = TMD3::DecodeNormal(vertex.Normal);
        data.insert(data.end(), {n.x, n.y, n.z, vertex.x * kMD3VertexScale, vertex.y * kMD3VertexScale, vertex.z * kMD3VertexScale});
      }
    }
  }
  const GLsizei vertices = static_cast<GLsizei>(data.size() / 6);

  scene.OGL.MakeCurrent();
  QOpenGLFunctions* gl = scene.OGL.Context()->functions();
  GLuint buffer = 0;
  gl->glGenBuffers(1, &buffer);
  gl->glBindBuffer(GL_ARRAY_BUFFER, buffer);
  gl->glBufferData(GL_ARRAY_BUFFER, static_cast<qopengl_GLsizeiptr>(data.size() * sizeof(GLfloat)), data.data(),
                   GL_STATIC_DRAW);
  const TCamera& camera = *scene.OGL.FCamera;
  const TViewState& view = scene.View;

  for (auto _ : state) {
    scene.OGL.MakeCurrent();
    glEnable(GL_DEPTH_TEST);
    glFrontFace(GL_CW);
    glEnable(GL_CULL_FACE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    gluLookAt(camera.Position.x, camera.Position.y, camera.Position.z, camera.Target.x, camera.Target.y,
              camera.Target.z, camera.Up.x, camera.Up.y, camera.Up.z);
    glPushMatrix();
    glTranslatef(view.ModelPan.x, view.ModelPan.y, view.ModelPan.z);
    glTranslatef(view.Pivot.x, view.Pivot.y, view.Pivot.z);
    glColor4f(1, 1, 1, 1);
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glNormalPointer(GL_FLOAT, 6 * sizeof(GLfloat), nullptr);
    glVertexPointer(3, GL_FLOAT, 6 * sizeof(GLfloat), reinterpret_cast<const void*>(3 * sizeof(GLfloat)));
    glDrawArrays(GL_TRIANGLES, 0, vertices);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    glPopMatrix();
    glFlush();
    glFinish();
  }
  gl->glDeleteBuffers(1, &buffer);
  state.SetItemsProcessed(state.iterations() * TriangleCount(scene.Model));
  state.SetLabel(lighting ? "lighting on" : "lighting off");
}

// A 64 x 64 image with a gradient and alpha, made in the current context.
GLuint GradientTexture() {
  std::vector<GLubyte> pixels;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      pixels.insert(pixels.end(), {static_cast<GLubyte>(x * 4), static_cast<GLubyte>(y * 4), 128, static_cast<GLubyte>(x * 2 + y * 2)});
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return name;
}

// Every surface with an opaque stage, an additive glow and a blended layer;
// moving: the glow scrolls, turns and pulses, the layer's alpha follows a
// wave and the vertices wave along their normals.
void AddMaterials(TScene& scene, TMaterialEffects& effects, bool moving) {
  scene.OGL.MakeCurrent();
  const GLuint texture = GradientTexture();
  const auto stage = [texture](GLenum source, GLenum destination) {
    TShaderTexture record;
    record.TextureId = texture;
    record.BlendSrc = static_cast<int32_t>(source);
    record.BlendDst = static_cast<int32_t>(destination);
    return record;
  };
  const TWave wave{EWaveFunc::Sin, 0.5f, 0.5f, 0, 0.5f};
  TShaderEffects shader;
  shader.Stages.resize(3);
  shader.Stages[1].BlendFunc = shader.Stages[2].BlendFunc = true;
  if (moving) {
    TTcMod scroll, rotate;
    scroll.Kind = ETcMod::Scroll;
    scroll.S = 0.1f;
    scroll.T = -0.6f;
    rotate.Kind = ETcMod::Rotate;
    rotate.Degrees = 12;
    shader.Stages[1].TcMods = {scroll, rotate};
    shader.Stages[1].RgbGen.Kind = ERgbGen::Wave;
    shader.Stages[1].RgbGen.Wave = wave;
    shader.Stages[2].AlphaGen.Kind = EAlphaGen::Wave;
    shader.Stages[2].AlphaGen.Wave = wave;
    TDeform deform;
    deform.Kind = EDeform::Wave;
    deform.Spread = 1.0f / 40;
    deform.Wave = {EWaveFunc::Sin, 0, 1.6f, 0, 0.7f};
    shader.Deforms = {deform};
  }
  for (std::size_t i = 0; i < scene.Model.Surfaces.size(); ++i) {
    scene.Materials.push_back(
        {sfShader, {stage(GL_DST_COLOR, GL_ZERO), stage(GL_ONE, GL_ONE), stage(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)}, {}, {}});
    effects.push_back(shader);
  }
}

void BM_DrawMaterials(benchmark::State& state) {
  TScene scene;
  TMaterialEffects effects;
  const bool moving = state.range(0) != 0;
  AddMaterials(scene, effects, moving);
  double time = 0;
  for (auto _ : state) {
    TDrawItem item;
    item.Model = &scene.Model;
    item.Materials = &scene.Materials;
    item.Effects = &effects;
    const TDrawItem items[] = {item};
    DrawFrame(scene.OGL, {.Items = items, .View = scene.View, .ShaderTime = time, .Light = TGameLight{}, .ShowTags = true,
                          .TextureUnitCount = scene.OGL.TextureUnits(), .ViewActive = true});
    glFinish();
    time += 1.0 / 60;
  }
  state.SetItemsProcessed(state.iterations() * TriangleCount(scene.Model));
  state.SetLabel(moving ? "moving stages" : "still stages");
}

BENCHMARK(BM_DrawFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawMaterials)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VertexBufferCeiling)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  // The context needs the display's OpenGL.
  QGuiApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
