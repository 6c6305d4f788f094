// pelorim-cli materials: for a model, what the Surfaces page would show for
// every surface — where its material came from, its stages, and where each
// stage's image was found — with the textures created for real.

#include "cli/CliAll.h"
#include "cli/CliGL.h"
#include "cli/CliJson.h"
#include "cli/CliSession.h"
#include "cli/Commands.h"
#include "materials/uMaterialSummary.h"
#include "model/GameLimits.h"
#include "materials/uShaderEffects.h"
#include "materials/uSkin.h"
#include "materials/uStageCodes.h"
#include "materials/uTextRules.h"
#include "model/uMD3.h"

#include <QGuiApplication>

#include <algorithm>
#include <exception>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>

namespace {

struct TMaterialsArgs {
  bool Json = false;
  bool Strict = false;
  TMaterialArgs Model;
  TAllArgs All;
};

std::optional<TMaterialsArgs> ParseMaterialsArgs(const std::vector<std::string>& args, std::string& error) {
  TMaterialsArgs parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--json") {
      parsed.Json = true;
    } else if (args[i] == "--strict") {
      parsed.Strict = true;
    } else {
      int taken = TakeAllOption(args, i, parsed.All, error);
      if (taken == 0) taken = TakeMaterialOption(args, i, parsed.Model, error);
      if (taken < 0) return std::nullopt;
      if (taken == 0) {
        error = "unexpected argument \"" + args[i] + "\"";
        return std::nullopt;
      }
    }
  }
  error = CheckAllArgs(parsed.All, parsed.Model);
  if (error.empty() && !parsed.All.All && !parsed.Model.HasSource) error = "no model given";
  if (!error.empty()) return std::nullopt;
  return parsed;
}

struct TSurfaceReport {
  std::string Name;
  std::vector<std::string> ShaderNames;
  std::string Skin;
  std::string ShaderNameFound;
  std::string ShaderFile;
  uint32_t Source = 0;
  const std::vector<TShaderTexture>* Stages = nullptr;
  const std::vector<TStageImageSource>* Images = nullptr;
  const TShaderEffects* Effects = nullptr; // null when the shader script gave none
  const std::vector<std::string>* Notes = nullptr; // the game's warnings about the shader
};

std::vector<TSurfaceReport> Reports(TCliSession& session) {
  static const std::vector<TShaderTexture> noStages;
  static const std::vector<TStageImageSource> noImages;
  static const std::vector<std::string> noNotes;
  std::vector<TSurfaceReport> reports;
  const std::vector<TSurfaceResolution>& resolved = session.Resolver().Resolutions();
  for (std::size_t i = 0; i < Model.Header.Surfaces.size(); ++i) {
    const TSurface& surface = Model.Header.Surfaces[i];
    TSurfaceReport r;
    r.Name = NameFromField(surface.Name);
    for (const TMD3Shader& shader : surface.Shaders) r.ShaderNames.push_back(NameFromField(shader.Name));
    if (const TSkinRec* entry = FindSkinEntry(Skin, LowerCase(r.Name))) r.Skin = entry->Shader;
    if (i < session.ShaderNameFound.Lines.size()) r.ShaderNameFound = session.ShaderNameFound.Lines[i];
    if (i < session.ShaderFile.Lines.size()) r.ShaderFile = session.Shown(session.ShaderFile.Lines[i]);
    r.Source = i < Materials.size() ? Materials[i].Source : 0;
    r.Stages = i < Materials.size() ? &Materials[i].Textures : &noStages;
    r.Images = i < resolved.size() ? &resolved[i].Images : &noImages;
    r.Notes = i < Materials.size() ? &Materials[i].Notes : &noNotes;
    r.Effects = ShaderEffectsOf(MaterialEffects, Materials, i);
    reports.push_back(std::move(r));
  }
  return reports;
}

std::string ImageOf(const TSurfaceReport& r, std::size_t stage) {
  return stage < r.Images->size() ? StageImageText((*r.Images)[stage]) : std::string();
}

std::vector<std::string> Shown(const std::vector<std::string>& names) {
  std::vector<std::string> shown;
  for (const std::string& name : names) shown.push_back(ShownName(name));
  return shown;
}

// ---------------------------------------------------------------------------
// The effects as JSON: only what the script gave.

