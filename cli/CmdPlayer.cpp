// pelorim-cli player: a player's three parts (and a weapon) loaded, skinned,
// animated by its animation.cfg and placed on each other's tags as the game
// does; the pose reported, and with -o drawn as pelorim-cli shot draws a
// model.

#include "archive/PK3Archive.h"
#include "cli/CliArgs.h"
#include "cli/CliError.h"
#include "cli/CliGL.h"
#include "cli/CliJson.h"
#include "cli/CliSession.h"
#include "cli/Commands.h"
#include "gfx/uSkyBox.h"
#include "player/uAnimationCfg.h"
#include "player/uPlayerPose.h"
#include "playerparts/uPlayerParts.h"
#include "view/uNavigation.h"
#include "view/uRenderer.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

// Turns a parsed command line into a posed player. RunPlayer parses the arguments, then Run opens
// a session, finds the player's folder, reads animation.cfg, loads the parts into TPlayerRun and
// has PosePlayer place them. The poses then go to PlayerJson, to Draw or to plain lines on
// standard output. Poses name their part only by its kind, so each later step goes back to the
// loaded files through TPlayerRun::Find. A session has to be made before Session() or Store() is
// used, and the parts have to be loaded before Models() is called.
struct TPlayerArgs {
  bool Json = false;
  std::string Game, Base, Mod;
  TEngineChoice Engine;
  std::string Skin = "default";
  // Tells an asked "default" from the preset one: Run insists on a lower_NAME.skin only for a skin
  // that was asked for.
  bool SkinGiven = false;
  std::string Torso = "TORSO_STAND";
  std::string Legs = "LEGS_IDLE";
  // In seconds. The animations use it cut to whole milliseconds, the shader clock takes it as
  // given.
  double Time = 0;
  std::string Weapon;
  std::string Out;
  int Width = 640;
  int Height = 480;
  TVec3 Rotation{0, 0, 0};
  bool RotationGiven = false;
  bool Sky = true;
  TDrawArgs Draw; // the light and the game's camera
  // After parsing, exactly one of Folder and FromGame is filled; Run chooses the loader by
  // FromGame being empty.
  std::string Folder;   // a player folder on disk
  std::string FromGame; // or models/players/NAME of the game
};

const char* const kUsage =
    "usage: pelorim-cli player [--json] [--game DIR [--base NAME] [--mod NAME]] [--engine et|etl|q3] [--skin NAME] [--torso ANIM]\n"
    "                          [--legs ANIM] [--time SECONDS] [--weapon NAME] [-o OUT.png [--size WxH] [--rotation X,Y,Z]\n"
    "                          [--sky on|off] [light and camera options]] (FOLDER | --from-game models/players/NAME)\n"
    "light and camera options: ";

TPlayerArgs ParsePlayerArgs(const std::vector<std::string>& args) {
  TPlayerArgs parsed;
  // An option's text, never empty.
  const auto text = [](std::string& into) { return [&into](const std::string& v) { return !(into = v).empty(); }; };
  // The handlers hold references into parsed, so they may only run while this function does; Parse
  // below calls them before it returns.
  TArgParser parser;
  parser.Flag("--json", [&parsed] { parsed.Json = true; })
      .Value("--skin",
             [&parsed](const std::string& v) {
               parsed.SkinGiven = true;
               return !(parsed.Skin = v).empty();
             })
      .Value("--torso", text(parsed.Torso))
      .Value("--legs", text(parsed.Legs))
      .Value("--time",
             [&parsed](const std::string& v) {
               // Infinity and NaN are refused along with negative times, since Run turns the value
               // into a whole number of milliseconds.
               return ParseNumber(v, parsed.Time) && std::isfinite(parsed.Time) && parsed.Time >= 0;
             })
      .Value("--weapon", text(parsed.Weapon))
      .Value("-o", text(parsed.Out))
      .Value("--size", [&parsed](const std::string& v) { return ParseSize(v, parsed.Width, parsed.Height); })
      .Value("--rotation",
             [&parsed](const std::string& v) { return parsed.RotationGiven = ParseRotation(v, parsed.Rotation); })
      .Value("--sky", [&parsed](const std::string& v) { return ParseSwitch(v, parsed.Sky); })
      .Value("--from-game",
             [&parsed](const std::string& v) {
               // A folder of the archive: never one outside the extraction folder.
               const bool ok = !v.empty() && parsed.Folder.empty() && parsed.FromGame.empty() && IsSafeEntryName(v);
               // Stored only after the test above, which needs FromGame still empty to notice a
               // second player; storing first would refuse every name.
               parsed.FromGame = v;
               return ok;
             })
      .Plain([&parsed](const std::string& folder) {
        // One player a run: a second folder, or a folder beside --from-game, is refused whichever
        // comes first.
        if (!parsed.Folder.empty() || !parsed.FromGame.empty()) return false;
        parsed.Folder = folder;
        return true;
      });
  AddDrawOptions(parser, parsed.Draw);
  AddGameOptions(parser, parsed.Game, parsed.Base, parsed.Mod, parsed.Engine);
  parser.Parse(args);
  // These checks wait until everything is parsed because options may come in any order, such as
  // --weapon before --game.
  if (parsed.Folder.empty() && parsed.FromGame.empty()) UsageError("no player given (FOLDER or --from-game models/players/NAME)");
  if (!parsed.FromGame.empty() && parsed.Game.empty()) UsageError("--from-game needs the game folder (--game DIR)");
  if (!parsed.Weapon.empty() && parsed.Game.empty()) UsageError("--weapon needs the game folder (--game DIR)");
  FinishDrawArgs(parsed.Draw);
  if (parsed.Draw.Camera && parsed.RotationGiven) UsageError("--rotation goes with the viewer's camera, not the game's");
  return parsed;
}

