#pragma once
// Shader effects: what a shader script says about how its stages move and
// change over time (texture-coordinate generation and modifiers, colour and
// alpha generators, animated maps, vertex deformation, depth and sort
// settings), read beside the stage records, and the game's formulas that turn
// them into texture coordinates, colours and positions at a given moment.
// Pure data and pure functions: no widgets, no OpenGL.

#include "model/uMD3.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using TFloat2 = std::array<float, 2>;
using TFloat3 = std::array<float, 3>;

// ---------------------------------------------------------------------------
// Records

enum class EWaveFunc : uint8_t { Sin, Square, Triangle, Sawtooth, InverseSawtooth, Noise };

// base + amplitude × f(phase + time × frequency).
struct TWave {
  EWaveFunc Func = EWaveFunc::Sin;
  float Base = 0, Amplitude = 0, Phase = 0, Frequency = 0;
  // The entries of the engine's table f is read from (FUNCTABLE_SIZE); 0:
  // f computed exactly.
  uint32_t TableSize = 0;
};

enum class EDeform : uint8_t { Wave, Normal, Bulge, Move, AutoSprite, AutoSprite2 };

struct TDeform {
  EDeform Kind = EDeform::Wave;
  float Spread = 0;      // wave: 1 / the script's divisor (100 when the divisor is 0)
  // wave: ET's rising flame, written with a negative frequency (see
  // ApplyFireRise); elsewhere a negative frequency is just that.
  bool FireRise = false;
  TWave Wave;            // wave, move; normal uses Amplitude and Frequency only
  float BulgeWidth = 0, BulgeHeight = 0, BulgeSpeed = 0; // bulge
  TFloat3 Move{};        // move: the direction vector
};

// FireRiseEnv: ET's environment map for fire (tcGen firerisenv).
enum class ETcGen : uint8_t { Base, Environment, Vector, FireRiseEnv };

struct TTcGen {
  ETcGen Kind = ETcGen::Base; // "lightmap" and "texture" read as Base: a model has no lightmap
  TFloat3 S{}, T{};           // vector: s = position·S, t = position·T
};

// Swap: ET's (s, t) → (t, 1 − s).
enum class ETcMod : uint8_t { Scroll, Scale, Rotate, Stretch, Turb, Transform, Swap };

struct TTcMod {
  ETcMod Kind = ETcMod::Scroll;
  float S = 0, T = 0;   // scroll: speeds per second; scale: factors
  float Degrees = 0;    // rotate: degrees per second
  TWave Wave;           // stretch; turb (its base is read and not used)
  float M00 = 1, M01 = 0, M10 = 0, M11 = 1, T0 = 0, T1 = 0; // transform, in script order
};

// Default: no rgbGen line (drawn as identity; the renderer decides how
// lighting applies). Entity reads as Identity: a viewer's model has the
// white entity colour; OneMinusEntity is kept to be shown, and drawn as the
// black that one minus white gives.
enum class ERgbGen : uint8_t {
  Default, Identity, IdentityLighting, Const, Wave, Vertex, ExactVertex, OneMinusVertex, LightingDiffuse,
  OneMinusEntity
};

struct TRgbGen {
  ERgbGen Kind = ERgbGen::Default;
  TFloat3 Const{1, 1, 1}; // const ( r g b )
  TWave Wave;
};

// Default: no alphaGen line (alpha 1). Portal, entity and oneMinusEntity
// read as Default.
// NormalZFade: ET's fade by the height of the normal (Const: the alpha;
// ZFadeBounds: the normal's lower and upper z).
enum class EAlphaGen : uint8_t { Default, Const, Wave, Vertex, OneMinusVertex, LightingSpecular, NormalZFade };

struct TAlphaGen {
  EAlphaGen Kind = EAlphaGen::Default;
  float Const = 1;
  TWave Wave;
  TFloat2 ZFadeBounds{-1, 1};
};

struct TAnimMap {
  float Frequency = 0;             // frames per second
  std::vector<std::string> Frames; // the engine's count of image names at most, lower case, as written
  // Filled by material resolution, one per frame: [0] is the stage's own
  // TextureId (owned by the stage), the others are loaded for this record
  // through the same texture store and freed with the stage textures; 0
  // where an image was not found.
  std::vector<uint32_t> TextureIds;
};

