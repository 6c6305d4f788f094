#include "materials/uShaderParser.h"

#include "common/AsciiCase.h"
#include "materials/uScriptTokens.h"
#include "materials/uStageCodes.h"
#include "materials/uTextRules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// A number as the engine reads one (atof): its leading number, 0 when it
// has none; a value that is not finite reads as 0 too, so that no formula
// meets one.
float Number(std::string_view word) {
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  float value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  (void)end;
  return error == std::errc() && std::isfinite(value) ? value : 0.0f;
}

bool Is(std::string_view word, std::string_view keyword) { return EqualIgnoringCase(word, keyword); }

// Whether a rule book's list holds word ("qer*" holds every word it begins).
bool Knows(std::span<const std::string_view> words, std::string_view word) {
  return std::any_of(words.begin(), words.end(), [word](std::string_view known) {
    if (known.ends_with('*')) {
      known.remove_suffix(1);
      return word.size() >= known.size() && EqualIgnoringCase(word.substr(0, known.size()), known);
    }
    return EqualIgnoringCase(word, known);
  });
}

// Factor names of an explicit blendfunc, as the game knows them in each
// place (NameToSrcBlendMode, NameToDstBlendMode); none for a name it does
// not know.
std::optional<int32_t> SourceFactorNamed(std::string_view name) {
  static const std::pair<const char*, int32_t> kNames[] = {
      {"gl_one", kBlendOne},
      {"gl_zero", kBlendZero},
      {"gl_dst_color", kBlendDstColor},
      {"gl_one_minus_dst_color", kBlendOneMinusDstColor},
      {"gl_src_alpha", kBlendSrcAlpha},
      {"gl_one_minus_src_alpha", kBlendOneMinusSrcAlpha},
      {"gl_dst_alpha", kBlendDstAlpha},
      {"gl_one_minus_dst_alpha", kBlendOneMinusDstAlpha},
      {"gl_src_alpha_saturate", kBlendSrcAlphaSaturate}};
  for (const auto& [known, factor] : kNames)
    if (Is(name, known)) return factor;
  return std::nullopt;
}

std::optional<int32_t> DestinationFactorNamed(std::string_view name) {
  static const std::pair<const char*, int32_t> kNames[] = {
      {"gl_one", kBlendOne},
      {"gl_zero", kBlendZero},
      {"gl_src_alpha", kBlendSrcAlpha},
      {"gl_one_minus_src_alpha", kBlendOneMinusSrcAlpha},
      {"gl_dst_alpha", kBlendDstAlpha},
      {"gl_one_minus_dst_alpha", kBlendOneMinusDstAlpha},
      {"gl_src_color", kBlendSrcColor},
      {"gl_one_minus_src_color", kBlendOneMinusSrcColor}};
  for (const auto& [known, factor] : kNames)
    if (Is(name, known)) return factor;
  return std::nullopt;
}

// NameToGenFunc: an unknown name reads as sin.
EWaveFunc WaveFuncNamed(std::string_view name) {
  if (Is(name, "square")) return EWaveFunc::Square;
  if (Is(name, "triangle")) return EWaveFunc::Triangle;
  if (Is(name, "sawtooth")) return EWaveFunc::Sawtooth;
  if (Is(name, "inversesawtooth")) return EWaveFunc::InverseSawtooth;
  if (Is(name, "noise")) return EWaveFunc::Noise;
  return EWaveFunc::Sin;
}

// Sort names (ParseSort); a number otherwise. A sort of 0 is "not given".
std::optional<float> SortNamed(std::string_view name) {
  static const std::pair<const char*, float> kNames[] = {
      {"portal", 1.0f},  {"sky", 2.0f},       {"opaque", kSortOpaque}, {"decal", kSortDecal},
      {"seethrough", kSortSeeThrough}, {"banner", 6.0f}, {"additive", kSortAdditive},
      {"nearest", 16.0f}, {"underwater", 8.0f}};
  for (const auto& [known, sort] : kNames)
    if (Is(name, known)) return sort;
  const float value = Number(name);
  return value != 0 ? std::optional<float>(value) : std::nullopt;
}

constexpr std::size_t kMaxStages = 8;  // MAX_SHADER_STAGES
constexpr std::size_t kMaxDeforms = 3; // MAX_SHADER_DEFORMS
constexpr std::size_t kMaxTcMods = 4;  // TR_MAX_TEXMODS

