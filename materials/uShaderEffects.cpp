/*
 * Works out what a shader's stages and deforms look like at a given time and from a given eye
 * point: colours, alpha, texture coordinates and moved vertices. Timed settings go through
 * WaveValueAt, which picks noise, a lookup table or the exact formula. Texture coordinates are
 * first written by GenerateTexCoords and then changed in place by ApplyTcMods, while ApplyDeform
 * changes positions or normals in place, so the order of a shader's list shapes the result.
 * Sprites need view axes and have their own functions, which ApplyDeform does not call. The only
 * shared working state is the noise and wave tables, built at first use and constant afterwards.
 */
#include "materials/uShaderEffects.h"

#include "materials/uStageCodes.h"
#include "materials/uTextRules.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <string_view>

// The functions below take the effects as a parameter and do not read this global themselves.
TMaterialEffects MaterialEffects;

namespace {

// ---------------------------------------------------------------------------
// Formulas

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Rounds down rather than towards zero, so negative input also lands in 0…1: -0.25 gives 0.75.
double Fraction(double x) { return x - std::floor(x); }

float Dot(const float* a, const TFloat3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The game's noise lattice: 256 values in −1…1 and a permutation, drawn from
// its C library's generator seeded with 1001.
struct TNoiseTables {
  float Values[256];
  int Permutation[256];

  TNoiseTables() {
    uint32_t state = 1001;
    const auto next = [&state] {
      // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The first draw from
      // 1001 has state 216758024, whose upper bits give 3307, so Values[0] is about -0.798.
      state = state * 214013u + 2531011u;
      return static_cast<int>((state >> 16) & 0x7fff);
    };
    constexpr float kRandMax = 0x7fff;
    for (int i = 0; i < 256; ++i) {
      Values[i] = static_cast<float>(next() / kRandMax * 2.0 - 1.0);
      // Value and permutation entry are drawn in turn from one sequence, so splitting this into
      // two loops would change both tables. Entries lie in 0…255 and may repeat, as each is drawn
      // independently.
      Permutation[i] = static_cast<unsigned char>(next() / kRandMax * 255);
    }
  }

  // The mask wraps sums past 255 and makes cell 255 the neighbour of cell 0, so callers can add 1
  // to a cell without a check.
  int At(int a) const { return Permutation[a & 255]; }
  // Hashes the four coordinates from t inwards to x; another nesting order would give a different
  // noise field.
  float Value(int x, int y, int z, int t) const { return Values[At(x + At(y + At(z + At(t))))]; }
};

// A function-local static, so the tables are built once, on the first call, even when several
// threads arrive together.
const TNoiseTables& NoiseTables() {
  static const TNoiseTables tables;
  return tables;
}

// The lattice cell of a coordinate (only its last 8 bits matter) and the
// fraction inside it; a coordinate that is not finite reads as 0.
void LatticeOf(float x, int& cell, float& fraction) {
  const double v = std::isfinite(x) ? x : 0.0;
  const double floor = std::floor(v);
  fraction = static_cast<float>(v - floor);
  // Reduced modulo 256 while still a double, so a huge coordinate cannot overflow the int. For
  // -1.25 the floor is -2, the fraction 0.75 and the cell 254.
  cell = static_cast<int>(floor - 256.0 * std::floor(floor / 256.0));
}

float Lerp(float a, float b, float w) { return a * (1.0f - w) + b * w; }

// NaN fails both comparisons and comes out as 0.
float Clamp01(float v) { return v > 1.0f ? 1.0f : v > 0.0f ? v : 0.0f; }

// The renderer's tables of the periodic functions over one period, of size
// entries each (tr_init.c R_InitFunctionTables).
struct TWaveTables {
  std::vector<float> Sin, Square, Triangle, Sawtooth, InverseSawtooth;

  explicit TWaveTables(uint32_t size)
      : Sin(size), Square(size), Triangle(size), Sawtooth(size), InverseSawtooth(size) {
    // Callers ask UsesTable before making tables, so size is a power of two of at least 4 and both
    // divisions are exact.
    const uint32_t half = size / 2, quarter = size / 4;
    for (uint32_t i = 0; i < size; ++i) {
      // DEG2RAD(i * 360.0f / (float)(FUNCTABLE_SIZE - 1)): the last entry
      // closes the period, so the table's step is a little over 1/size.
      const float degrees = static_cast<float>(i) * 360.0f / static_cast<float>(size - 1);
      // At size 1024, entry 256 stands at about 90.09 degrees, so its sine is just under 1.
      Sin[i] = static_cast<float>(std::sin(degrees * std::numbers::pi / 180.0f));
      Square[i] = i < half ? 1.0f : -1.0f;
      // Divided by size, not size - 1, so the ramp stops one step short of 1: the last entry at
      // size 1024 is 1023/1024.
      Sawtooth[i] = static_cast<float>(i) / static_cast<float>(size);
      InverseSawtooth[i] = 1.0f - Sawtooth[i];
      // The later quarters are derived from entries already filled, so the loop must run upwards.
      // Size 8 gives 0, 0.5, 1, 0.5, 0, -0.5, -1, -0.5.
      if (i < half)
        Triangle[i] = i < quarter ? static_cast<float>(i) / static_cast<float>(quarter) : 1.0f - Triangle[i - quarter];
      else
        Triangle[i] = -Triangle[i - half];
    }
  }

  // Noise has no table and would get the sine here; WaveValueAt deals with it before asking.
  const std::vector<float>& Of(EWaveFunc func) const {
    switch (func) {
    case EWaveFunc::Square: return Square;
    case EWaveFunc::Triangle: return Triangle;
    case EWaveFunc::Sawtooth: return Sawtooth;
    case EWaveFunc::InverseSawtooth: return InverseSawtooth;
    default: return Sin;
    }
  }
};

// The tables of one size, made once (the sizes are the rule books').
const TWaveTables& WaveTablesOf(uint32_t size) {
  static std::mutex guard;
  static std::map<uint32_t, std::unique_ptr<TWaveTables>> tables;
  // The lock covers lookup and creation only. The returned reference stays good after it is
  // released, because each table has its own allocation and is neither removed nor altered later.
  const std::lock_guard lock(guard);
  std::unique_ptr<TWaveTables>& entry = tables[size];
  if (!entry) entry = std::make_unique<TWaveTables>(size);
  return *entry;
}

// The entry of a table of size entries (a power of two) at x periods:
// table[(int)(x * size) & (size - 1)], the conversion truncating as the
// engine's does. A position too far out for an integer reads entry 0.
float TableAt(const std::vector<float>& table, double x) {
  // With 1024 entries, x = 1.25 gives 1280, masked to entry 256. The mask also wraps negatives: x
  // = -0.25 gives -256, which reads entry 768.
  const double at = x * static_cast<double>(table.size());
  // Converting a double outside the int64 range is undefined, so such positions are caught before
  // the cast.
  if (!std::isfinite(at) || std::fabs(at) > 9.0e18) return table[0];
  return table[static_cast<std::size_t>(static_cast<int64_t>(at) & static_cast<int64_t>(table.size() - 1))];
}

// The engines' tables must be of a power-of-two size at least 4.
bool UsesTable(uint32_t size) { return size >= 4 && (size & (size - 1)) == 0; }

// The wave with a phase shifted by extra (tr_shade_calc.c WAVEVALUE with the
// table of tableSize entries; exactly without one).
float WaveValueAt(const TWave& wave, double time, double extraPhase) {
  // For noise the phase shifts the time and is scaled by the frequency too; for the other waves it
  // is a plain offset in periods. Phase 0.25, frequency 2 and time 1 read noise at 2.5 but a sine
  // at 2.25.
  if (wave.Func == EWaveFunc::Noise)
    return wave.Base +
           wave.Amplitude * Noise4(0, 0, 0, static_cast<float>((time + wave.Phase + extraPhase) * wave.Frequency));
  const double x = wave.Phase + extraPhase + time * wave.Frequency;
  if (UsesTable(wave.TableSize)) return wave.Base + wave.Amplitude * TableAt(WaveTablesOf(wave.TableSize).Of(wave.Func), x);
  return wave.Base + wave.Amplitude * WaveFunc(wave.Func, x);
}

// The sine of a turn fraction, from the sine table when there is one.
float SineOf(double turns, uint32_t tableSize) {
  if (UsesTable(tableSize)) return TableAt(WaveTablesOf(tableSize).Sin, turns);
  // Whole turns are dropped first, so the sine keeps its precision when the time has grown large.
  return static_cast<float>(std::sin(kTwoPi * Fraction(turns)));
}

// With either factor zero the value stays constant over time, whatever the base and phase are.
bool WaveMoves(const TWave& wave) { return wave.Frequency != 0 && wave.Amplitude != 0; }

void Normalise(float* v) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero vector is left as it is instead of being divided by zero; callers then work with zeros.
  if (length > 0) {
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
  }
}

// s' = s m00 + t m10 + t0, t' = s m01 + t m11 + t1 over count pairs.
void Transform(float m00, float m01, float m10, float m11, float t0, float t1, float* st, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, st += 2) {
    // Both inputs are copied first, since the new t still needs the old s.
    const float s = st[0], t = st[1];
    st[0] = s * m00 + t * m10 + t0;
    st[1] = s * m01 + t * m11 + t1;
  }
}

} // namespace