struct TStageEffects {
  TTcGen TcGen;
  std::vector<TTcMod> TcMods; // applied in this order
  TRgbGen RgbGen;
  TAlphaGen AlphaGen;
  TAnimMap AnimMap;           // Frames empty: not an animMap stage
  bool BlendFunc = false;     // the stage has a blendfunc line other than "gl_one gl_zero"
  bool DepthWrite = false;    // "depthWrite"
  bool DepthFuncEqual = false; // "depthFunc equal"
  // The alpha test the stage is drawn with: its own "alphaFunc" line only
  // (an implicitMask first stage: GT0). The stage record's AlphaFunc, which
  // carries on into later stages and takes "qer_alphaFunc", is what the
  // pages show; the game draws this one.
  uint8_t AlphaFunc = kAlphaFuncNone;
};

struct TShaderEffects {
  std::vector<TDeform> Deforms; // in script order
  std::optional<float> Sort;    // an explicit "sort"; nullopt when not given
  bool PolygonOffset = false;
  bool NoMipMaps = false; // "nomipmaps": the shader's images get no mipmaps (and no picmip)
  bool NoPicMip = false;  // "nopicmip", or "nomipmaps"
  // Material resolution looked the surface's shader up in a game. Without a
  // game nothing is looked up, and a surface keeps its plain white.
  bool LookedUp = false;
  // One per stage the stage parser appends, in the same order.
  std::vector<TStageEffects> Stages;
};

// One entry per surface, at the surface's index, filled by
// TMaterialResolver::UpdateMaterials together with Materials; an entry with
// no stages where no shader script was found. Program-wide; code below app/
// takes it by reference.
using TMaterialEffects = std::vector<TShaderEffects>;
extern TMaterialEffects MaterialEffects;

// The script's names of the kinds, as reports show them ("sin",
// "inversesawtooth", "identityLighting", "oneMinusVertex", "autosprite2", …);
// "" for the Default kinds.
const char* NameOf(EWaveFunc func);
const char* NameOf(EDeform kind);
const char* NameOf(ETcGen kind);
const char* NameOf(ETcMod kind);
const char* NameOf(ERgbGen kind);
const char* NameOf(EAlphaGen kind);

// ---------------------------------------------------------------------------
// Looking up

// The stage's effects when the table entry is aligned with the material's
// stages; nullptr otherwise (no script, or a table left from another model).
const TStageEffects* StageEffectsOf(const TMaterialEffects& effects, const TShaderFileObj& materials,
                                    std::size_t surface, std::size_t stage);
// The surface's effects when aligned as above; nullptr otherwise.
const TShaderEffects* ShaderEffectsOf(const TMaterialEffects& effects, const TShaderFileObj& materials,
                                      std::size_t surface);

// ---------------------------------------------------------------------------
// Formulas. time is the shader clock in seconds.

// The game's sort values.
inline constexpr float kSortOpaque = 3, kSortDecal = 4, kSortSeeThrough = 5, kSortBlend0 = 9, kSortAdditive = 10;

// The sort the game gives the shader: the explicit one; else, when the first
// stage blends (BlendFunc), SeeThrough if that stage writes depth, else
// Blend0; else Decal with polygonOffset; else Opaque.
float ShaderSort(const TShaderEffects& effects);

// True when anything of the shader changes with time (the view must keep
// redrawing while it is shown).
bool ShaderAnimates(const TShaderEffects& effects);

// f(x) on the fractional part of x: sin(2πx); square +1 then −1; triangle
// 0 → 1 → 0 → −1 → 0; sawtooth x; inverse sawtooth 1 − x. Noise: Noise4(0, 0, 0, x).
float WaveFunc(EWaveFunc func, double x);
// base + amplitude × f(phase + time × frequency); for noise,
// base + amplitude × Noise4(0, 0, 0, (time + phase) × frequency).
float WaveValue(const TWave& wave, double time);
// The game's smooth value noise in −1…1 (a seeded 256-entry lattice).
float Noise4(float x, float y, float z, float t);