// Throws TPlayerError for an unknown name, so the callers can index the configuration with the
// result without a check of their own.
TPlayerAnim AnimationNamed(const std::string& name) {
  const std::optional<TPlayerAnim> anim = PlayerAnimByName(name);
  if (!anim) throw TPlayerError("unknown animation \"" + name + "\"");
  return *anim;
}

QJsonObject JsonFrame(TPlayerAnim anim, const TAnimFrame& frame) {
  return {{"animation", JsonText(std::string(PlayerAnimName(anim)))},
          {"frame", JsonInteger(frame.Frame)},
          {"nextFrame", JsonInteger(frame.NextFrame)},
          {"fraction", JsonNumber(frame.Fraction)}};
}

QJsonArray JsonVec(const TVec3& v) {
  const float values[3] = {v.x, v.y, v.z};
  return JsonNumbers(values, 3);
}

// Everything the command holds while it runs, released in the order that
// frees the parts' textures while the context exists.
struct TPlayerRun {
  // Members are destroyed in reverse order: Parts first, then the textured session, then the plain
  // one, and last NoTextures, which the plain session is built on. Moving a member changes that
  // order.
  TNoTextures NoTextures;
  std::optional<TCliSession> PlainSession; // when nothing is drawn
  TTexturedSession Textured;               // when it is
  std::vector<std::unique_ptr<TPlayerPartFiles>> Parts;

  // Whether PlainSession is filled decides both this and Store(). With neither session made this
  // dereferences an empty pointer, so code that may run that early has to test first, as
  // RunPlayer's shown does.
  TCliSession& Session() { return PlainSession ? *PlainSession : *Textured.Session; }
  ITextureStore& Store() { return PlainSession ? static_cast<ITextureStore&>(NoTextures) : Textured.Store; }
  // Null when the part was not loaded. Callers that start from a pose dereference the result
  // unchecked, counting on poses being made from these same Parts.
  const TPlayerPartFiles* Find(TPlayerPart which) const {
    for (const auto& part : Parts)
      if (part->Part == which) return part.get();
    return nullptr;
  }
  // Gives pointers into the loaded parts, null for a missing one. Each part sits behind its own
  // unique_ptr, so the headers keep their address when Parts grows, but they go when Parts does.
  TPlayerModels Models() const {
    const auto header = [this](TPlayerPart which) {
      const TPlayerPartFiles* part = Find(which);
      return part ? &part->Model.Header : nullptr;
    };
    return {header(TPlayerPart::Lower), header(TPlayerPart::Upper), header(TPlayerPart::Head),
            header(TPlayerPart::Weapon)};
  }
};

