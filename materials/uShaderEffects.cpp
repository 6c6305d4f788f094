#include "materials/uShaderEffects.h"

#include "materials/uShaderParser.h"
#include "materials/uStageCodes.h"
#include "materials/uTextRules.h"

#include <charconv>
#include <cmath>
#include <numbers>
#include <string_view>

TMaterialEffects MaterialEffects;

namespace {

// ---------------------------------------------------------------------------
// Reading

// One statement of a script line: its keyword and arguments. A line is read
// up to its first brace; parentheses only group numbers, so they separate
// words like blanks do.
class TWords {
public:
  explicit TWords(std::string_view line) {
    line = line.substr(0, line.find_first_of("{}"));
    std::size_t at = 0;
    while (at < line.size()) {
      while (at < line.size() && IsSeparator(line[at])) ++at;
      const std::size_t start = at;
      while (at < line.size() && !IsSeparator(line[at])) ++at;
      if (at > start) FWords.push_back(line.substr(start, at - start));
    }
  }

  std::size_t Size() const { return FWords.size(); }
  // The word at i; empty past the end, as a missing argument reads.
  std::string_view operator[](std::size_t i) const { return i < FWords.size() ? FWords[i] : std::string_view(); }
  // The number at i as the game reads it: its leading number, 0 when it has
  // none; a value that is not finite reads as 0 too.
  float Number(std::size_t i) const {
    std::string_view word = (*this)[i];
    if (!word.empty() && word.front() == '+') word.remove_prefix(1);
    float value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    (void)end;
    return error == std::errc() && std::isfinite(value) ? value : 0.0f;
  }

private:
  static bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= 32 || c == '(' || c == ')'; }
  std::vector<std::string_view> FWords;
};

// An unknown function name reads as sin, as the game reads it.
EWaveFunc WaveFuncNamed(std::string_view name) {
  if (name == "square") return EWaveFunc::Square;
  if (name == "triangle") return EWaveFunc::Triangle;
  if (name == "sawtooth") return EWaveFunc::Sawtooth;
  if (name == "inversesawtooth") return EWaveFunc::InverseSawtooth;
  if (name == "noise") return EWaveFunc::Noise;
  return EWaveFunc::Sin;
}

// A wave written as "func base amplitude phase frequency" from word at.
TWave WaveAt(const TWords& words, std::size_t at) {
  return TWave{.Func = WaveFuncNamed(words[at]),
               .Base = words.Number(at + 1),
               .Amplitude = words.Number(at + 2),
               .Phase = words.Number(at + 3),
               .Frequency = words.Number(at + 4)};
}

TFloat3 VectorAt(const TWords& words, std::size_t at) {
  return {words.Number(at), words.Number(at + 1), words.Number(at + 2)};
}

// The game keeps at most this many deformations per shader and frames per
// animMap.
constexpr std::size_t kMaxDeforms = 3;
constexpr std::size_t kMaxAnimFrames = 8;

void ReadDeform(const TWords& words, TShaderEffects& effects) {
  const std::string_view kind = words[1];
  TDeform deform;
  if (kind == "wave") {
    deform.Kind = EDeform::Wave;
    const float divisor = words.Number(2);
    deform.Spread = divisor != 0 ? 1.0f / divisor : 100.0f;
    deform.Wave = WaveAt(words, 3);
  } else if (kind == "normal") {
    deform.Kind = EDeform::Normal;
    deform.Wave.Amplitude = words.Number(2);
    deform.Wave.Frequency = words.Number(3);
  } else if (kind == "bulge") {
    deform.Kind = EDeform::Bulge;
    deform.BulgeWidth = words.Number(2);
    deform.BulgeHeight = words.Number(3);
    deform.BulgeSpeed = words.Number(4);
  } else if (kind == "move") {
    deform.Kind = EDeform::Move;
    deform.Move = VectorAt(words, 2);
    deform.Wave = WaveAt(words, 5);
  } else if (kind == "autosprite") {
    deform.Kind = EDeform::AutoSprite;
  } else if (kind == "autosprite2") {
    deform.Kind = EDeform::AutoSprite2;
  } else {
    return;
  }
  if (effects.Deforms.size() < kMaxDeforms) effects.Deforms.push_back(deform);
}

