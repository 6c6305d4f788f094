// pelorim-cli materials: for a model, what the Surfaces page would show for
// every surface — where its material came from, its stages, and where each
// stage's image was found — with the textures created for real.

#include "cli/CliAll.h"
#include "cli/CliError.h"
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

#include <algorithm>
#include <exception>
#include <iomanip>
#include <iostream>
#include <optional>

namespace {

// One surface's findings. The pointers borrow from Materials, MaterialEffects and the session's
// resolver, so a report must be used up before another model is loaded. After Reports, only
// Effects may be null.
struct TSurfaceReport {
  std::string Name;
  std::vector<std::string> ShaderNames;
  std::string Skin;
  std::string ShaderNameFound;
  std::string ShaderFile;
  // A set of sf bits that SourceText turns into words; 0 means that nothing was found.
  uint32_t Source = 0;
  const std::vector<TShaderTexture>* Stages = nullptr;
  const std::vector<TStageImageSource>* Images = nullptr;
  const TShaderEffects* Effects = nullptr; // null when the shader script gave none
  const std::vector<std::string>* Notes = nullptr; // the game's warnings about the shader
  std::string Refused; // why the game refused the shader (RefusalLine)
};

// Builds one report for each surface of the loaded model, in header order. The parallel lists are
// matched by index, and each has its own length check, so a list that is too short gives empty
// values instead of a read past its end.
std::vector<TSurfaceReport> Reports(TCliSession& session) {
  // Static, because the reports keep pointers to these after the function returns. They stand in
  // for missing lists, which lets the printing code dereference Stages, Images and Notes without a
  // null check.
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
    // The skin is searched with the lower-cased surface name, while r.Name keeps the spelling of
    // the file for display. Without an entry Skin stays empty, and the text report leaves its line
    // out.
    if (const TSkinRec* entry = FindSkinEntry(Skin, LowerCase(r.Name))) r.Skin = entry->Shader;
    if (i < session.ShaderNameFound.Lines.size()) r.ShaderNameFound = session.ShaderNameFound.Lines[i];
    if (i < session.ShaderFile.Lines.size()) r.ShaderFile = session.Shown(session.ShaderFile.Lines[i]);
    // A surface beyond the end of Materials gets 0 and is thus reported like one for which nothing
    // was found.
    r.Source = i < Materials.size() ? Materials[i].Source : 0;
    r.Stages = i < Materials.size() ? &Materials[i].Textures : &noStages;
    r.Images = i < resolved.size() ? &resolved[i].Images : &noImages;
    r.Notes = i < Materials.size() ? &Materials[i].Notes : &noNotes;
    if (i < Materials.size()) r.Refused = RefusalLine(Materials[i]);
    r.Effects = ShaderEffectsOf(MaterialEffects, Materials, i);
    reports.push_back(std::move(r));
  }
  return reports;
}

// The image list may be shorter than the stage list; a stage beyond its end gives an empty text.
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

QJsonArray JsonVector(const TFloat3& v) { return JsonNumbers(v.data(), v.size()); }

QJsonObject JsonWave(const TWave& wave) {
  return {{"func", JsonText(NameOf(wave.Func))},
          {"base", JsonNumber(wave.Base)},
          {"amplitude", JsonNumber(wave.Amplitude)},
          {"phase", JsonNumber(wave.Phase)},
          {"frequency", JsonNumber(wave.Frequency)}};
}

// Writes the kind and then just the values that this kind uses, so a reader of the JSON must look
// at "kind" before expecting other keys. Swap has no values of its own.
QJsonObject JsonTcMod(const TTcMod& mod) {
  QJsonObject object{{"kind", JsonText(NameOf(mod.Kind))}};
  switch (mod.Kind) {
  case ETcMod::Scroll:
  case ETcMod::Scale:
    object["s"] = JsonNumber(mod.S);
    object["t"] = JsonNumber(mod.T);
    break;
  case ETcMod::Rotate:
    object["degrees"] = JsonNumber(mod.Degrees);
    break;
  case ETcMod::Stretch:
  case ETcMod::Turb:
    object["wave"] = JsonWave(mod.Wave);
    break;
  case ETcMod::Transform: {
    // The matrix is written flat in the order M00, M01, M10, M11. The counts passed to JsonNumbers
    // must match the lengths of these two arrays.
    const float matrix[] = {mod.M00, mod.M01, mod.M10, mod.M11}, translate[] = {mod.T0, mod.T1};
    object["matrix"] = JsonNumbers(matrix, 4);
    object["translate"] = JsonNumbers(translate, 2);
    break;
  }
  case ETcMod::Swap:
    break;
  }
  return object;
}