// The reason a refused shader gives.
struct TRefused {
  std::string Why;
};

// One shader's body read from its opening brace: general words, stages,
// the closing brace.
class TShaderReader {
public:
  TShaderReader(TScriptTokens& tokens, const TEngineRules& rules, const std::string& name, TShaderObj& material,
                TShaderEffects& effects)
      : FTokens(tokens), FRules(rules), FName(name), FMaterial(material), FEffects(effects) {}

  // Reads the body; raises TRefused when the engine refuses the shader.
  void Read();

private:
  // A word on the current line; "" when the line has ended.
  std::string Argument() { return FTokens.Next(false); }
  [[noreturn]] void Refuse(std::string why) { throw TRefused{std::move(why)}; }
  void Note(std::string text) { FMaterial.Notes.push_back(std::move(text)); }

  void ReadGeneral(const std::string& word);
  void ReadCull();
  void ReadQerAlphaFunc();
  void ReadImplicit(const std::string& word);
  void ReadDeform();
  void ReadSkyParms();
  void ReadSurfaceParm();
  // ParseVector: "( a b c )"; false (with the words read so far consumed)
  // when the parentheses or a number are missing.
  bool ReadVector(TFloat3& v);
  TWave ReadWave();

  void ReadStage();
  // The stage's keyword; false when the stage has ended.
  bool ReadStageWord(std::string word);
  void ReadMap(const std::string& keyword);
  void ReadAnimMap();
  void ReadBlendFunc();
  void ReadRgbGen();
  void ReadAlphaGen();
  void ReadTcGen();
  void ReadTcMod();
  // The engine warns and draws GL_ONE for a factor name it does not know.
  int32_t Factor(const std::optional<int32_t>& named, const std::string& name);

  void Finish();
  void SetImplicitStage();

  TScriptTokens& FTokens;
  const TEngineRules& FRules;
  const std::string& FName;
  TShaderObj& FMaterial;
  TShaderEffects& FEffects;

  // The shader's cull (shader.cullType) as a stage code; the alpha test code
  // the stage records carry from one to the next, as the pages show it.
  uint8_t FCull = kCullBack;
  bool FCullGiven = false; // a cull word changed it from front-sided
  uint8_t FCarriedAlpha = kAlphaFuncNone;
  bool FSky = false, FFog = false;
  std::optional<std::string> FImplicit; // implicitMap's image ("-": the shader's name)
  enum class EImplicit { Map, Mask, Blend } FImplicitKind = EImplicit::Map;

  TShaderTexture FStage;       // the stage being read
  TStageEffects FStageEffects; // its effects
};

void TShaderReader::Read() {
  for (;;) {
    const std::string word = FTokens.Next(true);
    if (word.empty()) Refuse("no concluding '}'");
    if (word.front() == '}') break;
    if (word.front() == '{') {
      // ParseShader takes as many stages as are written; ioquake3 refuses a
      // ninth, ET's array simply has no room for it.
      if (FMaterial.Textures.size() >= kMaxStages) Refuse("too many stages (max is 8)");
      ReadStage();
      continue;
    }
    if (!Knows(FRules.GeneralKeywords, word)) Refuse("unknown keyword '" + LowerCase(word) + "'");
    ReadGeneral(word);
  }
  Finish();
}

// ---------------------------------------------------------------------------
// The general section