// A sort of 0 is the game's "not given".
std::optional<float> SortNamed(const TWords& words) {
  if (words.Size() < 2) return std::nullopt;
  const std::string_view name = words[1];
  if (name == "portal") return 1.0f;
  if (name == "sky") return 2.0f;
  if (name == "opaque") return kSortOpaque;
  if (name == "decal") return kSortDecal;
  if (name == "seethrough") return kSortSeeThrough;
  if (name == "banner") return 6.0f;
  if (name == "additive") return kSortAdditive;
  if (name == "nearest") return 16.0f;
  if (name == "underwater") return 8.0f;
  const float value = words.Number(1);
  return value != 0 ? std::optional<float>(value) : std::nullopt;
}

void ReadGeneralLine(const TWords& words, TShaderEffects& effects) {
  const std::string_view keyword = words[0];
  if (keyword == "deformvertexes") ReadDeform(words, effects);
  else if (keyword == "sort") {
    if (const std::optional<float> sort = SortNamed(words)) effects.Sort = sort;
  } else if (keyword == "polygonoffset") effects.PolygonOffset = true;
  else if (keyword == "nomipmaps") effects.NoMipMaps = effects.NoPicMip = true;
  else if (keyword == "nopicmip") effects.NoPicMip = true;
}

void ReadTcMod(const TWords& words, TStageEffects& stage) {
  const std::string_view kind = words[1];
  TTcMod mod;
  if (kind == "scroll") {
    mod.Kind = ETcMod::Scroll;
    mod.S = words.Number(2);
    mod.T = words.Number(3);
  } else if (kind == "scale") {
    mod.Kind = ETcMod::Scale;
    mod.S = words.Number(2);
    mod.T = words.Number(3);
  } else if (kind == "rotate") {
    mod.Kind = ETcMod::Rotate;
    mod.Degrees = words.Number(2);
  } else if (kind == "stretch") {
    mod.Kind = ETcMod::Stretch;
    mod.Wave = WaveAt(words, 2);
  } else if (kind == "turb") {
    // "turb base amplitude phase frequency": there is no function name.
    mod.Kind = ETcMod::Turb;
    mod.Wave = TWave{.Func = EWaveFunc::Sin,
                     .Base = words.Number(2),
                     .Amplitude = words.Number(3),
                     .Phase = words.Number(4),
                     .Frequency = words.Number(5)};
  } else if (kind == "transform") {
    mod.Kind = ETcMod::Transform;
    mod.M00 = words.Number(2);
    mod.M01 = words.Number(3);
    mod.M10 = words.Number(4);
    mod.M11 = words.Number(5);
    mod.T0 = words.Number(6);
    mod.T1 = words.Number(7);
  } else {
    return;
  }
  stage.TcMods.push_back(mod);
}

void ReadTcGen(const TWords& words, TStageEffects& stage) {
  const std::string_view kind = words[1];
  if (kind == "environment") stage.TcGen = TTcGen{.Kind = ETcGen::Environment};
  else if (kind == "vector") stage.TcGen = TTcGen{.Kind = ETcGen::Vector, .S = VectorAt(words, 2), .T = VectorAt(words, 5)};
  else if (kind == "base" || kind == "texture" || kind == "lightmap") stage.TcGen = TTcGen{};
}

void ReadRgbGen(const TWords& words, TStageEffects& stage) {
  const std::string_view kind = words[1];
  TRgbGen& gen = stage.RgbGen;
  if (kind == "identity" || kind == "entity" || kind == "oneminusentity") gen.Kind = ERgbGen::Identity;
  else if (kind == "identitylighting") gen.Kind = ERgbGen::IdentityLighting;
  else if (kind == "const") {
    gen.Kind = ERgbGen::Const;
    gen.Const = VectorAt(words, 2);
  } else if (kind == "wave") {
    gen.Kind = ERgbGen::Wave;
    gen.Wave = WaveAt(words, 2);
  } else if (kind == "vertex") gen.Kind = ERgbGen::Vertex;
  else if (kind == "exactvertex") gen.Kind = ERgbGen::ExactVertex;
  else if (kind == "oneminusvertex") gen.Kind = ERgbGen::OneMinusVertex;
  else if (kind == "lightingdiffuse") gen.Kind = ERgbGen::LightingDiffuse;
}