// An rgbGen or alphaGen: its kind, with the value of a const one under
// valueKey and the wave of a wave one.
template <class TGenerator>
QJsonObject JsonGenerator(const TGenerator& gen, const char* valueKey, const QJsonValue& value) {
  using EKind = decltype(gen.Kind);
  // EKind follows the generator's own enum, so one template serves RgbGen and AlphaGen; both enums
  // need a Const and a Wave entry. The caller works out value for every kind, and it is dropped
  // here unless the kind is Const.
  QJsonObject object{{"kind", JsonText(NameOf(gen.Kind))}};
  if (gen.Kind == EKind::Const) object[valueKey] = value;
  if (gen.Kind == EKind::Wave) object["wave"] = JsonWave(gen.Wave);
  return object;
}

// Writes only what departs from the defaults, so a stage without effects gives an empty object and
// a missing key means the default.
QJsonObject JsonStageEffects(const TStageEffects& stage) {
  QJsonObject object;
  if (stage.TcGen.Kind != ETcGen::Base) {
    QJsonObject gen{{"kind", JsonText(NameOf(stage.TcGen.Kind))}};
    if (stage.TcGen.Kind == ETcGen::Vector) {
      gen["s"] = JsonVector(stage.TcGen.S);
      gen["t"] = JsonVector(stage.TcGen.T);
    }
    object["tcGen"] = gen;
  }
  // An array, because the order of the changes matters: doubling a coordinate of 1 and then adding
  // 0.5 gives 2.5, while adding first and then doubling gives 3.
  if (!stage.TcMods.empty()) {
    QJsonArray mods;
    for (const TTcMod& mod : stage.TcMods) mods.append(JsonTcMod(mod));
    object["tcMods"] = mods;
  }
  if (stage.RgbGen.Kind != ERgbGen::Default)
    object["rgbGen"] = JsonGenerator(stage.RgbGen, "color", JsonVector(stage.RgbGen.Const));
  if (stage.AlphaGen.Kind != EAlphaGen::Default)
    object["alphaGen"] = JsonGenerator(stage.AlphaGen, "value", JsonNumber(stage.AlphaGen.Const));
  if (!stage.AnimMap.Frames.empty()) {
    QJsonArray textured;
    // Gives one true or false per frame, in step with "frames". The id list may be shorter, and id
    // 0 means no texture: 3 frames with the ids 5 and 0 give true, false, false.
    for (std::size_t k = 0; k < stage.AnimMap.Frames.size(); ++k)
      textured.append(k < stage.AnimMap.TextureIds.size() && stage.AnimMap.TextureIds[k] != 0);
    object["animMap"] = QJsonObject{{"frequency", JsonNumber(stage.AnimMap.Frequency)},
                                    {"frames", JsonTexts(Shown(stage.AnimMap.Frames))},
                                    {"textured", textured}};
  }
  if (stage.BlendFunc) object["blendFunc"] = true;
  if (stage.DepthWrite) object["depthWrite"] = true;
  if (stage.DepthFuncEqual) object["depthFunc"] = "equal";
  if (stage.AlphaFunc != kAlphaFuncNone) object["alphaFunc"] = JsonText(AlphaFuncName(stage.AlphaFunc));
  return object;
}

QJsonObject JsonDeform(const TDeform& deform) {
  QJsonObject object{{"kind", JsonText(NameOf(deform.Kind))}};
  switch (deform.Kind) {
  case EDeform::Wave:
    object["spread"] = JsonNumber(deform.Spread);
    object["wave"] = JsonWave(deform.Wave);
    break;
  // This kind keeps its two numbers in the Wave member but uses no other part of it, so they are
  // written directly and not as a "wave" object.
  case EDeform::Normal:
    object["amplitude"] = JsonNumber(deform.Wave.Amplitude);
    object["frequency"] = JsonNumber(deform.Wave.Frequency);
    break;
  case EDeform::Bulge:
    object["width"] = JsonNumber(deform.BulgeWidth);
    object["height"] = JsonNumber(deform.BulgeHeight);
    object["speed"] = JsonNumber(deform.BulgeSpeed);
    break;
  case EDeform::Move:
    object["vector"] = JsonVector(deform.Move);
    object["wave"] = JsonWave(deform.Wave);
    break;
  // These kinds carry no values; the "kind" key says it all.
  case EDeform::AutoSprite:
  case EDeform::AutoSprite2:
    break;
  }
  return object;
}