// The names stand in the order of the enum's values, which index the array directly. A value added
// or moved in the enum needs the same change here; this holds for the other NameOf functions as
// well.
const char* NameOf(EWaveFunc func) {
  static const char* const names[] = {"sin", "square", "triangle", "sawtooth", "inversesawtooth", "noise"};
  return names[static_cast<int>(func)];
}

const char* NameOf(EDeform kind) {
  static const char* const names[] = {"wave", "normal", "bulge", "move", "autosprite", "autosprite2"};
  return names[static_cast<int>(kind)];
}

const char* NameOf(ETcGen kind) {
  static const char* const names[] = {"base", "environment", "vector", "firerisenv"};
  return names[static_cast<int>(kind)];
}

const char* NameOf(ETcMod kind) {
  static const char* const names[] = {"scroll", "scale", "rotate", "stretch", "turb", "transform", "swap"};
  return names[static_cast<int>(kind)];
}

// The kind with value 0 has an empty name, so the result can be an empty string but is not null.
const char* NameOf(ERgbGen kind) {
  static const char* const names[] = {"",       "identity",    "identityLighting", "const",          "wave",
                                      "vertex", "exactVertex", "oneMinusVertex",   "lightingDiffuse", "oneMinusEntity"};
  return names[static_cast<int>(kind)];
}

