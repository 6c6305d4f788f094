// pelorim-cli player: a player's three parts (and a weapon) loaded, skinned,
// animated by its animation.cfg and placed on each other's tags as the game
// does; the pose reported, and with -o drawn as pelorim-cli shot draws a
// model.

#include "archive/PK3Archive.h"
#include "cli/CliArgs.h"
#include "cli/CliGL.h"
#include "cli/CliJson.h"
#include "cli/Commands.h"
#include "gfx/uSkyBox.h"
#include "player/uAnimationCfg.h"
#include "player/uPlayerPose.h"
#include "playerparts/uPlayerParts.h"
#include "view/uNavigation.h"
#include "view/uRenderer.h"

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>


namespace {

struct TPlayerArgs {
  bool Json = false;
  std::string Game, Base, Mod;
  std::string Skin = "default";
  bool SkinGiven = false;
  std::string Torso = "TORSO_STAND";
  std::string Legs = "LEGS_IDLE";
  double Time = 0;
  std::string Weapon;
  std::string Out;
  int Width = 640;
  int Height = 480;
  TVec3 Rotation{0, 0, 0};
  bool RotationGiven = false;
  bool Sky = true;
  TDrawArgs Draw; // the light and the game's camera
  std::string Folder;   // a player folder on disk
  std::string FromGame; // or models/players/NAME of the game
};

const char* const kUsage =
    "usage: pelorim-cli player [--json] [--game DIR [--base NAME] [--mod NAME]] [--skin NAME] [--torso ANIM]\n"
    "                          [--legs ANIM] [--time SECONDS] [--weapon NAME] [-o OUT.png [--size WxH] [--rotation X,Y,Z]\n"
    "                          [--sky on|off] [light and camera options]] (FOLDER | --from-game models/players/NAME)\n"
    "light and camera options: ";

std::optional<TPlayerArgs> ParsePlayerArgs(const std::vector<std::string>& args, std::string& error) {
  TPlayerArgs parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--json") {
      parsed.Json = true;
      continue;
    }
    if (arg.empty() || arg[0] != '-') {
      if (!parsed.Folder.empty() || !parsed.FromGame.empty()) {
        error = "unexpected argument \"" + arg + "\"";
        return std::nullopt;
      }
      parsed.Folder = arg;
      continue;
    }
    const int taken = TakeDrawOption(args, i, parsed.Draw, error);
    if (taken < 0) return std::nullopt;
    if (taken > 0) continue;
    if (const int game = TakeGameOption(args, i, parsed.Game, parsed.Base, parsed.Mod, error); game != 0) {
      if (game < 0) return std::nullopt;
      continue;
    }
    static const std::vector<std::string> kOptions = {"--skin",  "--torso",    "--legs",  "--time", "--weapon",
                                                      "-o",     "--size", "--rotation", "--sky", "--from-game"};
    if (std::find(kOptions.begin(), kOptions.end(), arg) == kOptions.end()) {
      error = "unexpected argument \"" + arg + "\"";
      return std::nullopt;
    }
    if (i + 1 >= args.size()) {
      error = "missing value for " + arg;
      return std::nullopt;
    }
    const std::string& value = args[++i];
    bool ok = !value.empty();
    if (arg == "--skin") {
      parsed.Skin = value;
      parsed.SkinGiven = true;
    } else if (arg == "--torso") {
      parsed.Torso = value;
    } else if (arg == "--legs") {
      parsed.Legs = value;
    } else if (arg == "--time") {
      ok = ParseNumber(value, parsed.Time) && std::isfinite(parsed.Time) && parsed.Time >= 0;
    } else if (arg == "--weapon") {
      parsed.Weapon = value;
    } else if (arg == "-o") {
      parsed.Out = value;
    } else if (arg == "--size") {
      ok = ParseSize(value, parsed.Width, parsed.Height);
    } else if (arg == "--rotation") {
      ok = parsed.RotationGiven = ParseRotation(value, parsed.Rotation);
    } else if (arg == "--sky") {
      ok = ParseSwitch(value, parsed.Sky);
    } else if (arg == "--from-game") {
      // A folder of the archive: never one outside the extraction folder.
      ok = ok && parsed.Folder.empty() && parsed.FromGame.empty() && IsSafeEntryName(value);
      parsed.FromGame = value;
    }
    if (!ok) {
      error = "invalid value for " + arg + " \"" + value + "\"";
      return std::nullopt;
    }
  }
  if (parsed.Folder.empty() && parsed.FromGame.empty()) error = "no player given (FOLDER or --from-game models/players/NAME)";
  else if (!parsed.FromGame.empty() && parsed.Game.empty()) error = "--from-game needs the game folder (--game DIR)";
  else if (!parsed.Weapon.empty() && parsed.Game.empty()) error = "--weapon needs the game folder (--game DIR)";
  else error = FinishDrawArgs(parsed.Draw);
  if (error.empty() && parsed.Draw.Camera && parsed.RotationGiven) error = "--rotation goes with the viewer's camera, not the game's";
  if (!error.empty()) return std::nullopt;
  return parsed;
}