// Members "key": value of one JSON object, in order.
class TJsonObject {
public:
  TJsonObject& Add(const char* key, const std::string& value) {
    FText += (FText.empty() ? "" : ", ") + JsonString(key) + ": " + value;
    return *this;
  }
  std::string Text() const { return "{" + FText + "}"; }

private:
  std::string FText;
};

std::string JsonList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
  return out + "]";
}

std::string JsonVector(const TFloat3& v) { return JsonNumbers(v.data(), v.size()); }

std::string JsonWave(const TWave& wave) {
  return TJsonObject()
      .Add("func", JsonString(NameOf(wave.Func)))
      .Add("base", JsonNumber(wave.Base))
      .Add("amplitude", JsonNumber(wave.Amplitude))
      .Add("phase", JsonNumber(wave.Phase))
      .Add("frequency", JsonNumber(wave.Frequency))
      .Text();
}

std::string JsonTcMod(const TTcMod& mod) {
  TJsonObject object;
  object.Add("kind", JsonString(NameOf(mod.Kind)));
  switch (mod.Kind) {
  case ETcMod::Scroll:
  case ETcMod::Scale:
    object.Add("s", JsonNumber(mod.S)).Add("t", JsonNumber(mod.T));
    break;
  case ETcMod::Rotate:
    object.Add("degrees", JsonNumber(mod.Degrees));
    break;
  case ETcMod::Stretch:
  case ETcMod::Turb:
    object.Add("wave", JsonWave(mod.Wave));
    break;
  case ETcMod::Transform: {
    const float matrix[] = {mod.M00, mod.M01, mod.M10, mod.M11}, translate[] = {mod.T0, mod.T1};
    object.Add("matrix", JsonNumbers(matrix, 4)).Add("translate", JsonNumbers(translate, 2));
    break;
  }
  }
  return object.Text();
}

// An rgbGen or alphaGen: its kind, with the value of a const one under
// valueKey and the wave of a wave one.
template <class TGenerator>
std::string JsonGenerator(const TGenerator& gen, const char* valueKey, const std::string& value) {
  using EKind = decltype(gen.Kind);
  TJsonObject object;
  object.Add("kind", JsonString(NameOf(gen.Kind)));
  if (gen.Kind == EKind::Const) object.Add(valueKey, value);
  if (gen.Kind == EKind::Wave) object.Add("wave", JsonWave(gen.Wave));
  return object.Text();
}

std::string JsonStageEffects(const TStageEffects& stage) {
  TJsonObject object;
  if (stage.TcGen.Kind != ETcGen::Base) {
    TJsonObject gen;
    gen.Add("kind", JsonString(NameOf(stage.TcGen.Kind)));
    if (stage.TcGen.Kind == ETcGen::Vector) gen.Add("s", JsonVector(stage.TcGen.S)).Add("t", JsonVector(stage.TcGen.T));
    object.Add("tcGen", gen.Text());
  }
  if (!stage.TcMods.empty()) {
    std::vector<std::string> mods;
    for (const TTcMod& mod : stage.TcMods) mods.push_back(JsonTcMod(mod));
    object.Add("tcMods", JsonList(mods));
  }
  if (stage.RgbGen.Kind != ERgbGen::Default)
    object.Add("rgbGen", JsonGenerator(stage.RgbGen, "color", JsonVector(stage.RgbGen.Const)));
  if (stage.AlphaGen.Kind != EAlphaGen::Default)
    object.Add("alphaGen", JsonGenerator(stage.AlphaGen, "value", JsonNumber(stage.AlphaGen.Const)));
  if (!stage.AnimMap.Frames.empty()) {
    std::vector<std::string> textured;
    for (std::size_t k = 0; k < stage.AnimMap.Frames.size(); ++k)
      textured.push_back(JsonBool(k < stage.AnimMap.TextureIds.size() && stage.AnimMap.TextureIds[k] != 0));
    object.Add("animMap", TJsonObject()
                              .Add("frequency", JsonNumber(stage.AnimMap.Frequency))
                              .Add("frames", JsonStrings(Shown(stage.AnimMap.Frames)))
                              .Add("textured", JsonList(textured))
                              .Text());
  }
  if (stage.BlendFunc) object.Add("blendFunc", JsonBool(true));
  if (stage.DepthWrite) object.Add("depthWrite", JsonBool(true));
  if (stage.DepthFuncEqual) object.Add("depthFunc", JsonString("equal"));
  if (stage.AlphaFunc != kAlphaFuncNone) object.Add("alphaFunc", JsonString(AlphaFuncName(stage.AlphaFunc)));
  return object.Text();
}

