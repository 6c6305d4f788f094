// pelorim-cli shot: loads a model as the window's load commands do, with its
// materials and textures, sets up the view as a load does, draws one frame
// through TOGL's default state and DrawFrame into an offscreen frame of the
// asked size, and writes it as PNG.

#include "cli/CliAll.h"
#include "cli/CliArgs.h"
#include "cli/CliError.h"
#include "cli/CliGL.h"
#include "cli/Commands.h"
#include "gfx/uSkyBox.h"
#include "model/uMD3.h"
#include "view/uNavigation.h"
#include "view/uPicture.h"
#include "view/uRenderer.h"

#include <QImage>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>

namespace {

struct TShotArgs {
  TMaterialArgs Model;
  TAllArgs All;
  std::string Out;
  int Width = 640;
  int Height = 480;
  int32_t Frame = 0;
  double Time = 0; // the shader clock, in seconds
  TDrawArgs Draw; // the light and the game's camera
  int Picmip = 0;  // --picmip: View > "Texture Detail"
  bool Tags = false; // a picture shows the model; its tags only when asked
  bool Sky = true;
  TVec3 Rotation{0, 0, 0}; // degrees about X, Y, Z, as a drag over the view turns it
  bool RotationGiven = false;
  bool Upright = true;     // as the window's View > "Models Upright" starts
  std::optional<TCameraPreset> Preset; // View > "Camera"'s view instead of a load's
  TOverlays Overlays;      // --wireframe, --normals, --bbox
  TBackground Background;  // --background; the sky unless --sky off
  bool Transparent = false; // --background transparent
};

// The presets of View > "Camera" by name: front, back, left, right, top, three-quarter.
std::optional<TCameraPreset> PresetNamed(const std::string& name) {
  static const std::pair<const char*, TCameraPreset> kPresets[] = {
      {"front", TCameraPreset::Front}, {"back", TCameraPreset::Back}, {"left", TCameraPreset::Left},
      {"right", TCameraPreset::Right}, {"top", TCameraPreset::Top},   {"three-quarter", TCameraPreset::ThreeQuarter}};
  for (const auto& [word, preset] : kPresets)
    if (name == word) return preset;
  return std::nullopt;
}

// The arguments; a usage error when something is wrong with them.
TShotArgs ParseShotArgs(const std::vector<std::string>& args) {
  TShotArgs parsed;
  const auto onOff = [](bool& value) { return [&value](const std::string& v) { return ParseSwitch(v, value); }; };
  TArgParser parser;
  parser
      .Value("-o", [&parsed](const std::string& out) { return !(parsed.Out = out).empty(); })
      .Value("--size", [&parsed](const std::string& v) { return ParseSize(v, parsed.Width, parsed.Height); })
      .Value("--frame", [&parsed](const std::string& v) { return ParseNumber(v, parsed.Frame) && parsed.Frame >= 0; })
      .Value("--picmip",
             [&parsed](const std::string& v) { return ParseNumber(v, parsed.Picmip) && parsed.Picmip >= 0 && parsed.Picmip <= 3; })
      .Value("--time",
             [&parsed](const std::string& v) {
               return ParseNumber(v, parsed.Time) && std::isfinite(parsed.Time) && parsed.Time >= 0;
             })
      .Value("--tags", onOff(parsed.Tags))
      .Value("--rotation",
             [&parsed](const std::string& v) { return parsed.RotationGiven = ParseRotation(v, parsed.Rotation); })
      .Value("--sky", onOff(parsed.Sky))
      .Value("--upright", onOff(parsed.Upright))
      .Value("--preset", [&parsed](const std::string& v) { return (parsed.Preset = PresetNamed(v)).has_value(); })
      .Value("--wireframe", onOff(parsed.Overlays.Wireframe))
      .Value("--normals", onOff(parsed.Overlays.Normals))
      .Value("--bbox", onOff(parsed.Overlays.BoundingBox))
      .Value("--background", [&parsed](const std::string& v) {
        parsed.Transparent = v == "transparent";
        const std::optional<TBackground> background = ParseBackground(v);
        if (background) parsed.Background = *background;
        return parsed.Transparent || (background && background->Kind != EBackground::Checkerboard);
      });
  AddDrawOptions(parser, parsed.Draw);
  AddAllOptions(parser, parsed.All);
  AddMaterialOptions(parser, parsed.Model);
  parser.Parse(args);
  CheckAllArgs(parsed.All, parsed.Model);
  FinishDrawArgs(parsed.Draw);
  if (parsed.Draw.Camera && parsed.RotationGiven) UsageError("--rotation goes with the viewer's camera, not the game's");
  if (parsed.Preset && (parsed.Draw.Camera || parsed.RotationGiven))
    UsageError("--preset sets the viewer's camera and rotation itself");
  if (parsed.Out.empty())
    UsageError(parsed.All.All ? "no output folder given (-o FOLDER)" : "no output file given (-o OUT.png)");
  return parsed;
}

// Draws the loaded model as a load leaves the view, with the asked frame,
// rotation and switches, and writes it to out; false with error set.
bool DrawShot(TTexturedSession& textured, const TShotArgs& args, const std::string& out, std::string& error) {
  TOGL* ogl = textured.OGL.get();
  const THeader& model = Model.Header;
  const int32_t lastFrame = model.NumFrames > 0 ? static_cast<int32_t>(model.NumFrames - 1) : 0;
  if (args.Frame > lastFrame) {
    error = "frame " + std::to_string(args.Frame) + " is beyond the last frame " + std::to_string(lastFrame);
    return false;
  }
  const int32_t textureUnitCount = ogl->TextureUnits();

  // What a load does to the view; the game's camera takes the model as it
  // stands.
  TViewState view;
  if (!args.Draw.Camera) {
    view.Upright = args.Upright;
    const TViewFrame frame{.FieldOfViewDegrees = static_cast<double>(ogl->FieldOfViewDegrees()),
                           .Aspect = static_cast<double>(args.Width) / args.Height};
    ResetView(view, *ogl->FCamera, model, frame);
    // A rotation given replaces the one a load leaves.
    if (args.RotationGiven) view.ModelRotation = args.Rotation;
    if (args.Preset) ApplyPreset(view, *ogl->FCamera, model, *args.Preset, frame);
  }

  const TDrawItem items[] = {
      {.Model = &model, .Materials = &Materials, .Effects = &MaterialEffects, .Pose = {args.Frame, args.Frame, 0}}};
  const QImage picture = DrawPicture(*ogl,
                                     {.Items = items,
                                      .View = view,
                                      .GameCamera = args.Draw.Camera ? &*args.Draw.Camera : nullptr,
                                      .ShaderTime = args.Time,
                                      .Light = EngineLight(args.Draw, textured.Session->Rules()),
                                      .DefaultImage = textured.Session->Rules().DefaultImage,
                                      .ShowTags = args.Tags,
                                      .TextureUnitCount = textureUnitCount,
                                      .ViewActive = true,
                                      .Overlays = args.Overlays,
                                      .Background = args.Background},
                                     args.Width, args.Height, args.Transparent);
  if (ogl->LastError() != 0) {
    error = "OpenGL error while drawing";
    return false;
  }
  if (!picture.save(QString::fromStdString(out), "PNG")) {
    error = "cannot write \"" + out + "\"";
    return false;
  }
  return true;
}

// The OpenGL object as the window creates and first shows it: the camera
// where a new view puts it, the sky box.
bool MakeShotGL(TTexturedSession& textured, const TShotArgs& args, std::string& error) {
  if (!textured.Make(args.Width, args.Height, error)) return false;
  TOGL* ogl = textured.OGL.get();
  ogl->FCamera->Position = Vector(0, 0, static_cast<float>(TViewState().ZoomDistance));
  ogl->FCamera->Target = VectorZero();
  // The sky only behind a picture that shows it.
  if (args.Sky && args.Background.Kind == EBackground::Sky && !args.Transparent)
    ogl->FSkyBox->SetShown(ogl->FSkyBox->LoadSkyBox("sky"));
  return true;
}

// "models/mapobjects/x/y.md3" -> "models_mapobjects_x_y.png".
std::string ShotFileName(const std::string& entry) {
  std::string name = std::filesystem::path(entry).replace_extension(".png").generic_string();
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

// One PNG per model of the game and the map archives in the folder; the
// models that could not be drawn are listed on standard error.
int RunAll(const TShotArgs& args) {
  TTexturedSession textured;
  std::vector<std::string> failures;
  try {
    std::filesystem::create_directories(args.Out);
    if (std::string error; !MakeShotGL(textured, args, error)) throw TCliError(kExitError, error);
    textured.Session->Prepare(args.Model, true);
    textured.Session->Picmip = args.Picmip;
    ForEachModel(*textured.Session, args.All.Maps, [&](const TLoadRequest& source, std::string failure) {
      if (failure.empty()) DrawShot(textured, args, (std::filesystem::path(args.Out) / ShotFileName(source.File)).string(), failure);
      if (!failure.empty()) failures.push_back(textured.Session->DisplayPathOf(source) + ": " + failure);
    });
  } catch (const std::exception& e) {
    throw ShownError(e, [&textured](const std::string& text) { return textured.Shown(text); });
  }
  for (const std::string& failure : failures) std::cerr << "pelorim-cli shot: " << failure << "\n";
  return failures.empty() ? kExitDone : kExitInvalidModel;
}

} // namespace

std::string ShotUsage() {
  return std::string("usage: pelorim-cli shot -o OUT.png [--size WxH] [--frame N] [--time SECONDS] [--picmip 0-3]\n"
                     "       [--tags on|off] [--sky on|off] [--rotation X,Y,Z] [--upright on|off]\n"
                     "       [--wireframe on|off] [--normals on|off] [--bbox on|off]\n"
                     "       [--background sky|transparent|#RRGGBB] [--preset front|back|left|right|top|three-quarter] ") +
         kDrawOptionsUsage + "\n       " + kMaterialOptionsUsage + "\n       pelorim-cli shot -o FOLDER [shot options] " +
         kAllOptionsUsage + "\n";
}

int RunShot(const std::vector<std::string>& args) { return RunShotAs("shot", args); }

int RunShotAs(const char* command, const std::vector<std::string>& args) {
  const TShotArgs parsed = ParseShotArgs(args);
  const TGuiToolkit toolkit(command);
  if (parsed.All.All) return RunAll(parsed);

  // The OpenGL object as the window creates and first shows it, then the
  // model with its materials as the load commands make them.
  TTexturedSession textured;
  std::string error;
  try {
    if (!MakeShotGL(textured, parsed, error)) throw TCliError(kExitError, error);
    textured.Session->Picmip = parsed.Picmip;
    textured.Session->Open(parsed.Model);
  } catch (const std::exception& e) {
    throw ShownError(e, [&textured](const std::string& text) { return textured.Shown(text); });
  }
  if (!DrawShot(textured, parsed, parsed.Out, error)) throw TCliError(kExitError, error);
  return kExitDone;
}
