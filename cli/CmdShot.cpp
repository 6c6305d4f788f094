// pelorim-cli shot: loads a model as the window's load commands do, with its
// materials and textures, sets up the view as a load does, draws one frame
// through TOGL's default state and DrawFrame into an offscreen frame of the
// asked size, and writes it as PNG.

#include "cli/CliAll.h"
#include "cli/CliArgs.h"
#include "cli/CliGL.h"
#include "cli/Commands.h"
#include "gfx/uSkyBox.h"
#include "model/uMD3.h"
#include "view/uNavigation.h"
#include "view/uPicture.h"
#include "view/uRenderer.h"

#include <QGuiApplication>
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
  bool Tags = true;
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

// The arguments, or a message saying what is wrong with them.
std::optional<TShotArgs> ParseShotArgs(const std::vector<std::string>& args, std::string& error) {
  TShotArgs parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    const std::string value = hasValue ? args[i + 1] : std::string();
    bool ok = true;
    if (arg == "-o") {
      ok = hasValue && !value.empty();
      parsed.Out = value;
    } else if (arg == "--size") {
      ok = hasValue && ParseSize(value, parsed.Width, parsed.Height);
    } else if (arg == "--frame") {
      ok = hasValue && ParseNumber(value, parsed.Frame) && parsed.Frame >= 0;
    } else if (arg == "--time") {
      ok = hasValue && ParseNumber(value, parsed.Time) && std::isfinite(parsed.Time) && parsed.Time >= 0;
    } else if (arg == "--tags") {
      ok = hasValue && ParseSwitch(value, parsed.Tags);
    } else if (arg == "--rotation") {
      ok = parsed.RotationGiven = hasValue && ParseRotation(value, parsed.Rotation);
    } else if (arg == "--sky") {
      ok = hasValue && ParseSwitch(value, parsed.Sky);
    } else if (arg == "--upright") {
      ok = hasValue && ParseSwitch(value, parsed.Upright);
    } else if (arg == "--preset") {
      ok = hasValue && (parsed.Preset = PresetNamed(value)).has_value();
    } else if (arg == "--wireframe") {
      ok = hasValue && ParseSwitch(value, parsed.Overlays.Wireframe);
    } else if (arg == "--normals") {
      ok = hasValue && ParseSwitch(value, parsed.Overlays.Normals);
    } else if (arg == "--bbox") {
      ok = hasValue && ParseSwitch(value, parsed.Overlays.BoundingBox);
    } else if (arg == "--background") {
      parsed.Transparent = value == "transparent";
      const std::optional<TBackground> background = ParseBackground(value);
      ok = hasValue && (parsed.Transparent || (background && background->Kind != EBackground::Checkerboard));
      if (background) parsed.Background = *background;
    } else {
      int taken = TakeDrawOption(args, i, parsed.Draw, error);
      if (taken == 0) taken = TakeAllOption(args, i, parsed.All, error);
      if (taken == 0) taken = TakeMaterialOption(args, i, parsed.Model, error);
      if (taken < 0) return std::nullopt;
      if (taken > 0) continue;
      error = "unexpected argument \"" + arg + "\"";
      return std::nullopt;
    }
    if (!ok) {
      error = "invalid value for " + arg + (hasValue ? " \"" + value + "\"" : std::string());
      return std::nullopt;
    }
    ++i;
  }
  error = CheckAllArgs(parsed.All, parsed.Model);
  if (error.empty()) error = FinishDrawArgs(parsed.Draw);
  if (error.empty() && parsed.Draw.Camera && parsed.RotationGiven) error = "--rotation goes with the viewer's camera, not the game's";
  if (error.empty() && parsed.Preset && (parsed.Draw.Camera || parsed.RotationGiven))
    error = "--preset sets the viewer's camera and rotation itself";
  if (!error.empty()) return std::nullopt;
  if (!parsed.All.All && !parsed.Model.HasSource) error = "no model given";
  else if (parsed.Out.empty()) error = parsed.All.All ? "no output folder given (-o FOLDER)" : "no output file given (-o OUT.png)";
  if (!error.empty()) return std::nullopt;
  return parsed;
}

int Fail(const std::string& message, int code) {
  std::cerr << "pelorim-cli shot: " << message << '\n';
  return code;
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
                                      .Light = args.Draw.Light,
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
  std::string error;
  try {
    std::filesystem::create_directories(args.Out);
    if (!MakeShotGL(textured, args, error)) return Fail(error, 2);
    if (const int code = textured.Session->Prepare(args.Model, true, error); code != 0)
      return Fail(textured.Shown(error), code);
    ForEachModel(*textured.Session, args.All.Maps, [&](const TLoadRequest& source, std::string failure) {
      if (failure.empty()) DrawShot(textured, args, (std::filesystem::path(args.Out) / ShotFileName(source.File)).string(), failure);
      if (!failure.empty()) failures.push_back(textured.Session->DisplayPathOf(source) + ": " + failure);
    });
  } catch (const std::exception& e) {
    return Fail(textured.Shown(e.what()), 2);
  }
  for (const std::string& failure : failures) std::cerr << "pelorim-cli shot: " << failure << "\n";
  return failures.empty() ? 0 : 1;
}

} // namespace

std::string ShotUsage() {
  return std::string("usage: pelorim-cli shot -o OUT.png [--size WxH] [--frame N] [--time SECONDS]\n"
                     "       [--tags on|off] [--sky on|off] [--rotation X,Y,Z] [--upright on|off]\n"
                     "       [--wireframe on|off] [--normals on|off] [--bbox on|off]\n"
                     "       [--background sky|transparent|#RRGGBB] [--preset front|back|left|right|top|three-quarter] ") +
         kDrawOptionsUsage + "\n       " + kMaterialOptionsUsage + "\n       pelorim-cli shot -o FOLDER [shot options] " +
         kAllOptionsUsage + "\n";
}

int RunShot(const std::vector<std::string>& args) {
  std::string error;
  const std::optional<TShotArgs> parsed = ParseShotArgs(args, error);
  if (!parsed) {
    std::cerr << "pelorim-cli shot: " << error << "\n" << ShotUsage();
    return 2;
  }
  // Without a display the toolkit would abort; say what is needed instead.
  if (!HasDisplay()) return Fail("needs an X display (on a headless machine: xvfb-run -a pelorim-cli shot ...)", 2);

  int argc = 1;
  char name[] = "pelorim-cli";
  char* argv[] = {name, nullptr};
  QGuiApplication application(argc, argv);
  if (parsed->All.All) return RunAll(*parsed);

  // The OpenGL object as the window creates and first shows it, then the
  // model with its materials as the load commands make them.
  TTexturedSession textured;
  try {
    if (!MakeShotGL(textured, *parsed, error)) return Fail(error, 2);
    if (const int code = textured.Session->Open(parsed->Model, error); code != 0)
      return Fail(textured.Shown(error), code);
  } catch (const std::exception& e) {
    return Fail(textured.Shown(e.what()), 2);
  }
  return DrawShot(textured, *parsed, parsed->Out, error) ? 0 : Fail(error, 2);
}