void TShaderReader::ReadGeneral(const std::string& word) {
  if (Is(word, "qer_alphafunc")) {
    ReadQerAlphaFunc();
  } else if (Is(word.substr(0, 3), "qer") || Is(word.substr(0, 5), "q3map") || Is(word, "tesssize")) {
    // Editor and compiler words: the rest of the line is theirs.
    FTokens.SkipRestOfLine();
  } else if (Is(word, "deformvertexes")) {
    ReadDeform();
  } else if (Is(word, "clamptime") || Is(word, "light") || Is(word, "sunshader") || Is(word, "lightgridmulamb") ||
             Is(word, "lightgridmuldir")) {
    Argument();
  } else if (Is(word, "surfaceparm")) {
    ReadSurfaceParm();
  } else if (Is(word, "nomipmaps") || Is(word, "nomipmap")) {
    FEffects.NoMipMaps = FEffects.NoPicMip = true;
  } else if (Is(word, "nopicmip")) {
    FEffects.NoPicMip = true;
  } else if (Is(word, "polygonoffset")) {
    FEffects.PolygonOffset = true;
  } else if (Is(word, "fogparms")) {
    TFloat3 colour{};
    if (!ReadVector(colour)) Refuse("missing parenthesis in 'fogParms'");
    if (Argument().empty()) Note("missing parm for 'fogParms' keyword");
    else FTokens.SkipRestOfLine();
  } else if (Is(word, "skyfogvars") || Is(word, "waterfogvars") || Is(word, "fogvars")) {
    TFloat3 colour{};
    if (!ReadVector(colour)) Refuse("missing parenthesis in '" + LowerCase(word) + "'");
    Argument();
  } else if (Is(word, "portal")) {
    FEffects.Sort = 1.0f;
  } else if (Is(word, "skyparms")) {
    ReadSkyParms();
  } else if (Is(word, "distancecull")) {
    for (int i = 0; i < 3; ++i) Argument();
  } else if (Is(word, "cull")) {
    ReadCull();
  } else if (Is(word, "sort")) {
    const std::string sort = Argument();
    if (sort.empty()) Note("missing sort parameter");
    else if (const std::optional<float> value = SortNamed(sort)) FEffects.Sort = value;
    else FEffects.Sort.reset();
  } else if (Is(word.substr(0, 8), "implicit")) {
    ReadImplicit(word);
  }
  // entityMergable, nofog, allowcompress, nocompress: nothing a model shows.
}

void TShaderReader::ReadCull() {
  const std::string word = Argument();
  if (word.empty()) {
    Note("missing cull parms");
  } else if (Is(word, "none") || Is(word, "twosided") || Is(word, "disable")) {
    FCull = kCullNone;
    FCullGiven = true;
  } else if (Is(word, "back") || Is(word, "backside") || Is(word, "backsided")) {
    // Only the back sides are drawn: the front faces are left out.
    FCull = kCullFront;
    FCullGiven = true;
  } else if (!(FRules.CullTakesFront && Is(word, "front"))) {
    Note("invalid cull parm '" + LowerCase(word) + "'");
  }
}

void TShaderReader::ReadQerAlphaFunc() {
  // An editor hint: the engine skips the line. The record shows it on every
  // stage that sets no alpha test of its own; the drawing ignores it. Three
  // independent tests: the last one that applies wins.
  std::string argument;
  for (std::string word = Argument(); !word.empty(); word = Argument()) argument += LowerCase(word) + " ";
  if (Contains(argument, "less")) FCarriedAlpha = kAlphaFuncLT128;
  if (Contains(argument, "gequal")) FCarriedAlpha = kAlphaFuncGE128;
  if (Contains(argument, "greater")) FCarriedAlpha = kAlphaFuncGT0;
}

void TShaderReader::ReadImplicit(const std::string& word) {
  // ET's implicit shaders: every word beginning "implicit" other than
  // implicitBlend and implicitMask is implicitMap (tr_shader.c ParseShader).
  FImplicitKind = Is(word, "implicitblend") ? EImplicit::Blend
                  : Is(word, "implicitmask") ? EImplicit::Mask
                                             : EImplicit::Map;
  const std::string image = Argument();
  FImplicit = image.empty() ? std::string("-") : image;
}

void TShaderReader::ReadSurfaceParm() {
  if (Is(Argument(), "fog")) FFog = true;
}

void TShaderReader::ReadSkyParms() {
  // A sky needs all three parameters (ParseSkyParms).
  for (int i = 0; i < 3; ++i) {
    if (Argument().empty()) {
      Note("'skyParms' missing parameter");
      return;
    }
  }
  FSky = true;
}

bool TShaderReader::ReadVector(TFloat3& v) {
  if (Argument() != "(") return false;
  for (float& value : v) {
    const std::string word = Argument();
    if (word.empty()) return false;
    value = Number(word);
  }
  return Argument() == ")";
}