const char* NameOf(EAlphaGen kind) {
  static const char* const names[] = {"",       "const", "wave", "vertex", "oneMinusVertex", "lightingSpecular",
                                      "normalzfade"};
  return names[static_cast<int>(kind)];
}

const TShaderEffects* ShaderEffectsOf(const TMaterialEffects& effects, const TShaderFileObj& materials,
                                      std::size_t surface) {
  if (surface >= effects.size() || surface >= materials.size()) return nullptr;
  const TShaderEffects& shader = effects[surface];
  // Effects and textures are paired by stage index, so a differing count means the two lists do
  // not belong together and the surface is treated as having no effects.
  if (shader.Stages.empty() || shader.Stages.size() != materials[surface].Textures.size()) return nullptr;
  return &shader;
}

// Goes through ShaderEffectsOf, so a stage is handed out only when the whole surface's effects
// match its textures.
const TStageEffects* StageEffectsOf(const TMaterialEffects& effects, const TShaderFileObj& materials,
                                    std::size_t surface, std::size_t stage) {
  const TShaderEffects* shader = ShaderEffectsOf(effects, materials, surface);
  return shader && stage < shader->Stages.size() ? &shader->Stages[stage] : nullptr;
}

// The first rule that applies wins: an explicit sort, then polygon offset, then the blending of
// the first stage. Later stages have no say, so a shader with an opaque first stage and blended
// ones above it still sorts as opaque.
float ShaderSort(const TShaderEffects& effects) {
  if (effects.Sort) return *effects.Sort;
  if (effects.PolygonOffset) return kSortDecal;
  if (!effects.Stages.empty() && effects.Stages.front().BlendFunc)
    return effects.Stages.front().DepthWrite ? kSortSeeThrough : kSortBlend0;
  return kSortOpaque;
}

// Tells whether the picture changes with time alone. Effects that follow the eye, such as sprites
// and environment mapping, do not count, nor do settings whose speed or strength is zero.
bool ShaderAnimates(const TShaderEffects& effects) {
  for (const TDeform& deform : effects.Deforms) {
    switch (deform.Kind) {
    case EDeform::Wave:
    case EDeform::Move:
      if (WaveMoves(deform.Wave)) return true;
      break;
    case EDeform::Normal:
      if (deform.Wave.Amplitude != 0 && deform.Wave.Frequency != 0) return true;
      break;
    case EDeform::Bulge:
      // Without speed the bulge is still there but stands still.
      if (deform.BulgeSpeed != 0 && deform.BulgeHeight != 0) return true;
      break;
    case EDeform::AutoSprite:
    case EDeform::AutoSprite2:
      break;
    }
  }
  for (const TStageEffects& stage : effects.Stages) {
    // Scale, Transform and Swap have no time in them and so do not appear in the test. A Turb of
    // zero frequency distorts, but always in the same way.
    for (const TTcMod& mod : stage.TcMods) {
      if ((mod.Kind == ETcMod::Scroll && (mod.S != 0 || mod.T != 0)) || (mod.Kind == ETcMod::Rotate && mod.Degrees != 0) ||
          ((mod.Kind == ETcMod::Stretch || mod.Kind == ETcMod::Turb) && WaveMoves(mod.Wave)))
        return true;
    }
    if (stage.RgbGen.Kind == ERgbGen::Wave && WaveMoves(stage.RgbGen.Wave)) return true;
    if (stage.AlphaGen.Kind == EAlphaGen::Wave && WaveMoves(stage.AlphaGen.Wave)) return true;
    // A single frame has nothing to change to, whatever its frequency.
    if (stage.AnimMap.Frames.size() > 1 && stage.AnimMap.Frequency != 0) return true;
  }
  return false;
}

