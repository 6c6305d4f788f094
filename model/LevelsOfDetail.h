#pragma once
// The levels of detail of a model as the engine's RE_RegisterModel finds
// them: from the lowest detail (NAME_3 in Enemy Territory, NAME_2 in
// ioquake3) up to the model's own file, each level's file names tried in the
// engine's order, the walk stopping at the first level its loader fails, and
// the table of levels the game then switches between with distance. Files
// are only read here; where they come from is the caller's finder.

#include "model/uMD3.h"
#include "rules/EngineRules.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// A file the finder found: a readable copy of it, and how it is shown.
struct TFoundFile {
  std::string File;
  std::string Shown;
};
// Finds a file of the game by the name the loader asks for; none when the
// game has no such file.
using TFindFile = std::function<std::optional<TFoundFile>(const std::string& name)>;

// One file the walk read.
struct TLodFile {
  int Level = 0;        // the level it was found for (0: the model's own name)
  std::string Name;     // the name the loader asked for ("models/box/box_1.mdc")
  TFoundFile Found;
  // Why the engine's loader fails it ("it is version 16; ..."); empty: loaded.
  std::string Failure;
  // The engine fails the whole model at this file (an unknown ident, or the
  // model's own file in an engine that then refuses the model).
  bool RefusesModel = false;
  THeader Header{};     // as read; empty when it could not be read
  TModelFormat Format = TModelFormat::MD3;
};

struct TLevelsOfDetail {
  // Every file the walk read, in its order (lowest detail first); a file
  // that fails is the last.
  std::vector<TLodFile> Files;
  // The engine refuses the model: no level loaded, or a file refused it.
  bool Refused = false;
  // The levels the game switches between, nearest first (numLods): each
  // the index in Files of the file it draws, or -1 where the engine holds
  // no model (a gap in the levels, or a file that failed before it was
  // read). Empty when the model is refused.
  std::vector<int> Levels;

  // The file level i draws, when it is one the loader took.
  const TLodFile* Drawn(std::size_t level) const;
};

// The names the loader tries, in order, for a level (0: the model's own) of
// a model asked for by name: ET 2.60 "NAME_N.mdc" then "NAME_N.md3" (the
// name cut at its last dot), ET: Legacy the .md3 first, ioquake3 the asked
// extension only (the name cut at its first dot).
std::vector<std::string> LevelFileNames(const std::string& name, int level, const TEngineRules& rules);

// Why the engine's loader (R_LoadMD3, R_LoadMDC) returns false for a model
// it read as format with this file version; empty when it takes it.
std::string LoaderFailure(const THeader& model, TModelFormat format, uint32_t fileVersion, const TEngineRules& rules);

// Walks the levels of the model asked for by name as RE_RegisterModel does.
TLevelsOfDetail WalkLevelsOfDetail(const std::string& name, const TEngineRules& rules, const TFindFile& find);

// A surface name as the loaders keep it: lower-cased, and a trailing "_X"
// (any character after the underscore) cut off.
std::string LoadedSurfaceName(const std::string& stored);
