#include "materials/uShaderParser.h"

#include "materials/uStageCodes.h"
#include "materials/uTextRules.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The text after the first occurrence of keyword in line, trimmed.
std::string TextAfter(const std::string& line, std::string_view keyword) {
  return Trim(std::string_view(line).substr(line.find(keyword) + keyword.size()));
}

// The lines of a script as the parser reads them: cut at the first "//",
// lower-cased, trimmed.
std::vector<std::string> NormalisedLines(const std::string& path) {
  std::vector<std::string> lines = ReadTextLines(path);
  for (std::string& line : lines) line = Trim(LowerCase(std::string_view(line).substr(0, line.find("//"))));
  return lines;
}

// Factor names of an explicit blendfunc, as the game knows them in each
// place; no value for a name it does not know.
std::optional<int32_t> SourceFactorNamed(const std::string& name) {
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
    if (name == known) return factor;
  return std::nullopt;
}

std::optional<int32_t> DestinationFactorNamed(const std::string& name) {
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
    if (name == known) return factor;
  return std::nullopt;
}

// The first word of a line (up to a blank).
std::string_view FirstWord(std::string_view line) {
  return line.substr(0, std::min(line.find(' '), line.find('\t')));
}

// The first space of text at or after from; the first tab when there is no
// space; npos when there is neither.
std::size_t FindBlank(std::string_view text, std::size_t from) {
  const std::size_t space = text.find(' ', from);
  return space != std::string_view::npos ? space : text.find('\t', from);
}

std::size_t SkipTabs(std::string_view text, std::size_t at) {
  while (at < text.size() && text[at] == '\t') ++at;
  return at;
}

class TShaderReader {
public:
  TShaderReader(std::vector<std::string>& lines, const std::string& name, int surface, uint32_t source,
                TShaderFileObj& materials, TShaderLines* ranges)
      : FLines(lines), FName(name), FSource(source), FMaterial(materials.at(static_cast<std::size_t>(surface))),
        FRanges(ranges) {}

  bool Parse(const std::string& stem);

private:
  bool NextLine() {
    if (FAt + 1 >= FLines.size()) return false;
    FLine = FLines[++FAt];
    return true;
  }
  // first: the first line tested for the stage; the current line is its last.
  void AppendStage(std::size_t first) {
    FMaterial.Textures.push_back(FWork);
    FMaterial.Source = FSource;
    if (FRanges) FRanges->Stages.push_back({first, FAt + 1});
  }
  void StartGeneralSection();
  void ResetStage();
  void ApplyGeneralKeywords();
  void ApplyImplicit(std::string_view keyword);
  void ApplyStageKeywords();
  // False when nothing more is tested on the line.
  bool ApplyMap(std::size_t p);
  void TakeFirstAnimFrame(std::size_t p);
  void ApplyBlendFunc();
  // The game warns and draws GL_ONE for a factor name it does not know.
  int32_t Factor(const std::optional<int32_t>& named, const std::string& name);
  void Note(std::string text) { FMaterial.Notes.push_back(std::move(text)); }

  const std::vector<std::string>& FLines;
  const std::string& FName;
  uint32_t FSource;
  TShaderObj& FMaterial;
  TShaderLines* FRanges;
  std::size_t FAt = 0;  // index of the current line
  std::string FLine;    // the current line; a keyword's text may replace it
  TShaderTexture FWork; // the working record
};