// The shader's own effects and the sort it draws with.
QJsonObject JsonShaderEffects(const TShaderEffects& effects) {
  QJsonObject object;
  if (!effects.Deforms.empty()) {
    QJsonArray deforms;
    for (const TDeform& deform : effects.Deforms) deforms.append(JsonDeform(deform));
    object["deforms"] = deforms;
  }
  if (effects.PolygonOffset) object["polygonOffset"] = true;
  // Written even when the shader has no other effect, and worked out by ShaderSort instead of
  // being copied from a field.
  object["sort"] = JsonNumber(ShaderSort(effects));
  return object;
}

// The index j must be below the number of r.Stages.
QJsonObject JsonStage(const TSurfaceReport& r, std::size_t j) {
  const TShaderTexture& t = (*r.Stages)[j];
  QJsonObject stage = StageJson(t);
  stage["hasAlpha"] = t.HasAlpha;
  stage["textured"] = t.TextureId != 0;
  stage["image"] = JsonText(ShownName(ImageOf(r, j)));
  // Effects->Stages is read with the index of the material's stage, so the two lists must run in
  // step, with an effects entry for each stage.
  if (r.Effects) stage["effects"] = JsonStageEffects(r.Effects->Stages[j]);
  return stage;
}

// The model's JSON object.
QJsonObject JsonReport(const std::string& model, const TEngineRules& rules, const std::vector<TSurfaceReport>& reports) {
  // The single-model command and the whole-game run both build their objects here, so a change to
  // the keys shows up in both outputs.
  QJsonArray surfaces;
  for (const TSurfaceReport& r : reports) {
    QJsonArray stages;
    for (std::size_t j = 0; j < r.Stages->size(); ++j) stages.append(JsonStage(r, j));
    QJsonObject surface{{"name", JsonText(ShownName(r.Name))},
                        {"shaderNames", JsonTexts(Shown(r.ShaderNames))},
                        {"skin", JsonText(ShownName(r.Skin))},
                        {"shaderNameFound", JsonText(ShownName(r.ShaderNameFound))},
                        {"shaderFile", JsonText(ShownName(r.ShaderFile))},
                        {"source", JsonInteger(r.Source)},
                        {"stages", stages},
                        {"notes", JsonTexts(Shown(*r.Notes))},
                        {"refused", JsonText(ShownName(r.Refused))}};
    // Unlike the keys above, which are present even when empty, "effects" is left out when the
    // script gave none.
    if (r.Effects) surface["effects"] = JsonShaderEffects(*r.Effects);
    surfaces.append(surface);
  }
  return {{"model", JsonText(model)},
          {"engine", JsonText(std::string(rules.Id))},
          {"rules", JsonText(std::string(rules.Title))},
          {"surfaces", surfaces}};
}

std::string SourceText(uint32_t source) {
  // The order of this table, not the value of the bits, sets the order of the words: sfArchive,
  // sfShader and sfSkin together read "skin, shader, archive".
  const std::pair<uint32_t, const char*> bits[] = {
      {sfSurfaceName, "named after the surface"}, {sfSkin, "skin"}, {sfShaderList, "shader list"},
      {sfShader, "shader"}, {sfTexture, "image without a shader"}, {sfGame, "game"}, {sfArchive, "archive"}};
  std::string text;
  for (const auto& [bit, name] : bits)
    if (source & bit) text += (text.empty() ? "" : ", ") + std::string(name);
  // The text stays empty for 0, and also for a value whose bits are all absent from the table.
  return text.empty() ? "nothing found (drawn with the default image)" : text;
}