TPlayerAnim AnimationNamed(const std::string& name) {
  const std::optional<TPlayerAnim> anim = PlayerAnimByName(name);
  if (!anim) throw TPlayerError("unknown animation \"" + name + "\"");
  return *anim;
}

std::string JsonFrame(TPlayerAnim anim, const TAnimFrame& frame) {
  return "{\"animation\": " + JsonString(std::string(PlayerAnimName(anim))) +
         ", \"frame\": " + std::to_string(frame.Frame) + ", \"nextFrame\": " + std::to_string(frame.NextFrame) +
         ", \"fraction\": " + JsonNumber(frame.Fraction) + "}";
}

std::string JsonVec(const TVec3& v) {
  const float values[3] = {v.x, v.y, v.z};
  return JsonNumbers(values, 3);
}

int Fail(const std::string& message, int code) {
  std::cerr << "pelorim-cli player: " << message << '\n';
  return code;
}

// Everything the command holds while it runs, released in the order that
// frees the parts' textures while the context exists.
struct TPlayerRun {
  TNoTextures NoTextures;
  std::optional<TCliSession> PlainSession; // when nothing is drawn
  TTexturedSession Textured;               // when it is
  std::vector<std::unique_ptr<TPlayerPartFiles>> Parts;

  TCliSession& Session() { return PlainSession ? *PlainSession : *Textured.Session; }
  ITextureStore& Store() { return PlainSession ? static_cast<ITextureStore&>(NoTextures) : Textured.Store; }
  const TPlayerPartFiles* Find(TPlayerPart which) const {
    for (const auto& part : Parts)
      if (part->Part == which) return part.get();
    return nullptr;
  }
  TPlayerModels Models() const {
    const auto header = [this](TPlayerPart which) {
      const TPlayerPartFiles* part = Find(which);
      return part ? &part->Model.Header : nullptr;
    };
    return {header(TPlayerPart::Lower), header(TPlayerPart::Upper), header(TPlayerPart::Head),
            header(TPlayerPart::Weapon)};
  }
};

