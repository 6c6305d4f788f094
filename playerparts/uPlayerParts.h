#pragma once
// A player's parts as files: the folder that holds them (on disk, or the
// player's folder of the game's search path extracted, each file from the
// archive the game reads it from), each part's model with tables of its own
// and its skin, and a weapon of the game.

#include "archive/GameSearchPath.h"
#include "materials/uMaterials.h"
#include "materials/uSkin.h"
#include "player/uPlayerPose.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A player that cannot be shown (no lower part, no animation.cfg, no such
// skin or weapon, a file that cannot be read).
struct TPlayerError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A part that is no MD3 file.
struct TInvalidPart : std::runtime_error {
  explicit TInvalidPart(const std::string& shown) : std::runtime_error("\"" + shown + "\" is not a valid MD3 file") {}
};

// One part: its model with tables of its own, its skin, and (once resolved)
// its materials resolved as a load resolves a model's.
struct TPlayerPartFiles {
  TPlayerPart Part = TPlayerPart::Lower;
  TShaderFileObj Materials;
  TSkin Skin;
  TMaterialEffects Effects;
  TMD3 Model{Materials, Skin};
  TModelOrigin Origin;
  std::string DisplayPath;
  std::string SkinFile; // as shown; "" when none
  std::unique_ptr<TMaterialResolver> Resolver;

  ~TPlayerPartFiles();
  // The part's materials resolved over the catalogue and store, images
  // brightened by gamma (kept until the part goes or is resolved again).
  // With the engine's rules and the image settings of like (the shown
  // model's resolver).
  void Resolve(TShaderCatalogue& catalogue, ITextureStore& store, const TMaterialResolver& like);
};

// Where the player's files are.
struct TPlayerFolder {
  std::string Files;   // the folder that holds them, ending with "/"
  std::string Shown;   // how the folder is shown, ending with "/"
  TModelOrigin Origin; // the origin each part's materials are resolved from
  // From the game: where each file was read from (see ShownFile).
  const TGameSearchPath* Game = nullptr;
};

// How a file of the folder is shown: from the game, "<archive>/<entry>" with
// the archive the game reads that file from; otherwise Shown + fileName.
std::string ShownFile(const TPlayerFolder& folder, const std::string& fileName);

// A player folder on disk; TPlayerError when it is no folder.
TPlayerFolder PlayerFolderOnDisk(const std::string& folder);
// models/players/NAME of the game, every file of it extracted into tmpDir
// from the archive the game reads it from (nothing when the game has no such
// folder: its parts are then missing).
TPlayerFolder PlayerFolderFromGame(const std::string& entry, TGameSearchPath& game, const std::string& tmpDir);

// The file `name` in the folder, its letter case ignored.
std::optional<std::string> FindInPlayerFolder(const TPlayerFolder& folder, const std::string& name);

// The whole text of a file; TPlayerError when it cannot be read.
std::string ReadPlayerText(const std::string& path);

// The part's model and its <part>_<skin>.skin; null when the folder has no
// such model, TInvalidPart when it is no MD3 file.
std::unique_ptr<TPlayerPartFiles> LoadPlayerPart(TPlayerPart which, const TPlayerFolder& folder,
                                                 const std::string& skin);

// The first models/weapons2/*/NAME.md3 of the game, in listing order,
// extracted into tmpDir and loaded.
std::unique_ptr<TPlayerPartFiles> LoadPlayerWeapon(const std::string& name, TGameSearchPath& game,
                                                   const std::string& tmpDir);

// The weapons a player can hold: the file name, less ".md3", of every
// models/weapons2/*/NAME.md3 of the game that is no muzzle flash, hand,
// barrel, level of detail (NAME_1), shell or ammunition, sorted, each once.
std::vector<std::string> PlayerWeapons(const TGameSearchPath& game);

// Every <skin> for which the folder holds lower_<skin>.skin, "default" first,
// the others by name.
std::vector<std::string> PlayerSkins(const TPlayerFolder& folder);