void PrintText(const std::string& model, const TEngineRules& rules, const std::vector<TSurfaceReport>& reports) {
  std::cout << "Model " << model << "\n"
            << "Rules " << rules.Title << "\n";
  for (std::size_t i = 0; i < reports.size(); ++i) {
    const TSurfaceReport& r = reports[i];
    std::cout << "\nSurface " << i << ": " << ShownName(r.Name) << "\n";
    for (const std::string& name : r.ShaderNames) std::cout << "  MD3 shader  " << ShownName(name) << "\n";
    if (!r.Skin.empty()) std::cout << "  skin        " << ShownName(r.Skin) << "\n";
    // The file is printed on the same line as the shader name, so a file without a name found is
    // not shown.
    if (!r.ShaderNameFound.empty())
      std::cout << "  shader      " << ShownName(r.ShaderNameFound) << "  in " << ShownName(r.ShaderFile) << "\n";
    std::cout << "  source      " << SourceText(r.Source) << "\n";
    for (const std::string& note : *r.Notes) std::cout << "  note        " << ShownName(note) << "\n";
    if (!r.Refused.empty()) std::cout << "  refused     " << ShownName(r.Refused) << "\n";
    for (std::size_t j = 0; j < r.Stages->size(); ++j) {
      const TShaderTexture& t = (*r.Stages)[j];
      std::cout << "  stage " << j << "     " << (t.Name.empty() ? std::string("(no map)") : ShownName(t.Name));
      // A stage ends in one of three ways: with a texture, its image is named; without one, it is
      // marked MISSING if StageImageMissing says so; otherwise nothing is added, since a stage may
      // need no image file. A refused image is told apart from one that was not found.
      if (t.TextureId != 0)
        std::cout << "  <- " << ShownName(ImageOf(r, j));
      else if (StageImageMissing(t))
        std::cout << (j < r.Images->size() && (*r.Images)[j].Refused
                          ? "  MISSING: refused, a side is not a power of two (" + ShownName(ImageOf(r, j)) + ")"
                          : std::string("  MISSING: no image found"));
      std::cout << "\n";
    }
  }
}

// One model of a whole-game run: what is missing, or why it was not loaded.
struct TModelRow {
  std::string Model;
  // When this is not empty the model was not loaded; Count is then left at its defaults and the
  // table prints the reason in place of the numbers.
  std::string Failure;
  TMaterialCount Count;
};