// Colour of an rgbGen that is the same for every vertex, each channel 0…1:
// identity, identityLighting, vertex, exactVertex and Default white (a model
// has no vertex colours, so oneMinusVertex is black); const; wave clamped to
// 0…1 on all three channels. LightingDiffuse: white (the renderer lights it).
TFloat3 RgbGenColour(const TRgbGen& gen, double time);
// Alpha of an alphaGen, 0…1: Default, vertex 1; oneMinusVertex 0; const;
// wave clamped. LightingSpecular: 1 (per vertex: SpecularAlpha).
float AlphaGenValue(const TAlphaGen& gen, double time);
// The game's specular alpha at one vertex: light at (−960, 1980, 96), eye in
// model space; (reflected light · view direction)^4 clamped to 0…1.
float SpecularAlpha(const TFloat3& position, const TFloat3& normal, const TFloat3& eye);

// The animMap frame shown at time: floor(time × frequency) mod frame count
// (0 for a negative time or no frames).
std::size_t AnimMapFrame(const TAnimMap& anim, double time);
// The texture to bind for the stage at time: the animMap frame's texture
// when the stage animates and that frame was loaded, else stageTextureId.
uint32_t AnimMapTexture(const TStageEffects& stage, uint32_t stageTextureId, double time);

// Texture coordinates of count vertices (xyz and normal: 3 floats each, st:
// 2 floats each, packed) as the game has them, t running down from the
// image's top row, so that the modifiers apply as the game applies them.
// baseSt holds the model's own, t flipped (1 − the game's t).
// Base: (s, 1 − t) of baseSt. Vector: s = xyz·S, t = xyz·T.
// Environment (eye = the viewer's position in model space):
//   v = normalize(eye − xyz); r = 2 (normal·v) normal − v;
//   s = 0.5 + 0.5 r.y; t = 0.5 − 0.5 r.z.
void GenerateTexCoords(const TTcGen& gen, const TFloat3& eye, const float* xyz, const float* normal,
                       const float* baseSt, float* st, std::size_t count);
// Applies the modifiers in order to count (s, t) pairs in place:
//   scroll: += speed × time, each offset kept to its fractional part;
//   scale: ×= factor;  rotate: by −degrees × time about (0.5, 0.5);
//   stretch: scaled by 1 / WaveValue about (0.5, 0.5) (unchanged at 0);
//   turb: s += amp × sin(2π((x + z)/1024 + phase + time × freq)),
//         t += amp × sin(2π(y/1024 + phase + time × freq));
//   transform: s' = s m00 + t m10 + t0, t' = s m01 + t m11 + t1.
// xyz (3 floats per vertex) is read by turb only.
void ApplyTcMods(const std::vector<TTcMod>& mods, double time, const float* xyz, float* st, std::size_t count);

// Applies one deformation to count vertices in place (xyz and normal: 3
// floats each, st: 2 floats each):
//   wave:   xyz += normal × WaveValue with phase + (x + y + z) × Spread;
//   normal: normal += Amplitude × Noise4(...) per axis, renormalised;
//   bulge:  xyz += normal × sin(s × BulgeWidth + time × BulgeSpeed) × BulgeHeight;
//   move:   xyz += Move × WaveValue.
//   wave with FireRise: ApplyFireRise.
// AutoSprite and AutoSprite2 need the view: see below; here they do nothing.
void ApplyDeform(const TDeform& deform, double time, float* xyz, float* normal, const float* st, std::size_t count);

// ET's rising flame (RB_CalcDeformVertexes, negative frequency f): the wave
// at −f (less 999 when −f > 999, and then its sign turned) with phase +
// (x + y + z) × Spread, times the normal's z, added to z where the normal's
// z and the wave have the same sign.
void ApplyFireRise(const TDeform& deform, double time, float* xyz, const float* normal, std::size_t count);

// autosprite: every 4 consecutive vertices are one quad; each is replaced by
// a square facing the viewer at the quad's midpoint m with radius
// |v0 − m| × 0.707: corners m + left + up, m − left + up, m − left − up,
// m + left − up with st (0,0), (1,0), (1,1), (0,1), to be drawn as triangles
// (0, 1, 3), (3, 1, 2) of each quad. left and up: the view's left and up
// directions in model space, unit length.
void AutoSprite(const TFloat3& left, const TFloat3& up, float* xyz, float* st, std::size_t count);
// autosprite2: every 4 consecutive vertices are one quad, its long axis
// kept and its width turned to face the viewer (forward: the view direction
// in model space). indices: the surface's triangle list (3 per triangle,
// triangleCount of them) to tell which way each edge is drawn.
void AutoSprite2(const TFloat3& forward, const uint32_t* indices, std::size_t triangleCount, float* xyz,
                 std::size_t count);