float WaveFunc(EWaveFunc func, double x) {
  if (!std::isfinite(x)) return 0;
  // Noise must be taken before the reduction to one period: it does not repeat every 1, so the
  // whole position matters.
  if (func == EWaveFunc::Noise) return Noise4(0, 0, 0, static_cast<float>(x));
  const double f = Fraction(x);
  switch (func) {
  case EWaveFunc::Sin:
    return static_cast<float>(std::sin(kTwoPi * f));
  case EWaveFunc::Square:
    return f < 0.5 ? 1.0f : -1.0f;
  case EWaveFunc::Triangle:
    // Rises to 1 at a quarter, falls through 0 at a half to -1 at three quarters, then climbs
    // back: f = 0.625 gives 2 - 2.5 = -0.5.
    return static_cast<float>(f < 0.25 ? 4 * f : f < 0.75 ? 2 - 4 * f : 4 * f - 4);
  case EWaveFunc::Sawtooth:
    return static_cast<float>(f);
  case EWaveFunc::InverseSawtooth:
    return static_cast<float>(1 - f);
  case EWaveFunc::Noise:
    break;
  }
  return 0;
}

float WaveValue(const TWave& wave, double time) { return WaveValueAt(wave, time, 0); }

// Blends the 16 lattice values around the point, along x, then y, then z, for each of two
// neighbouring t cells, and last between those along t. At whole coordinates the fractions are 0
// and the result is the lattice value itself.
float Noise4(float x, float y, float z, float t) {
  const TNoiseTables& tables = NoiseTables();
  int ix, iy, iz, it;
  float fx, fy, fz, ft;
  LatticeOf(x, ix, fx);
  LatticeOf(y, iy, fy);
  LatticeOf(z, iz, fz);
  LatticeOf(t, it, ft);
  float value[2];
  for (int i = 0; i < 2; ++i) {
    const float front = Lerp(Lerp(tables.Value(ix, iy, iz, it + i), tables.Value(ix + 1, iy, iz, it + i), fx),
                             Lerp(tables.Value(ix, iy + 1, iz, it + i), tables.Value(ix + 1, iy + 1, iz, it + i), fx), fy);
    const float back =
        Lerp(Lerp(tables.Value(ix, iy, iz + 1, it + i), tables.Value(ix + 1, iy, iz + 1, it + i), fx),
             Lerp(tables.Value(ix, iy + 1, iz + 1, it + i), tables.Value(ix + 1, iy + 1, iz + 1, it + i), fx), fy);
    value[i] = Lerp(front, back, fz);
  }
  return Lerp(value[0], value[1], ft);
}

// One colour for the whole stage. Kinds that depend on vertex or entity colours come out as if
// these were white: Vertex falls to the default of 1, and the one-minus kinds give 0.
TFloat3 RgbGenColour(const TRgbGen& gen, double time) {
  switch (gen.Kind) {
  case ERgbGen::Const:
    return {Clamp01(gen.Const[0]), Clamp01(gen.Const[1]), Clamp01(gen.Const[2])};
  case ERgbGen::Wave: {
    // The wave may leave 0…1 and is cut off there: base 0.5 with amplitude 1 would swing from -0.5
    // to 1.5.
    const float glow = Clamp01(WaveValue(gen.Wave, time));
    return {glow, glow, glow};
  }
  case ERgbGen::OneMinusVertex:
  case ERgbGen::OneMinusEntity:
    return {0, 0, 0};
  default:
    return {1, 1, 1};
  }
}

// Follows the same white-vertex rule as RgbGenColour. LightingSpecular also yields 1 here;
// SpecularAlpha works out a value for a single position.
float AlphaGenValue(const TAlphaGen& gen, double time) {
  switch (gen.Kind) {
  case EAlphaGen::Const:
    return Clamp01(gen.Const);
  case EAlphaGen::Wave:
    return Clamp01(WaveValue(gen.Wave, time));
  case EAlphaGen::OneMinusVertex:
    return 0;
  default:
    return 1;
  }
}