TWave TShaderReader::ReadWave() {
  // ParseWaveForm: the function and four numbers; it stops at the first
  // that is missing, keeping what it read.
  TWave wave;
  wave.TableSize = FRules.WaveTableSize;
  const std::string func = Argument();
  if (func.empty()) return wave;
  wave.Func = WaveFuncNamed(func);
  float* const parts[] = {&wave.Base, &wave.Amplitude, &wave.Phase, &wave.Frequency};
  for (float* part : parts) {
    const std::string word = Argument();
    if (word.empty()) return wave;
    *part = Number(word);
  }
  return wave;
}

void TShaderReader::ReadDeform() {
  const std::string kind = Argument();
  if (kind.empty()) {
    Note("missing deform parm");
    return;
  }
  if (FEffects.Deforms.size() >= kMaxDeforms) {
    Note("MAX_SHADER_DEFORMS");
    return;
  }
  TDeform deform;
  deform.Wave.TableSize = FRules.WaveTableSize;
  const auto numbers = [this](std::initializer_list<float*> parts) {
    for (float* part : parts) {
      const std::string word = Argument();
      if (word.empty()) {
        Note("missing deformVertexes parm");
        return false;
      }
      *part = Number(word);
    }
    return true;
  };
  if (Is(kind, "autosprite")) {
    deform.Kind = EDeform::AutoSprite;
  } else if (Is(kind, "autosprite2")) {
    deform.Kind = EDeform::AutoSprite2;
  } else if (Is(kind, "bulge")) {
    deform.Kind = EDeform::Bulge;
    if (!numbers({&deform.BulgeWidth, &deform.BulgeHeight, &deform.BulgeSpeed})) return;
  } else if (Is(kind, "wave")) {
    deform.Kind = EDeform::Wave;
    float divisor = 0;
    if (!numbers({&divisor})) return;
    deform.Spread = divisor != 0 ? 1.0f / divisor : 100.0f;
    deform.Wave = ReadWave();
    deform.FireRise = FRules.ETStageWords && deform.Wave.Frequency < 0;
  } else if (Is(kind, "normal")) {
    deform.Kind = EDeform::Normal;
    if (!numbers({&deform.Wave.Amplitude, &deform.Wave.Frequency})) return;
  } else if (Is(kind, "move")) {
    deform.Kind = EDeform::Move;
    if (!numbers({&deform.Move[0], &deform.Move[1], &deform.Move[2]})) return;
    deform.Wave = ReadWave();
  } else {
    // projectionShadow, text0-7 and unknown kinds draw nothing on a model.
    return;
  }
  FEffects.Deforms.push_back(deform);
}

// ---------------------------------------------------------------------------
// Stages

void TShaderReader::ReadStage() {
  FStage = TShaderTexture{};
  FStage.AlphaFunc = FCarriedAlpha;
  FStageEffects = TStageEffects{};
  for (;;) {
    const std::string word = FTokens.Next(true);
    if (word.empty()) Refuse("no matching '}' found");
    if (!ReadStageWord(word)) break;
  }
  FCarriedAlpha = FStage.AlphaFunc;
  FMaterial.Textures.push_back(FStage);
  FEffects.Stages.push_back(FStageEffects);
}