// The table of the models with something missing, then the whole game's count.
void PrintAllText(const std::vector<TModelRow>& rows, std::size_t models, const TMaterialCount& total,
                  std::size_t invalid) {
  // Starts at the length of the heading "Model", so the column is wide enough for the heading even
  // when the names are shorter. A longest name of 30 characters makes it 30.
  std::size_t width = 5;
  for (const TModelRow& row : rows) width = std::max(width, row.Model.size());
  if (!rows.empty()) {
    std::cout << std::left << std::setw(static_cast<int>(width)) << "Model" << std::right
              << "  Surfaces  Shaders not found  Images missing\n";
    // The widths 8, 17 and 14 below are the lengths of the three headings, which keeps the numbers
    // right-aligned under them. setw holds for the next item alone, but left and right persist, so
    // each row switches back to right after the name.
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
  // Left out when no surface was counted, as when every model failed to load.
  if (total.Surfaces != 0) std::cout << ", " << MaterialSummary(total);
  // The models figure already includes the failed ones: 10 models with 2 not loaded means that 8
  // were examined.
  if (invalid != 0) std::cout << "; " << Counted(invalid, "model", "models") << " not loaded";
  std::cout << "\n";
}

// "models" counts the failed models too, while the surface and missing figures cover the loaded
// ones alone.
QJsonObject JsonSummary(std::size_t models, const TMaterialCount& total, std::size_t invalid) {
  return {{"models", JsonInteger(models)},
          {"surfaces", JsonInteger(total.Surfaces)},
          {"missingShaders", JsonInteger(total.NothingFound)},
          {"missingImages", JsonInteger(total.ImagesMissing)},
          {"invalidModels", JsonInteger(invalid)}};
}

// Every model of the game and the map archives, each as the single-model
// command reports it.
int RunAll(const TReportArgs& args) {
  // One session serves the whole run. It is declared outside the try block because the catch
  // handler still needs it to word the error.
  TTexturedSession textured;
  QJsonArray objects;
  std::vector<TModelRow> rows;
  TMaterialCount total;
  std::size_t models = 0, invalid = 0;
  try {
    // Make has to succeed before textured.Session is used.
    if (std::string error; !textured.Make(64, 64, error)) throw TCliError(kExitError, error);
    textured.Session->Prepare(args.Model, true);
    TCliSession& session = *textured.Session;
    // The callback runs once per model, while Model, Materials and MaterialEffects describe that
    // model. Whatever must outlast the call is copied into rows, objects or total before it
    // returns.
    ForEachModel(session, args.All.Maps, [&](const TLoadRequest& source, const std::string& failure) {
      const std::string shown = session.DisplayPathOf(source);
      ++models;
      // A failed model gets a row and a JSON object with "error" in place of its surfaces. The
      // early return matters, because the globals read below would not describe this model.
      if (!failure.empty()) {
        ++invalid;
        rows.push_back({shown, failure, {}});
        objects.append(QJsonObject{{"model", JsonText(shown)}, {"error", JsonText(failure)}});
        return;
      }
      const TMaterialCount count = CountMaterials(Materials, Model.Header.Surfaces.size());
      total.Surfaces += count.Surfaces;
      total.NothingFound += count.NothingFound;
      total.ImagesMissing += count.ImagesMissing;
      // The text table lists the models with something missing, while the JSON below receives all
      // of them, complete or not.
      if (!count.AllFound()) rows.push_back({shown, {}, count});
      // The full reports are built for JSON alone, since the text table needs just the counts.
      // They are turned into JSON at once because their pointers do not outlast this model.
      if (args.Json) objects.append(JsonReport(shown, session.Rules(), Reports(session)));
    });
  } catch (const std::exception& e) {
    throw ShownError(e, [&textured](const std::string& text) { return textured.Shown(text); });
  }
  // Printed after the whole run, so an error on the way leaves no half-written result on the
  // output.
  if (args.Json)
    PrintJson({{"models", objects}, {"summary", JsonSummary(models, total, invalid)}});
  else
    PrintAllText(rows, models, total, invalid);
  // Models that failed to load add nothing to total, so invalid has to be tested separately.
  // Without --strict, missing materials and failed models still end with kExitDone.
  return args.Strict && (!total.AllFound() || invalid != 0) ? kExitProblems : kExitDone;
}

} // namespace

std::string MaterialsUsage() {
  return std::string("usage: pelorim-cli materials [--json] [--strict] ") + kMaterialOptionsUsage +
         "\n       pelorim-cli materials [--json] [--strict] " + kAllOptionsUsage + "\n";
}

int RunMaterials(const std::vector<std::string>& args) {
  const TReportArgs parsed = ParseReportArgs(args);
  // Created before either path makes a session and, being the earlier local, destroyed after it.
  const TGuiToolkit toolkit("materials");
  if (parsed.All.All) return RunAll(parsed);

  TTexturedSession textured;
  try {
    if (std::string error; !textured.Make(64, 64, error)) throw TCliError(kExitError, error);
    textured.Session->Open(parsed.Model);
  } catch (const std::exception& e) {
    throw ShownError(e, [&textured](const std::string& text) { return textured.Shown(text); });
  }
  // Limit warnings go to the error stream, so the JSON on standard output can still be parsed.
  TCliSession& session = *textured.Session;
  // Surfaces the game of the base folder would refuse are reported all the
  // same, and said so.
  for (const std::string& warning : VertexLimitWarnings(Model.Header, session.Rules()))
    std::cerr << "pelorim-cli materials: " << warning << "\n";
  const std::vector<TSurfaceReport> reports = Reports(session);
  if (parsed.Json)
    PrintJson(JsonReport(session.DisplayPath, session.Rules(), reports));
  else
    PrintText(session.DisplayPath, session.Rules(), reports);
  const TMaterialCount count = CountMaterials(Materials, Model.Header.Surfaces.size());
  // Skipped for JSON, where a line of text after the object would spoil the output, and for a
  // model without surfaces, where there is nothing to sum up.
  if (!parsed.Json && count.Surfaces != 0) std::cout << "\n" << MaterialSummary(count) << "\n";
  // Strict: a surface drawn with the default image fails as much as a stage without its image.
  return parsed.Strict && !count.AllFound() ? kExitProblems : kExitDone;
}