// Mirrors the direction to a fixed light position about the normal and compares it with the
// direction to the eye. Position and eye must be in the same space, and the normal of unit length
// for the mirroring to hold.
float SpecularAlpha(const TFloat3& position, const TFloat3& normal, const TFloat3& eye) {
  float light[3] = {-960.0f - position[0], 1980.0f - position[1], 96.0f - position[2]};
  Normalise(light);
  const float d = Dot(light, normal);
  const float reflected[3] = {normal[0] * 2 * d - light[0], normal[1] * 2 * d - light[1], normal[2] * 2 * d - light[2]};
  float viewer[3] = {eye[0] - position[0], eye[1] - position[1], eye[2] - position[2]};
  Normalise(viewer);
  float l = reflected[0] * viewer[0] + reflected[1] * viewer[1] + reflected[2] * viewer[2];
  // Written as a negated test so that NaN also ends as 0, along with highlights facing away from
  // the eye.
  if (!(l > 0)) return 0;
  // Squared here and again below, for the fourth power: 0.9 becomes 0.81 and then about 0.656,
  // which narrows the highlight.
  l *= l;
  return Clamp01(l * l);
}

// The frames repeat in a cycle: at frequency 8 with 3 frames, time 0.5 gives step 4 and so frame
// 1. No frames, a negative step or one that is not finite gives frame 0.
std::size_t AnimMapFrame(const TAnimMap& anim, double time) {
  const double at = std::floor(time * anim.Frequency);
  if (anim.Frames.empty() || !std::isfinite(at) || at < 0) return 0;
  // The remainder is taken as a double, so a very large step is brought into range before the
  // integer cast.
  return static_cast<std::size_t>(std::fmod(at, static_cast<double>(anim.Frames.size())));
}

uint32_t AnimMapTexture(const TStageEffects& stage, uint32_t stageTextureId, double time) {
  const std::size_t frame = AnimMapFrame(stage.AnimMap, time);
  // Frame 0 is the stage's own texture. A frame beyond the id list, or one whose id is 0, falls
  // back to it too, so the stage keeps a texture to show.
  if (frame == 0 || frame >= stage.AnimMap.TextureIds.size()) return stageTextureId;
  const uint32_t id = stage.AnimMap.TextureIds[frame];
  return id != 0 ? id : stageTextureId;
}

void GenerateTexCoords(const TTcGen& gen, const TFloat3& eye, const float* xyz, const float* normal,
                       const float* baseSt, float* st, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, xyz += 3, normal += 3, baseSt += 2, st += 2) {
    switch (gen.Kind) {
    // The model's own coordinates are held with t flipped (1 - t, images
    // are stored bottom row first); the game's t runs down from the top row.
    case ETcGen::Base:
      st[0] = baseSt[0];
      st[1] = 1.0f - baseSt[1];
      break;
    case ETcGen::Vector:
      st[0] = Dot(xyz, gen.S);
      st[1] = Dot(xyz, gen.T);
      break;
    case ETcGen::FireRiseEnv:
      // RB_CalcFireRiseEnvTexCoords reflects the entity's fire-rise
      // direction, which a model shown on its own has zero: the middle.
      st[0] = 0.5f;
      st[1] = 0.5f;
      break;
    case ETcGen::Environment: {
      // Mirrors the view direction about the normal and maps its y and z from -1…1 to 0…1, with t
      // running downwards. Looking straight along a +x normal gives 0.5, 0.5. An eye exactly on
      // the vertex leaves a zero vector, which gives the same middle.
      float viewer[3] = {eye[0] - xyz[0], eye[1] - xyz[1], eye[2] - xyz[2]};
      Normalise(viewer);
      const float d = normal[0] * viewer[0] + normal[1] * viewer[1] + normal[2] * viewer[2];
      st[0] = 0.5f + (normal[1] * 2 * d - viewer[1]) * 0.5f;
      st[1] = 0.5f - (normal[2] * 2 * d - viewer[2]) * 0.5f;
      break;
    }
    }
  }
}