bool TShaderReader::ReadStageWord(std::string word) {
  if (word.front() == '}') return false;
  if (!Knows(FRules.StageKeywords, word)) Refuse("unknown keyword '" + LowerCase(word) + "'");
  // ET's maps for a kind of display: a 32-bit frame with texture
  // compression on (its defaults) takes map32, mapcomp and animmapcomp as
  // map and animMap, and reads past the others.
  if (Is(word, "map16") || Is(word, "mapnocomp")) {
    Argument();
    return true;
  }
  if (Is(word, "animmapnocomp")) {
    FTokens.SkipRestOfLine();
    return true;
  }
  if (Is(word, "map32") || Is(word, "mapcomp")) word = "map";
  if (Is(word, "animmapcomp")) word = "animmap";

  if (Is(word, "map") || Is(word, "clampmap") || Is(word, "lightmap") || Is(word, "videomap")) {
    ReadMap(word);
  } else if (Is(word, "animmap")) {
    ReadAnimMap();
  } else if (Is(word, "alphafunc")) {
    const std::string func = Argument();
    if (func.empty()) Refuse("missing parameter for 'alphaFunc' keyword");
    const uint8_t code = AlphaFuncNamed(LowerCase(func));
    if (code == kAlphaFuncNone) Note("invalid alphaFunc name '" + LowerCase(func) + "'");
    else FStage.AlphaFunc = code;
    FStageEffects.AlphaFunc = code;
  } else if (Is(word, "depthfunc")) {
    const std::string func = Argument();
    if (func.empty()) Refuse("missing parameter for 'depthfunc' keyword");
    if (Is(func, "equal")) FStageEffects.DepthFuncEqual = true;
    else if (Is(func, "lequal")) FStageEffects.DepthFuncEqual = false;
    else Note("unknown depthfunc '" + LowerCase(func) + "'");
  } else if (Is(word, "fog")) {
    if (Argument().empty()) Note("missing parm for fog");
  } else if (Is(word, "blendfunc")) {
    ReadBlendFunc();
  } else if (Is(word, "rgbgen")) {
    ReadRgbGen();
  } else if (Is(word, "alphagen")) {
    ReadAlphaGen();
  } else if (Is(word, "texgen") || Is(word, "tcgen")) {
    ReadTcGen();
  } else if (Is(word, "tcmod")) {
    ReadTcMod();
  } else if (Is(word, "depthwrite")) {
    FStageEffects.DepthWrite = true;
  }
  // detail: nothing a model shows.
  return true;
}

void TShaderReader::ReadMap(const std::string& keyword) {
  const std::string image = Argument();
  if (image.empty()) Refuse("missing parameter for '" + LowerCase(keyword) + "' keyword");
  const std::string name = LowerCase(image);
  FStage.Clamp = Is(keyword, "clampmap") || Is(keyword, "lightmap");
  FStage.VideoMap = Is(keyword, "videomap");
  FStage.AnimMap = false;
  FStage.LightMap = name == "$lightmap";
  FStage.WhiteImage = name == "$whiteimage";
  FStageEffects.AnimMap = TAnimMap{};
  // A video gets no image of its own here.
  FStage.Name = FStage.VideoMap ? std::string() : name;
}

void TShaderReader::ReadAnimMap() {
  const std::string frequency = Argument();
  if (frequency.empty()) Refuse("missing parameter for 'animMap' keyword");
  TAnimMap& anim = FStageEffects.AnimMap;
  anim = TAnimMap{};
  anim.Frequency = Number(frequency);
  // The engine keeps MAX_IMAGE_ANIMATIONS images and reads past the rest.
  for (std::string frame = Argument(); !frame.empty(); frame = Argument())
    if (anim.Frames.size() < FRules.AnimMapImages) anim.Frames.push_back(LowerCase(frame));
  FStage.AnimMap = true;
  FStage.Clamp = FStage.VideoMap = FStage.LightMap = FStage.WhiteImage = false;
  if (!anim.Frames.empty()) FStage.Name = anim.Frames.front();
}

void TShaderReader::ReadBlendFunc() {
  const std::string first = Argument();
  if (first.empty()) {
    Note("missing parm for blendFunc");
    return;
  }
  if (Is(first, "add")) {
    FStage.BlendSrc = kBlendOne;
    FStage.BlendDst = kBlendOne;
  } else if (Is(first, "filter")) {
    FStage.BlendSrc = kBlendDstColor;
    FStage.BlendDst = kBlendZero;
  } else if (Is(first, "blend")) {
    FStage.BlendSrc = kBlendSrcAlpha;
    FStage.BlendDst = kBlendOneMinusSrcAlpha;
  } else {
    const int32_t source = Factor(SourceFactorNamed(first), LowerCase(first));
    const std::string second = Argument();
    if (second.empty()) {
      Note("missing parm for blendFunc");
      return;
    }
    FStage.BlendSrc = source;
    FStage.BlendDst = Factor(DestinationFactorNamed(second), LowerCase(second));
  }
  FStageEffects.BlendFunc = !(FStage.BlendSrc == kBlendOne && FStage.BlendDst == kBlendZero);
}

int32_t TShaderReader::Factor(const std::optional<int32_t>& named, const std::string& name) {
  if (named) return *named;
  Note("unknown blend mode '" + name + "', substituting GL_ONE");
  return kBlendOne;
}

