/*
 * Gathers a player's files and loads them as parts ready to be posed and drawn. PlayerFolderOnDisk
 * or PlayerFolderFromGame first describes the folder, and LoadPlayerPart and PlayerSkins then work
 * from that description without caring which it was. Weapons come from the game's search path
 * instead, listed by PlayerWeapons and loaded by LoadPlayerWeapon. A loaded part has no materials
 * until Resolve is called on it. A missing part is reported as null, while a part that is present
 * but unreadable as a model throws.
 */
#include "playerparts/uPlayerParts.h"

#include "archive/PK3Archive.h"
#include "common/AsciiCase.h"
#include "common/FileLookup.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Where the game keeps the weapons a player holds.
std::string WeaponMask(const std::string& name) { return "models/weapons2/*/" + name + ".md3"; }
const std::string kWeaponMask = WeaponMask("*");

} // namespace

TPlayerPartFiles::~TPlayerPartFiles() {
  // The textures go while the context that holds them still exists.
  if (Resolver) Resolver->FreeMaterialTextures();
}

void TPlayerPartFiles::Resolve(TShaderCatalogue& catalogue, ITextureStore& store, const TMaterialResolver& like) {
  // The old resolver's textures are released while it can still be reached; the next line replaces
  // it.
  if (Resolver) Resolver->FreeMaterialTextures();
  Resolver = std::make_unique<TMaterialResolver>(Model, Materials, Skin, catalogue, store, like.Rules(), Effects);
  // The origin and image settings are set before UpdateMaterials, so that they are in force when
  // it runs.
  Resolver->Origin = Origin;
  Resolver->Gamma = like.Gamma;
  Resolver->Picmip = like.Picmip;
  Resolver->ImagesBesideModel = like.ImagesBesideModel;
  Resolver->UpdateMaterials();
}

TPlayerFolder PlayerFolderOnDisk(const std::string& folder) {
  std::error_code error;
  // With an error code the check returns false instead of throwing, so a path that cannot be
  // examined also ends as a TPlayerError.
  if (folder.empty() || !fs::is_directory(folder, error)) throw TPlayerError("\"" + folder + "\" is not a folder");
  TPlayerFolder found;
  found.Shown = folder.back() == '/' ? folder : folder + "/";
  found.Files = found.Shown;
  found.Origin.FromFile = true;
  found.Origin.ModelDir = fs::absolute(found.Files).string();
  return found;
}

TPlayerFolder PlayerFolderFromGame(const std::string& entry, TGameSearchPath& game, const std::string& tmpDir) {
  std::string folder = entry;
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  game.Refresh();
  game.ExtractFolder(folder + "/", tmpDir);
  TPlayerFolder found;
  // Joined without a separator, so tmpDir has to end with one.
  found.Files = tmpDir + folder + "/";
  const TSearchEntry* lower = game.Find(folder + "/lower.md3");
  // The source of lower.md3 stands for the whole folder here, though its files may come from
  // different archives; ShownFile looks each one up by itself. Without a lower part the base
  // folder is shown.
  found.Shown = (lower ? lower->Source : game.Folders().Base) + "/" + folder + "/";
  found.Origin.FromGame = true;
  found.Origin.EntryFolder = folder + "/";
  // A plain pointer that ShownFile follows later, so the search path must outlive this folder.
  found.Game = &game;
  return found;
}

std::string ShownFile(const TPlayerFolder& folder, const std::string& fileName) {
  if (folder.Game)
    if (const TSearchEntry* entry = folder.Game->Find(folder.Origin.EntryFolder + fileName)) return entry->Shown();
  return folder.Shown + fileName;
}

std::optional<std::string> FindInPlayerFolder(const TPlayerFolder& folder, const std::string& name) {
  return FindFileIgnoringCase(folder.Files + name);
}

std::string ReadPlayerText(const std::string& path) {
  // Binary mode keeps line ends and byte counts as they are in the file.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw TPlayerError("cannot read \"" + path + "\"");
  std::ostringstream text;
  // An empty file inserts nothing and gives "", not an error.
  text << in.rdbuf();
  return text.str();
}