// Each mod works on the result of the one before, so the order counts: s = 0.25 scaled by 2 and
// then scrolled by 0.5 gives 1, the other way round 1.5. Positions are read only by Turb.
void ApplyTcMods(const std::vector<TTcMod>& mods, double time, const float* xyz, float* st, std::size_t count) {
  for (const TTcMod& mod : mods) {
    switch (mod.Kind) {
    case ETcMod::Scroll: {
      // Kept to the fractional part so that coordinates do not grow with time.
      const float s = static_cast<float>(Fraction(mod.S * time)), t = static_cast<float>(Fraction(mod.T * time));
      // The break leaves the switch, not the loop: this mod is skipped and the following ones
      // still run.
      if (!std::isfinite(s) || !std::isfinite(t)) break;
      Transform(1, 0, 0, 1, s, t, st, count);
      break;
    }
    case ETcMod::Scale:
      Transform(mod.S, 0, 0, mod.T, 0, 0, st, count);
      break;
    case ETcMod::Rotate: {
      if (UsesTable(mod.Wave.TableSize)) {
        // RB_CalcRotateTexCoords: the sine and, a quarter of the table
        // further, the cosine at the whole index of the angle.
        const std::vector<float>& table = WaveTablesOf(mod.Wave.TableSize).Sin;
        // The angle is negated and turned into table steps: 90 degrees per second at time 1 with
        // 1024 entries gives -256, so the sine comes from entry 768 and the cosine from entry 0.
        const double at = -static_cast<double>(mod.Degrees) * time * (static_cast<double>(table.size()) / 360.0);
        const int64_t index = std::isfinite(at) && std::fabs(at) < 9.0e18 ? static_cast<int64_t>(at) : 0;
        const int64_t mask = static_cast<int64_t>(table.size() - 1);
        const float sine = table[static_cast<std::size_t>(index & mask)];
        const float cosine = table[static_cast<std::size_t>((index + static_cast<int64_t>(table.size() / 4)) & mask)];
        Transform(cosine, sine, -sine, cosine, 0.5f - 0.5f * cosine + 0.5f * sine, 0.5f - 0.5f * sine - 0.5f * cosine,
                  st, count);
        break;
      }
      // Reduced to less than a full turn before the sine and cosine, which keeps them precise at
      // large times.
      const double degrees = std::fmod(-static_cast<double>(mod.Degrees) * time, 360.0);
      if (!std::isfinite(degrees)) break;
      const float sine = static_cast<float>(std::sin(degrees * std::numbers::pi / 180));
      const float cosine = static_cast<float>(std::cos(degrees * std::numbers::pi / 180));
      // The two offsets keep the middle of the texture, 0.5, 0.5, in place while everything turns
      // around it.
      Transform(cosine, sine, -sine, cosine, 0.5f - 0.5f * cosine + 0.5f * sine, 0.5f - 0.5f * sine - 0.5f * cosine, st,
                count);
      break;
    }
    case ETcMod::Stretch: {
      const float wave = WaveValue(mod.Wave, time);
      if (wave == 0 || !std::isfinite(wave)) break; // the game divides by it
      const float p = 1.0f / wave;
      // Scales about the middle of the texture: a wave of 2 gives p = 0.5, so 0…1 becomes
      // 0.25…0.75 and the image looks twice as large.
      Transform(p, 0, 0, p, 0.5f - 0.5f * p, 0.5f - 0.5f * p, st, count);
      break;
    }
    case ETcMod::Turb: {
      // A sine is used whatever the wave's function, and its base is ignored. Position adds one
      // full turn per 1024 units, so at now = 0 a vertex with x + z = 256 has s shifted by about
      // the whole amplitude.
      const double now = mod.Wave.Phase + time * mod.Wave.Frequency;
      const float* v = xyz;
      for (std::size_t i = 0; i < count; ++i, v += 3) {
        st[2 * i] += SineOf((v[0] + v[2]) / 1024.0 + now, mod.Wave.TableSize) * mod.Wave.Amplitude;
        st[2 * i + 1] += SineOf(v[1] / 1024.0 + now, mod.Wave.TableSize) * mod.Wave.Amplitude;
      }
      break;
    }
    case ETcMod::Transform:
      Transform(mod.M00, mod.M01, mod.M10, mod.M11, mod.T0, mod.T1, st, count);
      break;
    // The new s is t and the new t is 1 - s, so 0.2, 0.7 becomes 0.7, 0.8.
    case ETcMod::Swap:
      // RB_CalcSwapTexCoords.
      Transform(0, -1, 1, 0, 0, 1, st, count);
      break;
    }
  }
}