void ReadAlphaGen(const TWords& words, TStageEffects& stage) {
  const std::string_view kind = words[1];
  TAlphaGen& gen = stage.AlphaGen;
  if (kind == "identity" || kind == "entity" || kind == "oneminusentity" || kind == "portal")
    gen.Kind = EAlphaGen::Default;
  else if (kind == "const") {
    gen.Kind = EAlphaGen::Const;
    gen.Const = words.Number(2);
  } else if (kind == "wave") {
    gen.Kind = EAlphaGen::Wave;
    gen.Wave = WaveAt(words, 2);
  } else if (kind == "vertex") gen.Kind = EAlphaGen::Vertex;
  else if (kind == "oneminusvertex") gen.Kind = EAlphaGen::OneMinusVertex;
  else if (kind == "lightingspecular") gen.Kind = EAlphaGen::LightingSpecular;
}

void ReadAnimMap(const TWords& words, TStageEffects& stage) {
  TAnimMap& anim = stage.AnimMap;
  anim = TAnimMap{};
  anim.Frequency = words.Number(1);
  for (std::size_t i = 2; i < words.Size() && anim.Frames.size() < kMaxAnimFrames; ++i)
    anim.Frames.emplace_back(words[i]);
}

void ReadStageLine(const TWords& words, TStageEffects& stage) {
  const std::string_view keyword = words[0];
  if (keyword == "tcmod") ReadTcMod(words, stage);
  else if (keyword == "tcgen" || keyword == "texgen") ReadTcGen(words, stage);
  else if (keyword == "rgbgen") ReadRgbGen(words, stage);
  else if (keyword == "alphagen") ReadAlphaGen(words, stage);
  else if (keyword == "animmap") ReadAnimMap(words, stage);
  else if (keyword == "blendfunc") stage.BlendFunc = !(words[1] == "gl_one" && words[2] == "gl_zero");
  else if (keyword == "depthwrite") stage.DepthWrite = true;
  else if (keyword == "depthfunc") stage.DepthFuncEqual = words[1] == "equal";
  else if (keyword == "alphafunc") stage.AlphaFunc = AlphaFuncNamed(words[1]);
}

// The alpha test of a first stage made by the general section: implicitMask's.
uint8_t ImplicitAlphaFunc(const TShaderLines& lines) {
  for (std::size_t at = lines.General.First; at < lines.General.End; ++at)
    if (Contains(lines.Lines[at], "implicitmask")) return kAlphaFuncGT0;
  return kAlphaFuncNone;
}

// ---------------------------------------------------------------------------
// Formulas

constexpr double kTwoPi = 2.0 * std::numbers::pi;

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
      state = state * 214013u + 2531011u;
      return static_cast<int>((state >> 16) & 0x7fff);
    };
    constexpr float kRandMax = 0x7fff;
    for (int i = 0; i < 256; ++i) {
      Values[i] = static_cast<float>(next() / kRandMax * 2.0 - 1.0);
      Permutation[i] = static_cast<unsigned char>(next() / kRandMax * 255);
    }
  }

  int At(int a) const { return Permutation[a & 255]; }
  float Value(int x, int y, int z, int t) const { return Values[At(x + At(y + At(z + At(t))))]; }
};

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
  cell = static_cast<int>(floor - 256.0 * std::floor(floor / 256.0));
}

float Lerp(float a, float b, float w) { return a * (1.0f - w) + b * w; }

float Clamp01(float v) { return v > 1.0f ? 1.0f : v > 0.0f ? v : 0.0f; }

// The wave with a phase shifted by extra.
float WaveValueAt(const TWave& wave, double time, double extraPhase) {
  if (wave.Func == EWaveFunc::Noise)
    return wave.Base +
           wave.Amplitude * Noise4(0, 0, 0, static_cast<float>((time + wave.Phase + extraPhase) * wave.Frequency));
  return wave.Base + wave.Amplitude * WaveFunc(wave.Func, wave.Phase + extraPhase + time * wave.Frequency);
}