bool TShaderReader::Parse(const std::string& stem) {
  // 2. The lines are lower case: names are matched ignoring letter case,
  // as the game matches them.
  const std::string name = LowerCase(FName), lowerStem = LowerCase(stem), slashedStem = SlashForm(lowerStem);
  const auto namesShader = [&](const std::string& line) {
    return line == name || line == lowerStem || line == slashedStem;
  };
  FAt = 0;
  while (FAt < FLines.size() && !namesShader(FLines[FAt])) ++FAt;
  if (FAt == FLines.size()) return false;
  // 3.
  do {
    if (!NextLine()) return true;
  } while (!Contains(FLine, "{"));
  // 4, 5. The "{" line itself is not tested.
  StartGeneralSection();
  const std::size_t generalFirst = FAt + 1;
  do {
    if (!NextLine()) return true;
    if (FRanges) FRanges->General = {generalFirst, FAt + 1};
    ApplyGeneralKeywords();
  } while (!Contains(FLine, "{") && !Contains(FLine, "}"));
  // 6. The stage's keywords are the general section's, read by none of the
  // stage readers.
  if (!FWork.Name.empty()) AppendStage(FAt + 1);
  for (;;) {
    // 7.
    ResetStage();
    if (!Contains(FLine, "{")) return true; // the line holds "}": the shader is finished
    // 8.
    const std::size_t stageFirst = FAt + 1;
    do {
      if (!NextLine()) return true;
      ApplyStageKeywords();
    } while (!Contains(FLine, "}"));
    AppendStage(stageFirst);
    // 9.
    do {
      if (!NextLine()) return true;
    } while (!Contains(FLine, "{") && !Contains(FLine, "}"));
  }
}

void TShaderReader::StartGeneralSection() {
  FWork = TShaderTexture{};
  FWork.Cull = kCullBack;
  FWork.BlendSrc = kBlendDstColor;
  FWork.BlendDst = kBlendZero;
}

void TShaderReader::ResetStage() {
  // Cull and AlphaFunc carry on into the stage.
  const uint8_t cull = FWork.Cull, alphaFunc = FWork.AlphaFunc;
  FWork = TShaderTexture{};
  FWork.Cull = cull;
  FWork.AlphaFunc = alphaFunc;
}

void TShaderReader::ApplyGeneralKeywords() {
  if (Contains(FLine, "cull")) {
    // The game knows "back" (and "backside", "backsided"): only the back
    // sides are drawn. Any other word, "front" among them, keeps the cull
    // in force with a warning.
    if (Contains(FLine, "disable") || Contains(FLine, "none") || Contains(FLine, "twosided")) {
      FWork.Cull = kCullNone;
    } else if (Contains(FLine, "back")) {
      FWork.Cull = kCullFront;
    } else if (FirstWord(FLine) == "cull") {
      const std::string word = std::string(FirstWord(TextAfter(FLine, "cull")));
      Note(word.empty() ? std::string("missing cull parms") : "invalid cull parm '" + word + "'");
    }
  }
  if (Contains(FLine, "qer_alphafunc")) {
    // Three independent tests: the last one that applies wins. The record
    // shows it; the drawing ignores it, as the game ignores editor hints.
    const std::string argument = TextAfter(FLine, "qer_alphafunc");
    if (Contains(argument, "less")) FWork.AlphaFunc = kAlphaFuncLT128;
    if (Contains(argument, "gequal")) FWork.AlphaFunc = kAlphaFuncGE128;
    if (Contains(argument, "greater")) FWork.AlphaFunc = kAlphaFuncGT0;
  }
  if (Contains(FLine, "implicitmap")) {
    ApplyImplicit("implicitmap");
    FWork.BlendSrc = kBlendDstColor;
    FWork.BlendDst = kBlendZero;
  }
  if (Contains(FLine, "implicitmask")) {
    ApplyImplicit("implicitmask");
    FWork.BlendSrc = kBlendSrcAlpha;
    FWork.BlendDst = kBlendOneMinusSrcAlpha;
    FWork.AlphaFunc = kAlphaFuncGT0;
  }
}

void TShaderReader::ApplyImplicit(std::string_view keyword) {
  // The text replaces the line for the later tests; "-" names the shader itself.
  FLine = TextAfter(FLine, keyword);
  FWork.Name = FLine == "-" ? FName : FLine;
}

