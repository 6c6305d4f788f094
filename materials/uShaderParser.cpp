#include "materials/uShaderParser.h"

#include "materials/uTextRules.h"

#include <string_view>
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

// Factor names of an explicit blendfunc; an unknown name leaves the factor.
void SetSourceFactor(const std::string& name, int32_t& factor) {
  if (name == "gl_one") factor = 1;
  else if (name == "gl_zero") factor = 0;
  else if (name == "gl_dst_color") factor = 774;
  else if (name == "gl_one_minus_dst_color") factor = 775;
  else if (name == "gl_src_alpha") factor = 770;
  else if (name == "gl_one_minus_src_alpha") factor = 771;
}

void SetDestinationFactor(const std::string& name, int32_t& factor) {
  if (name == "gl_one") factor = 1;
  else if (name == "gl_zero") factor = 0;
  else if (name == "gl_src_color") factor = 768;
  else if (name == "gl_one_minus_src_color") factor = 769;
  else if (name == "gl_src_alpha") factor = 770;
  else if (name == "gl_one_minus_src_alpha") factor = 771;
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
  // 2.
  const std::string slashedStem = SlashForm(stem);
  const auto namesShader = [&](const std::string& line) {
    return line == FName || line == stem || line == slashedStem;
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
  FWork.Cull = 4;
  FWork.BlendSrc = 774;
  FWork.BlendDst = 0;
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
    if (Contains(FLine, "disable") || Contains(FLine, "none") || Contains(FLine, "twosided")) FWork.Cull = 0;
    else if (Contains(FLine, "front")) FWork.Cull = 3;
    else if (Contains(FLine, "back")) FWork.Cull = 4;
  }
  if (Contains(FLine, "qer_alphafunc")) {
    // Three independent tests: the last one that applies wins.
    const std::string argument = TextAfter(FLine, "qer_alphafunc");
    if (Contains(argument, "less")) FWork.AlphaFunc = 2;
    if (Contains(argument, "gequal")) FWork.AlphaFunc = 3;
    if (Contains(argument, "greater")) FWork.AlphaFunc = 1;
  }
  if (Contains(FLine, "implicitmap")) {
    ApplyImplicit("implicitmap");
    FWork.BlendSrc = 774;
    FWork.BlendDst = 0;
  }
  if (Contains(FLine, "implicitmask")) {
    ApplyImplicit("implicitmask");
    FWork.BlendSrc = 770;
    FWork.BlendDst = 771;
    FWork.AlphaFunc = 1;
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
    const std::string argument = TextAfter(FLine, "alphafunc");
    if (argument == "gt0") FWork.AlphaFunc = 1;
    else if (argument == "lt128") FWork.AlphaFunc = 2;
    else if (argument == "ge128") FWork.AlphaFunc = 3;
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
    FWork.BlendSrc = 1;
    FWork.BlendDst = 1;
  } else if (Contains(FLine, "filter")) {
    FWork.BlendSrc = 774;
    FWork.BlendDst = 0;
  } else if (Contains(FLine, "blend")) {
    FWork.BlendSrc = 770;
    FWork.BlendDst = 771;
  } else {
    std::string source = "gl_dst_color", destination = "gl_zero";
    const std::size_t s = FindBlank(FLine, 0);
    if (s != std::string::npos) {
      source = Trim(std::string_view(FLine).substr(0, s + 1));
      destination = Trim(std::string_view(FLine).substr(s));
    }
    SetSourceFactor(source, FWork.BlendSrc);
    SetDestinationFactor(destination, FWork.BlendDst);
  }
}

} // namespace

bool ParseShader(const std::string& path, const std::string& name, const std::string& stem, int surface,
                 uint32_t source, TShaderFileObj& materials, TShaderLines* lines) {
  // 1.
  std::vector<std::string> normalised = NormalisedLines(path);
  if (lines) *lines = TShaderLines{};
  TShaderReader reader(normalised, name, surface, source, materials, lines);
  const bool found = reader.Parse(stem);
  if (lines) lines->Lines = std::move(normalised);
  return found;
}