// Applies one deform in place, so a shader's deforms must be run in their order, each on the last
// one's output. Normal changes only normals; the others change only positions and leave the
// normals as they were. Only Bulge reads st.
void ApplyDeform(const TDeform& deform, double time, float* xyz, float* normal, const float* st, std::size_t count) {
  switch (deform.Kind) {
  case EDeform::Wave: {
    if (deform.FireRise) {
      ApplyFireRise(deform, time, xyz, normal, count);
      break;
    }
    // Without a frequency the game takes one value for every vertex.
    const float same = WaveValue(deform.Wave, time);
    for (std::size_t i = 0; i < count; ++i, xyz += 3, normal += 3) {
      // The extra phase comes from the vertex's position before it moves, so the wave travels
      // across the surface: with a spread of 0.01, a coordinate sum of 25 runs a quarter period
      // ahead.
      const float scale = deform.Wave.Frequency == 0
                              ? same
                              : WaveValueAt(deform.Wave, time, (xyz[0] + xyz[1] + xyz[2]) * deform.Spread);
      for (int k = 0; k < 3; ++k) xyz[k] += normal[k] * scale;
    }
    break;
  }
  case EDeform::Normal: {
    const float t = static_cast<float>(time * deform.Wave.Frequency);
    for (std::size_t i = 0; i < count; ++i, xyz += 3, normal += 3) {
      const float x = xyz[0] * 0.98f, y = xyz[1] * 0.98f, z = xyz[2] * 0.98f;
      normal[0] += deform.Wave.Amplitude * Noise4(x, y, z, t);
      // The shifts of 100 and 200 read other parts of the lattice, which repeats every 256, so the
      // three components do not all wobble alike.
      normal[1] += deform.Wave.Amplitude * Noise4(100 + x, y, z, t);
      normal[2] += deform.Wave.Amplitude * Noise4(200 + x, y, z, t);
      // Brought back to unit length, since other deforms and the environment mapping use the
      // normal as a direction.
      Normalise(normal);
    }
    break;
  }
  case EDeform::Bulge: {
    const double now = time * deform.BulgeSpeed;
    for (std::size_t i = 0; i < count; ++i, xyz += 3, normal += 3, st += 2) {
      // The angle is in radians while SineOf takes turns, hence the division. At s = 0 with now at
      // half of pi this is a quarter turn, so the vertex moves out by about the full height.
      const float scale = SineOf((st[0] * deform.BulgeWidth + now) / kTwoPi, deform.Wave.TableSize) * deform.BulgeHeight;
      if (!std::isfinite(scale)) continue;
      for (int k = 0; k < 3; ++k) xyz[k] += normal[k] * scale;
    }
    break;
  }
  case EDeform::Move: {
    const float scale = WaveValue(deform.Wave, time);
    for (std::size_t i = 0; i < count; ++i, xyz += 3)
      for (int k = 0; k < 3; ++k) xyz[k] += deform.Move[static_cast<std::size_t>(k)] * scale;
    break;
  }
  // Left unchanged here: AutoSprite and AutoSprite2 need view directions, which this function is
  // not given.
  case EDeform::AutoSprite:
  case EDeform::AutoSprite2:
    break;
  }
}

void ApplyFireRise(const TDeform& deform, double time, float* xyz, const float* normal, std::size_t count) {
  // ET's RB_CalcDeformVertexes for a negative frequency: the wave at the
  // frequency's magnitude (less 999 for a falling flame) moves each vertex
  // along the world's up, scaled by how far its normal faces up, and only
  // where that moves it the wave's way. The model shown stands upright in
  // the world, with no fire-rise direction of its own: up is +z, at full
  // length (0.4 + 0.6 × 1).
  TWave wave = deform.Wave;
  // Works on a copy, so the stored deform keeps its sign. A frequency of -2 becomes a flame rising
  // at 2, and -1001 one falling at 1001 - 999 = 2.
  wave.Frequency = -wave.Frequency;
  const bool falling = wave.Frequency > 999;
  if (falling) wave.Frequency -= 999;
  for (std::size_t i = 0; i < count; ++i, xyz += 3, normal += 3) {
    float scale = WaveValueAt(wave, time, (xyz[0] + xyz[1] + xyz[2]) * deform.Spread);
    const float up = normal[2];
    // Tested before the sign is turned, so rising and falling flames move the same vertices. With
    // scale 4, a normal z of 0.5 moves the vertex 2 up, or 2 down when falling, and a z of -0.5
    // leaves it alone.
    if (!(up * scale > 0)) continue;
    if (falling) scale = -scale;
    xyz[2] += up * scale;
  }
}