void TShaderReader::ReadRgbGen() {
  const std::string kind = Argument();
  TRgbGen& gen = FStageEffects.RgbGen;
  if (kind.empty()) Note("missing parameters for rgbGen");
  else if (Is(kind, "wave")) {
    gen.Kind = ERgbGen::Wave;
    gen.Wave = ReadWave();
  } else if (Is(kind, "const")) {
    gen.Kind = ERgbGen::Const;
    gen.Const = {0, 0, 0};
    ReadVector(gen.Const);
  } else if (Is(kind, "identity") || Is(kind, "entity")) gen.Kind = ERgbGen::Identity;
  else if (Is(kind, "oneminusentity")) gen.Kind = ERgbGen::OneMinusEntity;
  else if (Is(kind, "identitylighting")) gen.Kind = ERgbGen::IdentityLighting;
  else if (Is(kind, "vertex")) gen.Kind = ERgbGen::Vertex;
  else if (Is(kind, "exactvertex")) gen.Kind = ERgbGen::ExactVertex;
  else if (Is(kind, "oneminusvertex")) gen.Kind = ERgbGen::OneMinusVertex;
  else if (Is(kind, "lightingdiffuse")) gen.Kind = ERgbGen::LightingDiffuse;
  else Note("unknown rgbGen parameter '" + LowerCase(kind) + "'");
}

void TShaderReader::ReadAlphaGen() {
  const std::string kind = Argument();
  TAlphaGen& gen = FStageEffects.AlphaGen;
  if (kind.empty()) Note("missing parameters for alphaGen");
  else if (Is(kind, "wave")) {
    gen.Kind = EAlphaGen::Wave;
    gen.Wave = ReadWave();
  } else if (Is(kind, "const")) {
    gen.Kind = EAlphaGen::Const;
    gen.Const = Number(Argument());
  } else if (Is(kind, "identity") || Is(kind, "entity") || Is(kind, "oneminusentity")) gen.Kind = EAlphaGen::Default;
  else if (Is(kind, "portal")) {
    gen.Kind = EAlphaGen::Default;
    Argument();
  } else if (Is(kind, "normalzfade") && FRules.ETStageWords) {
    // ET's fade by the normal's height: alpha, then the lower and upper
    // bounds (-1 and 1 when not given).
    gen.Kind = EAlphaGen::NormalZFade;
    const std::string alpha = Argument();
    gen.Const = alpha.empty() ? 1.0f : Number(alpha);
    const std::string lower = Argument();
    gen.ZFadeBounds = lower.empty() ? TFloat2{-1, 1} : TFloat2{Number(lower), Number(Argument())};
  } else if (Is(kind, "vertex")) gen.Kind = EAlphaGen::Vertex;
  else if (Is(kind, "oneminusvertex")) gen.Kind = EAlphaGen::OneMinusVertex;
  else if (Is(kind, "lightingspecular")) gen.Kind = EAlphaGen::LightingSpecular;
  else Note("unknown alphaGen parameter '" + LowerCase(kind) + "'");
}

void TShaderReader::ReadTcGen() {
  const std::string kind = Argument();
  TTcGen& gen = FStageEffects.TcGen;
  if (kind.empty()) Note("missing texgen parm");
  else if (Is(kind, "environment")) gen = TTcGen{.Kind = ETcGen::Environment};
  else if (Is(kind, "firerisenv") && FRules.ETStageWords) gen = TTcGen{.Kind = ETcGen::FireRiseEnv};
  else if (Is(kind, "lightmap") || Is(kind, "texture") || Is(kind, "base")) gen = TTcGen{};
  else if (Is(kind, "vector")) {
    gen = TTcGen{.Kind = ETcGen::Vector};
    ReadVector(gen.S);
    ReadVector(gen.T);
  } else Note("unknown texgen parm");
  FStage.EnvironmentMap = gen.Kind == ETcGen::Environment;
}