std::string JsonDeform(const TDeform& deform) {
  TJsonObject object;
  object.Add("kind", JsonString(NameOf(deform.Kind)));
  switch (deform.Kind) {
  case EDeform::Wave:
    object.Add("spread", JsonNumber(deform.Spread)).Add("wave", JsonWave(deform.Wave));
    break;
  case EDeform::Normal:
    object.Add("amplitude", JsonNumber(deform.Wave.Amplitude)).Add("frequency", JsonNumber(deform.Wave.Frequency));
    break;
  case EDeform::Bulge:
    object.Add("width", JsonNumber(deform.BulgeWidth))
        .Add("height", JsonNumber(deform.BulgeHeight))
        .Add("speed", JsonNumber(deform.BulgeSpeed));
    break;
  case EDeform::Move:
    object.Add("vector", JsonVector(deform.Move)).Add("wave", JsonWave(deform.Wave));
    break;
  case EDeform::AutoSprite:
  case EDeform::AutoSprite2:
    break;
  }
  return object.Text();
}

// The shader's own effects and the sort it draws with.
std::string JsonShaderEffects(const TShaderEffects& effects) {
  TJsonObject object;
  if (!effects.Deforms.empty()) {
    std::vector<std::string> deforms;
    for (const TDeform& deform : effects.Deforms) deforms.push_back(JsonDeform(deform));
    object.Add("deforms", JsonList(deforms));
  }
  if (effects.PolygonOffset) object.Add("polygonOffset", JsonBool(true));
  object.Add("sort", JsonNumber(ShaderSort(effects)));
  return object.Text();
}

// The model's JSON object, without a final line break.
std::string JsonReport(const std::string& model, const std::vector<TSurfaceReport>& reports) {
  std::ostringstream out;
  out << "{\n  \"model\": " << JsonString(model) << ",\n  \"surfaces\": [";
  for (std::size_t i = 0; i < reports.size(); ++i) {
    const TSurfaceReport& r = reports[i];
    out << (i ? ",\n    " : "\n    ") << "{\"name\": " << JsonString(ShownName(r.Name))
              << ", \"shaderNames\": " << JsonStrings(Shown(r.ShaderNames)) << ", \"skin\": " << JsonString(ShownName(r.Skin))
              << ", \"shaderNameFound\": " << JsonString(ShownName(r.ShaderNameFound))
              << ", \"shaderFile\": " << JsonString(ShownName(r.ShaderFile)) << ", \"source\": " << r.Source
              << ", \"stages\": [";
    for (std::size_t j = 0; j < r.Stages->size(); ++j) {
      const TShaderTexture& t = (*r.Stages)[j];
      out << (j ? ",\n      " : "\n      ") << "{\"name\": " << JsonString(ShownName(t.Name))
                << ", \"cull\": " << int(t.Cull) << ", \"blendSrc\": " << t.BlendSrc << ", \"blendDst\": " << t.BlendDst
                << ", \"alphaFunc\": " << int(t.AlphaFunc) << ", \"environmentMap\": " << JsonBool(t.EnvironmentMap)
                << ", \"clamp\": " << JsonBool(t.Clamp) << ", \"animMap\": " << JsonBool(t.AnimMap)
                << ", \"videoMap\": " << JsonBool(t.VideoMap) << ", \"lightMap\": " << JsonBool(t.LightMap)
                << ", \"whiteImage\": " << JsonBool(t.WhiteImage) << ", \"hasAlpha\": " << JsonBool(t.HasAlpha)
                << ", \"textured\": " << JsonBool(t.TextureId != 0)
                << ", \"image\": " << JsonString(ShownName(ImageOf(r, j)));
      if (r.Effects) out << ", \"effects\": " << JsonStageEffects(r.Effects->Stages[j]);
      out << "}";
    }
    out << (r.Stages->empty() ? "]" : "\n    ]");
    if (r.Effects) out << ", \"effects\": " << JsonShaderEffects(*r.Effects);
    out << ", \"notes\": " << JsonStrings(Shown(*r.Notes));
    out << "}";
  }
  out << (reports.empty() ? "]\n" : "\n  ]\n") << "}";
  return out.str();
}