std::unique_ptr<TPlayerPartFiles> LoadPlayerPart(TPlayerPart which, const TPlayerFolder& folder,
                                                 const std::string& skin) {
  const std::string name(PlayerPartName(which));
  const std::optional<std::string> path = FindInPlayerFolder(folder, name + ".md3");
  if (!path) return nullptr;
  auto part = std::make_unique<TPlayerPartFiles>();
  part->Part = which;
  part->Origin = folder.Origin;
  part->DisplayPath = ShownFile(folder, fs::path(*path).filename().string());
  if (!part->Model.LoadFromFile(*path)) throw TInvalidPart(part->DisplayPath);
  // For the upper part and skin "red" this looks for upper_red.skin. Without such a file the part
  // still loads, with SkinFile left empty.
  if (const std::optional<std::string> skinPath = FindInPlayerFolder(folder, name + "_" + skin + ".skin")) {
    // Player parts are Quake III's (Quake3Players): their skins are read by its rules.
    ReadSkinFile(*skinPath, part->Skin, RulesOf(TEngine::Quake3));
    part->SkinFile = ShownFile(folder, fs::path(*skinPath).filename().string());
  }
  return part;
}

std::unique_ptr<TPlayerPartFiles> LoadPlayerWeapon(const std::string& name, TGameSearchPath& game,
                                                   const std::string& tmpDir) {
  game.Refresh();
  const TSearchEntry* entry = game.FindFirst(WeaponMask(name));
  if (!entry) throw TPlayerError("no weapon \"" + name + "\" in the game (" + WeaponMask(name) + ")");
  const std::string file = game.Extract(*entry, tmpDir);
  auto part = std::make_unique<TPlayerPartFiles>();
  part->Part = TPlayerPart::Weapon;
  part->Origin.FromGame = true;
  // Keeps the last slash: models/weapons2/gun/gun.md3 gives models/weapons2/gun/.
  part->Origin.EntryFolder = entry->Name.substr(0, entry->Name.rfind('/') + 1);
  part->DisplayPath = entry->Shown();
  if (!part->Model.LoadFromFile(file)) throw TInvalidPart(part->DisplayPath);
  return part;
}

namespace {

// Beside each weapon its folder holds the parts the game draws with it (the
// muzzle flash, the first-person hand, a spinning barrel), its lower levels
// of detail (name_1, name_2) and the shells and ammunition it throws: none of
// them is a weapon to hold.
bool IsWeaponToHold(const std::string& entry, const std::string& name) {
  const std::string lower = AsciiLowered(name);
  for (const char* part : {"_flash", "_hand", "_barrel"})
    if (lower.find(part) != std::string::npos) return false;
  const std::size_t underscore = lower.rfind('_');
  // Rejects gun_1 but keeps gun1 and gun_. The size test is needed because an empty remainder
  // holds no non-digit either and would pass for a number.
  if (underscore != std::string::npos && underscore + 1 < lower.size() &&
      lower.find_first_not_of("0123456789", underscore + 1) == std::string::npos)
    return false;
  const std::string path = AsciiLowered(entry);
  // Searches the whole entry, so a folder with such a word in its name rules out the models inside
  // it.
  return path.find("shell") == std::string::npos && path.find("ammo") == std::string::npos;
}

} // namespace

std::vector<std::string> PlayerWeapons(const TGameSearchPath& game) {
  std::vector<std::string> names;
  for (const TSearchEntry* entry : game.List({kWeaponMask})) {
    const std::string file = entry->Name.substr(entry->Name.rfind('/') + 1);
    // The mask ends in .md3, so the last four characters are the extension, in whatever letter
    // case.
    const std::string name = file.substr(0, file.size() - 4);
    if (IsWeaponToHold(entry->Name, name)) names.push_back(name);
  }
  // unique drops neighbours alone, so equal names must be brought together first. A name found in
  // two folders is listed once, and LoadPlayerWeapon takes the first match.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::vector<std::string> PlayerSkins(const TPlayerFolder& folder) {
  std::vector<std::string> skins;
  std::error_code error;
  // If the folder cannot be opened, the error code makes this an empty range, and the list comes
  // back empty.
  for (const fs::directory_entry& file : fs::directory_iterator(folder.Files, error)) {
    const std::string name = file.path().filename().string();
    const std::string lower = AsciiLowered(name);
    const std::string head = "lower_", tail = ".skin";
    // The length test asks for at least one character between the two, so lower_.skin is passed
    // over.
    if (lower.size() <= head.size() + tail.size() || !lower.starts_with(head) || !lower.ends_with(tail)) continue;
    // Names are given in lower case: lower_Red.skin gives "red", which FindInPlayerFolder still
    // matches because it ignores case.
    skins.push_back(lower.substr(head.size(), lower.size() - head.size() - tail.size()));
  }
  std::sort(skins.begin(), skins.end());
  skins.erase(std::unique(skins.begin(), skins.end()), skins.end());
  const auto found = std::find(skins.begin(), skins.end(), "default");
  // Rotating moves one name and keeps the rest sorted: blue, default, red becomes default, blue,
  // red.
  if (found != skins.end()) std::rotate(skins.begin(), found, found + 1);
  return skins;
}