void TShaderReader::ReadTcMod() {
  // The rest of the line is the modifier's (ParseTexMod over its words).
  std::vector<std::string> words;
  for (std::string word = Argument(); !word.empty(); word = Argument()) words.push_back(word);
  if (FStageEffects.TcMods.size() >= kMaxTcMods) {
    Note("too many tcMod stages");
    return;
  }
  const auto at = [&words](std::size_t i) { return i < words.size() ? std::string_view(words[i]) : std::string_view(); };
  const auto number = [&](std::size_t i) { return Number(at(i)); };
  const std::string_view kind = at(0);
  TTcMod mod;
  mod.Wave.TableSize = FRules.WaveTableSize;
  if (Is(kind, "swap") && FRules.ETStageWords) {
    mod.Kind = ETcMod::Swap;
  } else if (Is(kind, "scroll")) {
    mod.Kind = ETcMod::Scroll;
    mod.S = number(1);
    mod.T = number(2);
  } else if (Is(kind, "scale")) {
    mod.Kind = ETcMod::Scale;
    mod.S = number(1);
    mod.T = number(2);
  } else if (Is(kind, "rotate")) {
    mod.Kind = ETcMod::Rotate;
    mod.Degrees = number(1);
  } else if (Is(kind, "stretch")) {
    mod.Kind = ETcMod::Stretch;
    mod.Wave = TWave{.Func = WaveFuncNamed(at(1)), .Base = number(2), .Amplitude = number(3), .Phase = number(4),
                     .Frequency = number(5), .TableSize = FRules.WaveTableSize};
  } else if (Is(kind, "turb")) {
    // "turb base amplitude phase frequency": there is no function name.
    mod.Kind = ETcMod::Turb;
    mod.Wave = TWave{.Func = EWaveFunc::Sin, .Base = number(1), .Amplitude = number(2), .Phase = number(3),
                     .Frequency = number(4), .TableSize = FRules.WaveTableSize};
  } else if (Is(kind, "transform")) {
    mod.Kind = ETcMod::Transform;
    mod.M00 = number(1);
    mod.M01 = number(2);
    mod.M10 = number(3);
    mod.M11 = number(4);
    mod.T0 = number(5);
    mod.T1 = number(6);
  } else {
    // entityTranslate moves with an entity a viewer does not have.
    if (!Is(kind, "entitytranslate")) Note("unknown tcMod '" + LowerCase(kind) + "'");
    return;
  }
  FStageEffects.TcMods.push_back(mod);
}

// ---------------------------------------------------------------------------
// The end of the shader

void TShaderReader::Finish() {
  // A shader without a stage is refused unless it is a sky, a fog or an
  // implicit one (ParseShader).
  if (FMaterial.Textures.empty() && !FSky && !FFog && !FImplicit) Refuse("the shader has no stage");
  if (FImplicit) SetImplicitStage();
  // The cull is the shader's: every stage is drawn with it.
  for (TShaderTexture& stage : FMaterial.Textures) stage.Cull = FCull;
}

void TShaderReader::SetImplicitStage() {
  // R_FindShader: the image is the implicit word's, or the shader's own name
  // for "-", with ".tga" when it has no extension; SetImplicitShaderStages
  // puts it in the first stage, lit (a model has no lightmap), with the
  // implicit state; later stages stay. Mask and blend are two-sided unless
  // the script's cull made the shader other than front-sided.
  std::string image = *FImplicit == "-" ? FName : *FImplicit;
  if (ExtensionOf(image).empty()) image += ".tga";
  TShaderTexture stage;
  stage.Name = LowerCase(image);
  TStageEffects effects = FEffects.Stages.empty() ? TStageEffects{} : FEffects.Stages.front();
  effects.AnimMap = TAnimMap{};
  effects.RgbGen = TRgbGen{};
  effects.RgbGen.Kind = ERgbGen::LightingDiffuse;
  effects.DepthWrite = true;
  effects.DepthFuncEqual = false;
  effects.AlphaFunc = kAlphaFuncNone;
  effects.BlendFunc = false;
  stage.BlendSrc = kBlendOne;
  stage.BlendDst = kBlendZero;
  switch (FImplicitKind) {
  case EImplicit::Map:
    break;
  case EImplicit::Mask:
    effects.AlphaFunc = stage.AlphaFunc = kAlphaFuncGE128;
    break;
  case EImplicit::Blend:
    effects.BlendFunc = true;
    stage.BlendSrc = kBlendSrcAlpha;
    stage.BlendDst = kBlendOneMinusSrcAlpha;
    break;
  }
  if (FImplicitKind != EImplicit::Map && !FCullGiven) FCull = kCullNone;
  if (FMaterial.Textures.empty()) {
    FMaterial.Textures.push_back(stage);
    FEffects.Stages.push_back(effects);
  } else {
    FMaterial.Textures.front() = stage;
    FEffects.Stages.front() = effects;
  }
}