QJsonObject PlayerJson(const TAnimationCfg& cfg, TPlayerAnim torso, const TAnimFrame& torsoFrame, TPlayerAnim legs,
                       const TAnimFrame& legsFrame, const TPlayerRun& run, const std::vector<TPartPose>& poses) {
  QJsonArray animations;
  // Stops at the number of entries read, not at the size of the table. The index doubles as the
  // TPlayerAnim value that gives the entry its name.
  for (std::size_t i = 0; i < cfg.Read; ++i) {
    const TPlayerAnimation& a = cfg.Animations[i];
    // A reversed animation is reported with a negative count: Count 8 with Reversed set becomes
    // -8. The stepMs value is worked out from the entry by FrameStepMs.
    animations.append(QJsonObject{{"name", JsonText(std::string(PlayerAnimName(static_cast<TPlayerAnim>(i))))},
                                  {"first", JsonInteger(a.First)},
                                  {"count", JsonInteger(a.Reversed ? -a.Count : a.Count)},
                                  {"loop", JsonInteger(a.Loop)},
                                  {"fps", JsonNumber(a.Fps)},
                                  {"stepMs", JsonInteger(FrameStepMs(a))}});
  }
  QJsonArray parts;
  for (const TPartPose& pose : poses) {
    const TPlayerPartFiles& part = *run.Find(pose.Part);
    const std::array<TVec3, 3>& axis = pose.Placement.Axis;
    parts.append(QJsonObject{{"part", JsonText(std::string(PlayerPartName(pose.Part)))},
                             {"model", JsonText(part.DisplayPath)},
                             {"skin", JsonText(part.SkinFile)},
                             {"frame", JsonInteger(pose.Frame.Frame)},
                             {"origin", JsonVec(pose.Placement.Origin)},
                             {"axis", QJsonArray{JsonVec(axis[0]), JsonVec(axis[1]), JsonVec(axis[2])}}});
  }
  return {{"animations", animations},
          {"torso", JsonFrame(torso, torsoFrame)},
          {"legs", JsonFrame(legs, legsFrame)},
          {"parts", parts}};
}

// Every part a draw item, the lower one first (its tags would show), the
// view set up as a load sets it up for the whole player, or the game's
// camera.
int Draw(const TPlayerArgs& args, TPlayerRun& run, const std::vector<TPartPose>& poses) {
  // Filled only by Textured.Make, which Run calls under the same condition that leads here: an
  // output file was given.
  TOGL& ogl = *run.Textured.OGL;
  // Materials are resolved here and nowhere else in the command, so a run without -o reports its
  // poses without looking any up. This has to come before DrawFrame, which reads them through the
  // items.
  for (const auto& part : run.Parts) part->Resolve(run.Session().Catalogue(), run.Store(), run.Session().Resolver());
  const TPlayerModels models = run.Models();
  std::vector<TDrawItem> items;
  for (const TPartPose& pose : poses) {
    const TPlayerPartFiles& part = *run.Find(pose.Part);
    // The item points at the part's header, materials and effects instead of holding them, so
    // run.Parts must stay unchanged until DrawFrame is done.
    const TDrawItem item{&part.Model.Header, &part.Materials, &part.Effects,
                         {pose.Frame.Frame, pose.Frame.NextFrame, pose.Frame.Fraction}, PlacementMatrix(pose.Placement)};
    // Lower goes to the front and the others keep the order of the poses: upper, lower, head would
    // become lower, upper, head.
    items.insert(pose.Part == TPlayerPart::Lower ? items.begin() : items.end(), item);
  }
  TViewState view;
  // The sky is shown only if its box could be loaded; a failed load is no error.
  if (args.Sky) ogl.FSkyBox->SetShown(ogl.FSkyBox->LoadSkyBox("sky"));
  if (!args.Draw.Camera) {
    view.Upright = true;
    const TViewFrame frame{.FieldOfViewDegrees = static_cast<double>(ogl.FieldOfViewDegrees()),
                           .Aspect = static_cast<double>(args.Width) / args.Height};
    // Fits the view to one model made from all the posed parts, so the whole player is framed and
    // not just its legs. It has to run before an asked rotation is stored, or it would replace
    // that rotation.
    ResetView(view, *ogl.FCamera, PlayerFitModel(models, poses), frame);
    if (args.RotationGiven) view.ModelRotation = args.Rotation;
  }
  DrawFrame(ogl, {.Items = items,
                  .View = view,
                  .GameCamera = args.Draw.Camera ? &*args.Draw.Camera : nullptr,
                  .ShaderTime = args.Time,
                  .Light = EngineLight(args.Draw, run.Session().Rules()),
                  .DefaultImage = run.Session().Rules().DefaultImage,
                  .TextureUnitCount = ogl.TextureUnits(),
                  .ViewActive = true});
  // Tested before the frame is saved, so a failed drawing leaves no picture behind.
  if (ogl.LastError() != 0) throw TCliError(kExitError, "OpenGL error while drawing");
  if (!ogl.ReadFrame().save(QString::fromStdString(args.Out), "PNG"))
    throw TCliError(kExitError, "cannot write \"" + args.Out + "\"");
  return kExitDone;
}