// Rebuilds each run of four vertices as a square facing the view around the same centre, and gives
// it the whole image as texture coordinates, replacing those in st. Left and up should be unit
// vectors, as their length scales the square. Vertices beyond the last full four stay as they are.
void AutoSprite(const TFloat3& left, const TFloat3& up, float* xyz, float* st, std::size_t count) {
  static constexpr float kCorners[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}}; // × left, × up
  static constexpr float kSt[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (std::size_t quad = 0; quad + 4 <= count; quad += 4) {
    float* v = xyz + 3 * quad;
    float mid[3];
    for (int k = 0; k < 3; ++k) mid[k] = (v[k] + v[3 + k] + v[6 + k] + v[9 + k]) * 0.25f;
    const float dx = v[0] - mid[0], dy = v[1] - mid[1], dz = v[2] - mid[2];
    // From centre to corner is half the diagonal, and times 0.707 that is half the side: a square
    // of side 2 has 1.414 and gives about 1. Only the first corner is measured, and before the
    // loop below overwrites it.
    const float radius = std::sqrt(dx * dx + dy * dy + dz * dz) * 0.707f;
    for (int c = 0; c < 4; ++c) {
      for (int k = 0; k < 3; ++k)
        v[3 * c + k] = mid[k] + radius * (kCorners[c][0] * left[static_cast<std::size_t>(k)] +
                                          kCorners[c][1] * up[static_cast<std::size_t>(k)]);
      st[2 * (quad + static_cast<std::size_t>(c))] = kSt[c][0];
      st[2 * (quad + static_cast<std::size_t>(c)) + 1] = kSt[c][1];
    }
  }
}

// Turns long quads, such as beams, around their own long axis to face the view. Vertices come in
// fours, with six indices for each four in the same order. Unlike AutoSprite it leaves texture
// coordinates alone.
void AutoSprite2(const TFloat3& forward, const uint32_t* indices, std::size_t triangleCount, float* xyz,
                 std::size_t count) {
  static constexpr int kEdges[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  for (std::size_t quad = 0; quad + 4 <= count; quad += 4) {
    float* v = xyz + 3 * quad;
    const auto corner = [v](int c) { return v + 3 * c; };
    // The two shortest edges are the quad's ends.
    int nums[2] = {0, 0};
    float lengths[2] = {999999.0f, 999999.0f};
    for (int j = 0; j < 6; ++j) {
      const float* a = corner(kEdges[j][0]);
      const float* b = corner(kEdges[j][1]);
      const float l = (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
      // The lengths are squares, which is enough for comparing. A new shortest edge pushes the old
      // one to second place, and ties keep the earlier edge first. A 2 by 10 quad with corners in
      // order ends with edges 0-1 and 2-3, both of squared length 4.
      if (l < lengths[0]) {
        nums[1] = nums[0];
        lengths[1] = lengths[0];
        nums[0] = j;
        lengths[0] = l;
      } else if (l < lengths[1]) {
        nums[1] = j;
        lengths[1] = l;
      }
    }
    float mid[2][3];
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 3; ++k) mid[j][k] = 0.5f * (corner(kEdges[nums[j]][0])[k] + corner(kEdges[nums[j]][1])[k]);
    // The long axis stays; the width turns across the view direction.
    const float major[3] = {mid[1][0] - mid[0][0], mid[1][1] - mid[0][1], mid[1][2] - mid[0][2]};
    // The cross product is at right angles to both the long axis and the view direction. When
    // these are parallel it is zero, Normalise leaves it so, and both ends shrink to their
    // midpoints.
    float minor[3] = {major[1] * forward[2] - major[2] * forward[1], major[2] * forward[0] - major[0] * forward[2],
                      major[0] * forward[1] - major[1] * forward[0]};
    Normalise(minor);
    // The quad's six indices tell which way each end is drawn.
    const std::size_t firstIndex = quad / 4 * 6;
    const bool haveIndices = indices && firstIndex + 6 <= 3 * triangleCount;
    for (int j = 0; j < 2; ++j) {
      const int a = kEdges[nums[j]][0], b = kEdges[nums[j]][1];
      // The root is taken only here. Each end keeps its own width, so a tapering quad stays
      // tapered.
      const float half = 0.5f * std::sqrt(lengths[j]);
      bool drawnAtoB = false;
      // Looks for the two corners one directly after the other among the quad's six indices. The
      // answer decides which corner goes to which side, so the turned quad keeps its drawing
      // direction. Without enough indices the sign stays positive.
      for (std::size_t k = 0; haveIndices && k < 5 && !drawnAtoB; ++k)
        drawnAtoB = indices[firstIndex + k] == quad + static_cast<std::size_t>(a) &&
                    indices[firstIndex + k + 1] == quad + static_cast<std::size_t>(b);
      const float sign = drawnAtoB ? -1.0f : 1.0f;
      for (int k = 0; k < 3; ++k) {
        corner(a)[k] = mid[j][k] + sign * half * minor[k];
        corner(b)[k] = mid[j][k] - sign * half * minor[k];
      }
    }
  }
}