void PrintJson(const TAnimationCfg& cfg, TPlayerAnim torso, const TAnimFrame& torsoFrame, TPlayerAnim legs,
               const TAnimFrame& legsFrame, const TPlayerRun& run, const std::vector<TPartPose>& poses) {
  std::cout << "{\n  \"animations\": [";
  for (std::size_t i = 0; i < cfg.Read; ++i) {
    const TPlayerAnimation& a = cfg.Animations[i];
    std::cout << (i ? ",\n    " : "\n    ") << "{\"name\": "
              << JsonString(std::string(PlayerAnimName(static_cast<TPlayerAnim>(i)))) << ", \"first\": " << a.First
              << ", \"count\": " << (a.Reversed ? -a.Count : a.Count) << ", \"loop\": " << a.Loop
              << ", \"fps\": " << JsonNumber(a.Fps) << ", \"stepMs\": " << FrameStepMs(a) << "}";
  }
  std::cout << "\n  ],\n  \"torso\": " << JsonFrame(torso, torsoFrame) << ",\n  \"legs\": " << JsonFrame(legs, legsFrame)
            << ",\n  \"parts\": [";
  for (std::size_t i = 0; i < poses.size(); ++i) {
    const TPartPose& pose = poses[i];
    const TPlayerPartFiles& part = *run.Find(pose.Part);
    const std::array<TVec3, 3>& axis = pose.Placement.Axis;
    std::cout << (i ? ",\n    " : "\n    ") << "{\"part\": " << JsonString(std::string(PlayerPartName(pose.Part)))
              << ", \"model\": " << JsonString(part.DisplayPath) << ", \"skin\": " << JsonString(part.SkinFile)
              << ", \"frame\": " << pose.Frame.Frame << ", \"origin\": " << JsonVec(pose.Placement.Origin)
              << ", \"axis\": [" << JsonVec(axis[0]) << ", " << JsonVec(axis[1]) << ", " << JsonVec(axis[2]) << "]}";
  }
  std::cout << "\n  ]\n}\n";
}

// Every part a draw item, the lower one first (its tags would show), the
// view set up as a load sets it up for the whole player, or the game's
// camera.
int Draw(const TPlayerArgs& args, TPlayerRun& run, const std::vector<TPartPose>& poses) {
  TOGL& ogl = *run.Textured.OGL;
  for (const auto& part : run.Parts) part->Resolve(run.Session().Catalogue(), run.Store());
  const TPlayerModels models = run.Models();
  std::vector<TDrawItem> items;
  for (const TPartPose& pose : poses) {
    const TPlayerPartFiles& part = *run.Find(pose.Part);
    const TDrawItem item{&part.Model.Header, &part.Materials, &part.Effects,
                         {pose.Frame.Frame, pose.Frame.NextFrame, pose.Frame.Fraction}, PlacementMatrix(pose.Placement)};
    items.insert(pose.Part == TPlayerPart::Lower ? items.begin() : items.end(), item);
  }
  TViewState view;
  if (args.Sky) ogl.FSkyBox->SetShown(ogl.FSkyBox->LoadSkyBox("sky"));
  if (!args.Draw.Camera) {
    view.Upright = true;
    const TViewFrame frame{.FieldOfViewDegrees = static_cast<double>(ogl.FieldOfViewDegrees()),
                           .Aspect = static_cast<double>(args.Width) / args.Height};
    ResetView(view, *ogl.FCamera, PlayerFitModel(models, poses), frame);
    if (args.RotationGiven) view.ModelRotation = args.Rotation;
  }
  DrawFrame(ogl, {.Items = items,
                  .View = view,
                  .GameCamera = args.Draw.Camera ? &*args.Draw.Camera : nullptr,
                  .ShaderTime = args.Time,
                  .Light = args.Draw.Light,
                  .TextureUnitCount = ogl.TextureUnits(),
                  .ViewActive = true});
  if (ogl.LastError() != 0) return 2;
  if (!ogl.ReadFrame().save(QString::fromStdString(args.Out), "PNG"))
    return Fail("cannot write \"" + args.Out + "\"", 2);
  return 0;
}