bool WaveMoves(const TWave& wave) { return wave.Frequency != 0 && wave.Amplitude != 0; }

void Normalise(float* v) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length > 0) {
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
  }
}

// s' = s m00 + t m10 + t0, t' = s m01 + t m11 + t1 over count pairs.
void Transform(float m00, float m01, float m10, float m11, float t0, float t1, float* st, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, st += 2) {
    const float s = st[0], t = st[1];
    st[0] = s * m00 + t * m10 + t0;
    st[1] = s * m01 + t * m11 + t1;
  }
}

} // namespace

const char* NameOf(EWaveFunc func) {
  static const char* const names[] = {"sin", "square", "triangle", "sawtooth", "inversesawtooth", "noise"};
  return names[static_cast<int>(func)];
}

const char* NameOf(EDeform kind) {
  static const char* const names[] = {"wave", "normal", "bulge", "move", "autosprite", "autosprite2"};
  return names[static_cast<int>(kind)];
}

const char* NameOf(ETcGen kind) {
  static const char* const names[] = {"base", "environment", "vector"};
  return names[static_cast<int>(kind)];
}

const char* NameOf(ETcMod kind) {
  static const char* const names[] = {"scroll", "scale", "rotate", "stretch", "turb", "transform"};
  return names[static_cast<int>(kind)];
}

const char* NameOf(ERgbGen kind) {
  static const char* const names[] = {"",       "identity",    "identityLighting", "const",          "wave",
                                      "vertex", "exactVertex", "oneMinusVertex",   "lightingDiffuse"};
  return names[static_cast<int>(kind)];
}

const char* NameOf(EAlphaGen kind) {
  static const char* const names[] = {"", "const", "wave", "vertex", "oneMinusVertex", "lightingSpecular"};
  return names[static_cast<int>(kind)];
}

TShaderEffects ReadShaderEffects(const std::string& path, const std::string& name, const std::string& stem) {
  TShaderFileObj stages(1);
  TShaderLines lines;
  return ParseShader(path, name, stem, 0, 0, stages, &lines) ? ReadShaderEffects(lines) : TShaderEffects{};
}

TShaderEffects ReadShaderEffects(const TShaderLines& lines) {
  TShaderEffects effects;
  for (std::size_t at = lines.General.First; at < lines.General.End; ++at)
    ReadGeneralLine(TWords(lines.Lines[at]), effects);
  for (const TShaderLines::TRange& range : lines.Stages) {
    TStageEffects& stage = effects.Stages.emplace_back();
    for (std::size_t at = range.First; at < range.End; ++at) ReadStageLine(TWords(lines.Lines[at]), stage);
    // The first stage made by implicitMask (its lines are the general
    // section's) is alpha tested as its record says.
    if (range.First == range.End) stage.AlphaFunc = ImplicitAlphaFunc(lines);
  }
  return effects;
}

const TShaderEffects* ShaderEffectsOf(const TMaterialEffects& effects, const TShaderFileObj& materials,
                                      std::size_t surface) {
  if (surface >= effects.size() || surface >= materials.size()) return nullptr;
  const TShaderEffects& shader = effects[surface];
  if (shader.Stages.empty() || shader.Stages.size() != materials[surface].Textures.size()) return nullptr;
  return &shader;
}

const TStageEffects* StageEffectsOf(const TMaterialEffects& effects, const TShaderFileObj& materials,
                                    std::size_t surface, std::size_t stage) {
  const TShaderEffects* shader = ShaderEffectsOf(effects, materials, surface);
  return shader && stage < shader->Stages.size() ? &shader->Stages[stage] : nullptr;
}