int Run(const TPlayerArgs& args, TPlayerRun& run) {
  std::string error;
  // Without -o a plain session does, with no OpenGL context; with -o, PlainSession stays empty and
  // Session() and Store() turn to the textured one.
  if (args.Out.empty()) {
    run.PlainSession.emplace(run.NoTextures);
  } else if (!run.Textured.Make(args.Width, args.Height, error)) {
    throw TCliError(kExitError, error);
  }
  TCliSession& session = run.Session();
  session.SetEngineChoice(args.Engine);
  if (!args.Game.empty()) session.SetGame(args.Game, args.Base, args.Mod, args.Engine);
  // Both names are checked before any of the player's files are looked for, so a misspelt
  // animation is reported first.
  const TPlayerAnim torso = AnimationNamed(args.Torso), legs = AnimationNamed(args.Legs);

  const TPlayerFolder folder = args.FromGame.empty()
                                   ? PlayerFolderOnDisk(args.Folder)
                                   : PlayerFolderFromGame(args.FromGame, session.Game(), session.TmpDir());
  // Only the lower part is required here; a missing upper part or head is just warned about below.
  if (!FindInPlayerFolder(folder, "lower.md3")) throw TPlayerError("no lower.md3 in \"" + folder.Shown + "\"");
  // Only the lower part's skin file is checked; the other parts may lack one of that name.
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
  // ParsePlayerArgs has made sure that a weapon comes with a game folder to look in.
  if (!args.Weapon.empty()) run.Parts.push_back(LoadPlayerWeapon(args.Weapon, session.Game(), session.TmpDir()));

  // The game's clock counts whole milliseconds.
  const int64_t ms = WholeMilliseconds(args.Time);
  // Torso and legs are read at the same moment, each from its own animation, so they can stand at
  // different frames.
  const TAnimFrame torsoFrame = AnimationFrameAt(cfg[torso], ms);
  const TAnimFrame legsFrame = AnimationFrameAt(cfg[legs], ms);
  // With the same animation for torso and legs the list holds it once, so its warning is not
  // printed twice.
  const std::vector<TPlayerAnim> played = legs == torso ? std::vector{torso} : std::vector{torso, legs};
  for (TPlayerAnim anim : played)
    if (const std::optional<std::string> warning = AnimationWarning(anim, cfg[anim]))
      std::cerr << "pelorim-cli player: " << *warning << "; the parts show their nearest frames\n";
  // The legs' frame goes before the torso's. Both have the same type, so swapping them would still
  // compile and pose the wrong halves.
  const std::vector<TPartPose> poses = PosePlayer(run.Models(), legsFrame, torsoFrame);
  for (const TPartPose& pose : poses)
    if (pose.TagMissing)
      std::cerr << "pelorim-cli player: the " << PlayerPartName(pose.Part)
                << " stands at its parent's origin: its tag is missing\n";
  // Printed before drawing, so --json together with -o gives both, and the report is out even if
  // the picture then fails.
  if (args.Json) PrintJson(PlayerJson(cfg, torso, torsoFrame, legs, legsFrame, run, poses));
  if (!args.Out.empty()) return Draw(args, run, poses);
  if (!args.Json)
    for (const TPartPose& pose : poses)
      std::cout << PlayerPartName(pose.Part) << ' ' << run.Find(pose.Part)->DisplayPath << " frame "
                << pose.Frame.Frame << '\n';
  return kExitDone;
}

} // namespace

std::string PlayerUsage() { return std::string(kUsage) + kDrawOptionsUsage + "\n"; }

// Parsing stays outside the try block, so usage errors leave as they were thrown. The rest is
// turned into errors with an exit code, their text passed through the session when there is one.
int RunPlayer(const std::vector<std::string>& args) {
  const TPlayerArgs parsed = ParsePlayerArgs(args);
  // Only a picture needs the toolkit.
  std::optional<TGuiToolkit> toolkit;
  if (!parsed.Out.empty()) toolkit.emplace("player");
  // Declared after the toolkit, so it is destroyed before it, and outside the try block, so the
  // handlers can still reach the session.
  TPlayerRun run;
  // An error can come before either session exists, as when the OpenGL frame cannot be made; the
  // text is then passed on unchanged.
  const auto shown = [&run](const std::string& text) {
    return run.PlainSession || run.Textured.Session ? run.Session().Shown(text) : text;
  };
  try {
    return Run(parsed, run);
  } catch (const TInvalidPart& e) {
    // Has its own handler ahead of the general one so that a broken model file gives its own exit
    // code.
    throw TCliError(kExitInvalidModel, shown(e.what()));
  } catch (const std::exception& e) {
    // Usage, animation.cfg, file and archive errors.
    throw ShownError(e, shown);
  }
}