int Run(const TPlayerArgs& args, TPlayerRun& run) {
  std::string error;
  if (args.Out.empty()) {
    run.PlainSession.emplace(run.NoTextures);
  } else if (!run.Textured.Make(args.Width, args.Height, error)) {
    return Fail(error, 2);
  }
  TCliSession& session = run.Session();
  if (!args.Game.empty() && session.SetGame(args.Game, args.Base, args.Mod, error) != 0) return Fail(error, 2);
  const TPlayerAnim torso = AnimationNamed(args.Torso), legs = AnimationNamed(args.Legs);

  const TPlayerFolder folder = args.FromGame.empty()
                                   ? PlayerFolderOnDisk(args.Folder)
                                   : PlayerFolderFromGame(args.FromGame, session.Game(), session.TmpDir());
  if (!FindInPlayerFolder(folder, "lower.md3")) throw TPlayerError("no lower.md3 in \"" + folder.Shown + "\"");
  if (args.SkinGiven && !FindInPlayerFolder(folder, "lower_" + args.Skin + ".skin"))
    throw TPlayerError("no skin \"" + args.Skin + "\" in \"" + folder.Shown + "\" (no lower_" + args.Skin + ".skin)");
  const std::optional<std::string> cfgPath = FindInPlayerFolder(folder, "animation.cfg");
  if (!cfgPath) throw TPlayerError("no animation.cfg in \"" + folder.Shown + "\"");
  const TAnimationCfg cfg = ReadAnimationCfg(ReadPlayerText(*cfgPath));

  for (TPlayerPart which : {TPlayerPart::Lower, TPlayerPart::Upper, TPlayerPart::Head}) {
    if (std::unique_ptr<TPlayerPartFiles> part = LoadPlayerPart(which, folder, args.Skin)) run.Parts.push_back(std::move(part));
    else std::cerr << "pelorim-cli player: no " << PlayerPartName(which) << ".md3 in \"" << folder.Shown
                   << "\": the player is shown without it\n";
  }
  if (!args.Weapon.empty()) run.Parts.push_back(LoadPlayerWeapon(args.Weapon, session.Game(), session.TmpDir()));

  // The game's clock counts whole milliseconds.
  const int64_t ms = WholeMilliseconds(args.Time);
  const TAnimFrame torsoFrame = AnimationFrameAt(cfg[torso], ms);
  const TAnimFrame legsFrame = AnimationFrameAt(cfg[legs], ms);
  const std::vector<TPlayerAnim> played = legs == torso ? std::vector{torso} : std::vector{torso, legs};
  for (TPlayerAnim anim : played)
    if (const std::optional<std::string> warning = AnimationWarning(anim, cfg[anim]))
      std::cerr << "pelorim-cli player: " << *warning << "; the parts show their nearest frames\n";
  const std::vector<TPartPose> poses = PosePlayer(run.Models(), legsFrame, torsoFrame);
  for (const TPartPose& pose : poses)
    if (pose.TagMissing)
      std::cerr << "pelorim-cli player: the " << PlayerPartName(pose.Part)
                << " stands at its parent's origin: its tag is missing\n";
  if (args.Json) PrintJson(cfg, torso, torsoFrame, legs, legsFrame, run, poses);
  if (!args.Out.empty()) return Draw(args, run, poses);
  if (!args.Json)
    for (const TPartPose& pose : poses)
      std::cout << PlayerPartName(pose.Part) << ' ' << run.Find(pose.Part)->DisplayPath << " frame "
                << pose.Frame.Frame << '\n';
  return 0;
}

} // namespace

std::string PlayerUsage() { return std::string(kUsage) + kDrawOptionsUsage + "\n"; }

int RunPlayer(const std::vector<std::string>& args) {
  std::string error;
  const std::optional<TPlayerArgs> parsed = ParsePlayerArgs(args, error);
  if (!parsed) {
    std::cerr << "pelorim-cli player: " << error << "\n" << PlayerUsage();
    return 2;
  }
  if (!parsed->Out.empty() && !HasDisplay())
    return Fail("needs an X display to draw (on a headless machine: xvfb-run -a pelorim-cli player ...)", 2);

  int argc = 1;
  char name[] = "pelorim-cli";
  char* argv[] = {name, nullptr};
  std::optional<QGuiApplication> application;
  if (!parsed->Out.empty()) application.emplace(argc, argv);
  TPlayerRun run;
  const auto shown = [&run](const char* text) {
    return run.PlainSession || run.Textured.Session ? run.Session().Shown(text) : std::string(text);
  };
  try {
    return Run(*parsed, run);
  } catch (const TInvalidPart& e) {
    return Fail(shown(e.what()), 1);
  } catch (const std::exception& e) {
    // Usage, animation.cfg, file and archive errors.
    return Fail(shown(e.what()), 2);
  }
}