void TShaderReader::ApplyStageKeywords() {
  if (const std::size_t p = FLine.find("map"); p != std::string::npos) {
    if (!ApplyMap(p)) return;
  }
  if (Contains(FLine, "tcgen") && Contains(FLine, "environment")) FWork.EnvironmentMap = true;
  if (Contains(FLine, "alphafunc")) {
    if (const uint8_t code = AlphaFuncNamed(TextAfter(FLine, "alphafunc")); code != kAlphaFuncNone)
      FWork.AlphaFunc = code;
  }
  if (Contains(FLine, "blendfunc")) ApplyBlendFunc();
}

bool TShaderReader::ApplyMap(std::size_t p) {
  FWork.Clamp = Contains(FLine, "clampmap");
  FWork.VideoMap = Contains(FLine, "videomap");
  FWork.AnimMap = Contains(FLine, "animmap");
  FWork.LightMap = Contains(FLine, "$lightmap");
  FWork.WhiteImage = Contains(FLine, "$whiteimage");
  if (FWork.AnimMap) {
    TakeFirstAnimFrame(p);
    return true;
  }
  if (FWork.LightMap) FWork.Name = "$lightmap";
  if (FWork.WhiteImage) FWork.Name = "$whiteimage";
  if (FWork.VideoMap || FWork.LightMap || FWork.WhiteImage) return false;
  FWork.Name = Trim(std::string_view(FLine).substr(p + 3));
  return true;
}

void TShaderReader::TakeFirstAnimFrame(std::size_t p) {
  // p is where "map" starts: p + 5 is the second character after "map" and
  // its blank, so the first separator found is the one after the frequency
  // whatever its number of digits.
  const std::string_view line = FLine;
  // 1.
  const std::size_t start = SkipTabs(line, p + 5);
  // 2.
  const std::size_t separator = FindBlank(line, start);
  if (separator == std::string_view::npos) return;
  // 3.
  const std::size_t r = SkipTabs(line, separator + 1);
  // 4.
  const std::size_t end = FindBlank(line, r);
  FWork.Name = Trim(end == std::string_view::npos ? line.substr(r) : line.substr(r, end - r));
}

void TShaderReader::ApplyBlendFunc() {
  // The text replaces the line for the remaining tests, the end test included.
  FLine = TextAfter(FLine, "blendfunc");
  if (Contains(FLine, "add")) {
    FWork.BlendSrc = kBlendOne;
    FWork.BlendDst = kBlendOne;
  } else if (Contains(FLine, "filter")) {
    FWork.BlendSrc = kBlendDstColor;
    FWork.BlendDst = kBlendZero;
  } else if (Contains(FLine, "blend")) {
    FWork.BlendSrc = kBlendSrcAlpha;
    FWork.BlendDst = kBlendOneMinusSrcAlpha;
  } else {
    std::string source = "gl_dst_color", destination = "gl_zero";
    const std::size_t s = FindBlank(FLine, 0);
    if (s != std::string::npos) {
      source = Trim(std::string_view(FLine).substr(0, s + 1));
      destination = Trim(std::string_view(FLine).substr(s));
    }
    FWork.BlendSrc = Factor(SourceFactorNamed(source), source);
    FWork.BlendDst = Factor(DestinationFactorNamed(destination), destination);
  }
}

int32_t TShaderReader::Factor(const std::optional<int32_t>& named, const std::string& name) {
  if (named) return *named;
  Note("unknown blend mode '" + name + "', substituting GL_ONE");
  return kBlendOne;
}

} // namespace

bool ParseShader(const std::string& path, const std::string& name, const std::string& stem, int surface,
                 uint32_t source, TShaderFileObj& materials, TShaderLines* lines) {
  // 1.
  std::vector<std::string> normalised = NormalisedLines(path);
  if (lines) *lines = TShaderLines{};
  materials.at(static_cast<std::size_t>(surface)).Notes.clear();
  TShaderReader reader(normalised, name, surface, source, materials, lines);
  const bool found = reader.Parse(stem);
  if (lines) lines->Lines = std::move(normalised);
  return found;
}