float ShaderSort(const TShaderEffects& effects) {
  if (effects.Sort) return *effects.Sort;
  if (effects.PolygonOffset) return kSortDecal;
  if (!effects.Stages.empty() && effects.Stages.front().BlendFunc)
    return effects.Stages.front().DepthWrite ? kSortSeeThrough : kSortBlend0;
  return kSortOpaque;
}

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
      if (deform.BulgeSpeed != 0 && deform.BulgeHeight != 0) return true;
      break;
    case EDeform::AutoSprite:
    case EDeform::AutoSprite2:
      break;
    }
  }
  for (const TStageEffects& stage : effects.Stages) {
    for (const TTcMod& mod : stage.TcMods) {
      if ((mod.Kind == ETcMod::Scroll && (mod.S != 0 || mod.T != 0)) || (mod.Kind == ETcMod::Rotate && mod.Degrees != 0) ||
          ((mod.Kind == ETcMod::Stretch || mod.Kind == ETcMod::Turb) && WaveMoves(mod.Wave)))
        return true;
    }
    if (stage.RgbGen.Kind == ERgbGen::Wave && WaveMoves(stage.RgbGen.Wave)) return true;
    if (stage.AlphaGen.Kind == EAlphaGen::Wave && WaveMoves(stage.AlphaGen.Wave)) return true;
    if (stage.AnimMap.Frames.size() > 1 && stage.AnimMap.Frequency != 0) return true;
  }
  return false;
}