std::string SourceText(uint32_t source) {
  const std::pair<uint32_t, const char*> bits[] = {
      {sfSurfaceName, "named after the surface"}, {sfSkin, "skin"}, {sfShaderList, "shader list"},
      {sfShader, "shader"}, {sfTexture, "image without a shader"}, {sfGame, "game"}, {sfArchive, "archive"}};
  std::string text;
  for (const auto& [bit, name] : bits)
    if (source & bit) text += (text.empty() ? "" : ", ") + std::string(name);
  return text.empty() ? "nothing found (drawn with the default image)" : text;
}

void PrintText(const std::string& model, const std::vector<TSurfaceReport>& reports) {
  std::cout << "Model " << model << "\n";
  for (std::size_t i = 0; i < reports.size(); ++i) {
    const TSurfaceReport& r = reports[i];
    std::cout << "\nSurface " << i << ": " << ShownName(r.Name) << "\n";
    for (const std::string& name : r.ShaderNames) std::cout << "  MD3 shader  " << ShownName(name) << "\n";
    if (!r.Skin.empty()) std::cout << "  skin        " << ShownName(r.Skin) << "\n";
    if (!r.ShaderNameFound.empty())
      std::cout << "  shader      " << ShownName(r.ShaderNameFound) << "  in " << ShownName(r.ShaderFile) << "\n";
    std::cout << "  source      " << SourceText(r.Source) << "\n";
    for (const std::string& note : *r.Notes) std::cout << "  note        " << ShownName(note) << "\n";
    for (std::size_t j = 0; j < r.Stages->size(); ++j) {
      const TShaderTexture& t = (*r.Stages)[j];
      std::cout << "  stage " << j << "     " << (t.Name.empty() ? std::string("(no map)") : ShownName(t.Name));
      if (t.TextureId != 0)
        std::cout << "  <- " << ShownName(ImageOf(r, j));
      else if (StageImageMissing(t))
        std::cout << "  MISSING: no image found";
      std::cout << "\n";
    }
  }
}

// One model of a whole-game run: what is missing, or why it was not loaded.
struct TModelRow {
  std::string Model;
  std::string Failure;
  TMaterialCount Count;
};

// The table of the models with something missing, then the whole game's count.
void PrintAllText(const std::vector<TModelRow>& rows, std::size_t models, const TMaterialCount& total,
                  std::size_t invalid) {
  std::size_t width = 5;
  for (const TModelRow& row : rows) width = std::max(width, row.Model.size());
  if (!rows.empty()) {
    std::cout << std::left << std::setw(static_cast<int>(width)) << "Model" << std::right
              << "  Surfaces  Shaders not found  Images missing\n";
    for (const TModelRow& row : rows) {
      std::cout << std::left << std::setw(static_cast<int>(width)) << row.Model << std::right;
      if (!row.Failure.empty())
        std::cout << "  not loaded: " << row.Failure << "\n";
      else
        std::cout << "  " << std::setw(8) << row.Count.Surfaces << "  " << std::setw(17) << row.Count.NothingFound << "  "
                  << std::setw(14) << row.Count.ImagesMissing << "\n";
    }
    std::cout << "\n";
  }
  std::cout << Counted(models, "model", "models");
  if (total.Surfaces != 0) std::cout << ", " << MaterialSummary(total);
  if (invalid != 0) std::cout << "; " << Counted(invalid, "model", "models") << " not loaded";
  std::cout << "\n";
}

std::string JsonSummary(std::size_t models, const TMaterialCount& total, std::size_t invalid) {
  return TJsonObject()
      .Add("models", std::to_string(models))
      .Add("surfaces", std::to_string(total.Surfaces))
      .Add("missingShaders", std::to_string(total.NothingFound))
      .Add("missingImages", std::to_string(total.ImagesMissing))
      .Add("invalidModels", std::to_string(invalid))
      .Text();
}