// The script's defined names in order, with where each definition's body
// begins: the definition at index, or the first named like the shader.
bool SeekDefinition(TScriptTokens& tokens, const std::string& stem, int definition) {
  const std::string slashed = SlashForm(stem);
  const auto names = [&](const std::string& word) {
    return EqualIgnoringCase(word, stem) || EqualIgnoringCase(word, slashed);
  };
  // The definition the catalogue chose, when it is named so.
  if (definition >= 0) {
    TScriptTokens at = tokens;
    for (int i = 0;; ++i) {
      const std::string word = at.Next(true);
      if (word.empty()) break;
      if (i == definition) {
        if (!names(word)) break;
        tokens = at;
        return true;
      }
      at.SkipBracedSection(0);
    }
  }
  for (;;) {
    const std::string word = tokens.Next(true);
    if (word.empty()) return false;
    if (names(word)) return true;
    tokens.SkipBracedSection(0);
  }
}

} // namespace

std::string ShaderScriptText(std::string_view bytes, const TEngineRules& rules) {
  std::string text = rules.CompressesShaderText ? CompressedScript(bytes) : std::string(bytes);
  if (rules.ShaderNamesTakeBackslashes) std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

std::vector<std::string> DefinedShaderNames(std::string_view text) {
  std::vector<std::string> names;
  TScriptTokens tokens(text);
  for (std::string word = tokens.Next(true); !word.empty(); word = tokens.Next(true)) {
    names.push_back(std::move(word));
    tokens.SkipBracedSection(0);
  }
  return names;
}

uint32_t ShaderNameHash(std::string_view name, const TEngineRules& rules) {
  // The letters are the engine's chars: signed, so bytes above 127 count
  // as negative numbers.
  int64_t hash = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    signed char letter = static_cast<signed char>(AsciiLower(name[i]));
    if (letter == '.') break;
    if (letter == '\\') letter = '/';
    hash += static_cast<int64_t>(letter) * static_cast<int64_t>(i + 119);
  }
  if (rules.ShaderHashFolds) hash = hash ^ (hash >> 10) ^ (hash >> 20);
  return static_cast<uint32_t>(hash & static_cast<int64_t>(rules.ShaderHashSize - 1));
}

bool ParseShader(const std::string& path, const std::string& name, const std::string& stem, int surface,
                 uint32_t source, TShaderFileObj& materials, const TEngineRules& rules, TShaderEffects* effects,
                 int definition) {
  const std::string text = ShaderScriptText(ReadText(path), rules);
  TShaderObj& material = materials.at(static_cast<std::size_t>(surface));
  material.Notes.clear();
  material.Failure.clear();
  TShaderEffects read;
  TScriptTokens tokens(text);
  if (!SeekDefinition(tokens, stem, definition)) {
    if (effects) *effects = TShaderEffects{};
    return false;
  }
  const std::size_t firstStage = material.Textures.size();
  try {
    const std::string brace = tokens.Next(true);
    if (brace.empty() || brace.front() != '{') throw TRefused{"expecting '{', found '" + LowerCase(brace) + "'"};
    TShaderReader(tokens, rules, name, material, read).Read();
  } catch (const TRefused& refused) {
    // The engine draws its default shader: one opaque stage of its default
    // image, and nothing of what was read.
    material.Textures.resize(firstStage);
    material.Failure = refused.Why;
    TShaderTexture stage;
    stage.Name = std::string(kDefaultImageStage);
    stage.BlendSrc = kBlendOne;
    stage.BlendDst = kBlendZero;
    material.Textures.push_back(stage);
    read = TShaderEffects{};
    read.Stages.emplace_back();
  }
  if (material.Textures.size() > firstStage) material.Source = source;
  if (effects) *effects = std::move(read);
  return true;
}

TShaderEffects ReadShaderEffects(const std::string& path, const std::string& name, const std::string& stem,
                                 const TEngineRules& rules) {
  TShaderFileObj stages(1);
  TShaderEffects effects;
  ParseShader(path, name, stem, 0, 0, stages, rules, &effects);
  return effects;
}