float WaveFunc(EWaveFunc func, double x) {
  if (!std::isfinite(x)) return 0;
  if (func == EWaveFunc::Noise) return Noise4(0, 0, 0, static_cast<float>(x));
  const double f = Fraction(x);
  switch (func) {
  case EWaveFunc::Sin:
    return static_cast<float>(std::sin(kTwoPi * f));
  case EWaveFunc::Square:
    return f < 0.5 ? 1.0f : -1.0f;
  case EWaveFunc::Triangle:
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

TFloat3 RgbGenColour(const TRgbGen& gen, double time) {
  switch (gen.Kind) {
  case ERgbGen::Const:
    return {Clamp01(gen.Const[0]), Clamp01(gen.Const[1]), Clamp01(gen.Const[2])};
  case ERgbGen::Wave: {
    const float glow = Clamp01(WaveValue(gen.Wave, time));
    return {glow, glow, glow};
  }
  case ERgbGen::OneMinusVertex:
    return {0, 0, 0};
  default:
    return {1, 1, 1};
  }
}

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

float SpecularAlpha(const TFloat3& position, const TFloat3& normal, const TFloat3& eye) {
  float light[3] = {-960.0f - position[0], 1980.0f - position[1], 96.0f - position[2]};
  Normalise(light);
  const float d = Dot(light, normal);
  const float reflected[3] = {normal[0] * 2 * d - light[0], normal[1] * 2 * d - light[1], normal[2] * 2 * d - light[2]};
  float viewer[3] = {eye[0] - position[0], eye[1] - position[1], eye[2] - position[2]};
  Normalise(viewer);
  float l = reflected[0] * viewer[0] + reflected[1] * viewer[1] + reflected[2] * viewer[2];
  if (!(l > 0)) return 0;
  l *= l;
  return Clamp01(l * l);
}

std::size_t AnimMapFrame(const TAnimMap& anim, double time) {
  const double at = std::floor(time * anim.Frequency);
  if (anim.Frames.empty() || !std::isfinite(at) || at < 0) return 0;
  return static_cast<std::size_t>(std::fmod(at, static_cast<double>(anim.Frames.size())));
}

uint32_t AnimMapTexture(const TStageEffects& stage, uint32_t stageTextureId, double time) {
  const std::size_t frame = AnimMapFrame(stage.AnimMap, time);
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
    case ETcGen::Environment: {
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

void ApplyTcMods(const std::vector<TTcMod>& mods, double time, const float* xyz, float* st, std::size_t count) {
  for (const TTcMod& mod : mods) {
    switch (mod.Kind) {
    case ETcMod::Scroll: {
      // Kept to the fractional part so that coordinates do not grow with time.
      const float s = static_cast<float>(Fraction(mod.S * time)), t = static_cast<float>(Fraction(mod.T * time));
      if (!std::isfinite(s) || !std::isfinite(t)) break;
      Transform(1, 0, 0, 1, s, t, st, count);
      break;
    }
    case ETcMod::Scale:
      Transform(mod.S, 0, 0, mod.T, 0, 0, st, count);
      break;
    case ETcMod::Rotate: {
      const double degrees = std::fmod(-static_cast<double>(mod.Degrees) * time, 360.0);
      if (!std::isfinite(degrees)) break;
      const float sine = static_cast<float>(std::sin(degrees * std::numbers::pi / 180));
      const float cosine = static_cast<float>(std::cos(degrees * std::numbers::pi / 180));
      Transform(cosine, sine, -sine, cosine, 0.5f - 0.5f * cosine + 0.5f * sine, 0.5f - 0.5f * sine - 0.5f * cosine, st,
                count);
      break;
    }
    case ETcMod::Stretch: {
      const float wave = WaveValue(mod.Wave, time);
      if (wave == 0 || !std::isfinite(wave)) break; // the game divides by it
      const float p = 1.0f / wave;
      Transform(p, 0, 0, p, 0.5f - 0.5f * p, 0.5f - 0.5f * p, st, count);
      break;
    }
    case ETcMod::Turb: {
      const double now = mod.Wave.Phase + time * mod.Wave.Frequency;
      const float* v = xyz;
      for (std::size_t i = 0; i < count; ++i, v += 3) {
        st[2 * i] += static_cast<float>(std::sin(kTwoPi * Fraction((v[0] + v[2]) / 1024.0 + now))) * mod.Wave.Amplitude;
        st[2 * i + 1] += static_cast<float>(std::sin(kTwoPi * Fraction(v[1] / 1024.0 + now))) * mod.Wave.Amplitude;
      }
      break;
    }
    case ETcMod::Transform:
      Transform(mod.M00, mod.M01, mod.M10, mod.M11, mod.T0, mod.T1, st, count);
      break;
    }
  }
}

void ApplyDeform(const TDeform& deform, double time, float* xyz, float* normal, const float* st, std::size_t count) {
  switch (deform.Kind) {
  case EDeform::Wave: {
    // Without a frequency the game takes one value for every vertex.
    const float same = WaveValue(deform.Wave, time);
    for (std::size_t i = 0; i < count; ++i, xyz += 3, normal += 3) {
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
      normal[1] += deform.Wave.Amplitude * Noise4(100 + x, y, z, t);
      normal[2] += deform.Wave.Amplitude * Noise4(200 + x, y, z, t);
      Normalise(normal);
    }
    break;
  }
  case EDeform::Bulge: {
    const double now = time * deform.BulgeSpeed;
    for (std::size_t i = 0; i < count; ++i, xyz += 3, normal += 3, st += 2) {
      const float scale = static_cast<float>(std::sin(st[0] * deform.BulgeWidth + now)) * deform.BulgeHeight;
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
  case EDeform::AutoSprite:
  case EDeform::AutoSprite2:
    break;
  }
}

void AutoSprite(const TFloat3& left, const TFloat3& up, float* xyz, float* st, std::size_t count) {
  static constexpr float kCorners[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}}; // × left, × up
  static constexpr float kSt[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (std::size_t quad = 0; quad + 4 <= count; quad += 4) {
    float* v = xyz + 3 * quad;
    float mid[3];
    for (int k = 0; k < 3; ++k) mid[k] = (v[k] + v[3 + k] + v[6 + k] + v[9 + k]) * 0.25f;
    const float dx = v[0] - mid[0], dy = v[1] - mid[1], dz = v[2] - mid[2];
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
    float minor[3] = {major[1] * forward[2] - major[2] * forward[1], major[2] * forward[0] - major[0] * forward[2],
                      major[0] * forward[1] - major[1] * forward[0]};
    Normalise(minor);
    // The quad's six indices tell which way each end is drawn.
    const std::size_t firstIndex = quad / 4 * 6;
    const bool haveIndices = indices && firstIndex + 6 <= 3 * triangleCount;
    for (int j = 0; j < 2; ++j) {
      const int a = kEdges[nums[j]][0], b = kEdges[nums[j]][1];
      const float half = 0.5f * std::sqrt(lengths[j]);
      bool drawnAtoB = false;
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