// Every model of the game and the map archives, each as the single-model
// command reports it.
int RunAll(const TMaterialsArgs& args) {
  TTexturedSession textured;
  std::vector<std::string> objects;
  std::vector<TModelRow> rows;
  TMaterialCount total;
  std::size_t models = 0, invalid = 0;
  std::string error;
  try {
    int code = textured.Make(64, 64, error) ? textured.Session->Prepare(args.Model, true, error) : 2;
    if (code != 0) {
      std::cerr << "pelorim-cli materials: " << textured.Shown(error) << "\n";
      return code;
    }
    TCliSession& session = *textured.Session;
    ForEachModel(session, args.All.Maps, [&](const TLoadRequest& source, const std::string& failure) {
      const std::string shown = session.DisplayPathOf(source);
      ++models;
      if (!failure.empty()) {
        ++invalid;
        rows.push_back({shown, failure, {}});
        objects.push_back(TJsonObject().Add("model", JsonString(shown)).Add("error", JsonString(failure)).Text());
        return;
      }
      const TMaterialCount count = CountMaterials(Materials, Model.Header.Surfaces.size());
      total.Surfaces += count.Surfaces;
      total.NothingFound += count.NothingFound;
      total.ImagesMissing += count.ImagesMissing;
      if (!count.AllFound()) rows.push_back({shown, {}, count});
      if (args.Json) objects.push_back(JsonReport(shown, Reports(session)));
    });
  } catch (const std::exception& e) {
    std::cerr << "pelorim-cli materials: " << textured.Shown(e.what()) << "\n";
    return 2;
  }
  if (args.Json)
    std::cout << "{\"models\": " << JsonList(objects) << ",\n\"summary\": " << JsonSummary(models, total, invalid) << "}\n";
  else
    PrintAllText(rows, models, total, invalid);
  if (!std::cout.flush()) return 2;
  if (args.Strict && (!total.AllFound() || invalid != 0)) return 3;
  return 0;
}

} // namespace

std::string MaterialsUsage() {
  return std::string("usage: pelorim-cli materials [--json] [--strict] ") + kMaterialOptionsUsage +
         "\n       pelorim-cli materials [--json] [--strict] " + kAllOptionsUsage + "\n";
}

int RunMaterials(const std::vector<std::string>& args) {
  std::string error;
  const std::optional<TMaterialsArgs> parsed = ParseMaterialsArgs(args, error);
  if (!parsed) {
    std::cerr << "pelorim-cli materials: " << error << "\n" << MaterialsUsage();
    return 2;
  }
  if (!HasDisplay()) {
    std::cerr << "pelorim-cli materials: needs an X display (on a headless machine: xvfb-run -a pelorim-cli ...)\n";
    return 2;
  }
  int argc = 1;
  char name[] = "pelorim-cli";
  char* argv[] = {name, nullptr};
  QGuiApplication application(argc, argv);
  if (parsed->All.All) return RunAll(*parsed);

  TTexturedSession textured;
  try {
    const int code = textured.Make(64, 64, error) ? textured.Session->Open(parsed->Model, error) : 2;
    if (code != 0) {
      std::cerr << "pelorim-cli materials: " << textured.Shown(error) << "\n";
      return code;
    }
  } catch (const std::exception& e) {
    std::cerr << "pelorim-cli materials: " << textured.Shown(e.what()) << "\n";
    return 2;
  }
  TCliSession& session = *textured.Session;
  // Surfaces the game of the base folder would refuse are reported all the
  // same, and said so.
  for (const std::string& warning : VertexLimitWarnings(Model.Header, session.Game().Folders().Base))
    std::cerr << "pelorim-cli materials: " << warning << "\n";
  const std::vector<TSurfaceReport> reports = Reports(session);
  if (parsed->Json)
    std::cout << JsonReport(session.DisplayPath, reports) << "\n";
  else
    PrintText(session.DisplayPath, reports);
  const TMaterialCount count = CountMaterials(Materials, Model.Header.Surfaces.size());
  if (!parsed->Json && count.Surfaces != 0) std::cout << "\n" << MaterialSummary(count) << "\n";
  if (!std::cout.flush()) return 2;
  // Strict: a surface drawn with the default image fails as much as a stage without its image.
  if (parsed->Strict && !count.AllFound()) return 3;
  return 0;
}
