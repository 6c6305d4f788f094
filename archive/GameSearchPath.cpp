#include "archive/GameSearchPath.h"

#include "archive/PK3Archive.h"
#include "common/AsciiCase.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <unordered_set>

namespace fs = std::filesystem;

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

bool IsWildcardMask(std::string_view mask) { return mask.find_first_of("*?") != std::string_view::npos; }

// The game's comparison of archive names (files.c FS_PathCmp, paksort): a-z
// upper-cased, "\\" and ":" read as "/", the bytes taken as signed chars as
// the engines are built, so that "_" sorts after the letters and a byte above
// 127 before every ASCII character (and before the end of a shorter name).
// Names equal by that rule keep the order of their bytes, so that the order
// is the same on every machine.
bool ReadBefore(std::string_view a, std::string_view b) {
  const auto key = [](std::string_view name, std::size_t at) -> int {
    if (at >= name.size()) return 0;
    const auto c = static_cast<int>(static_cast<signed char>(name[at]));
    if (c >= 'a' && c <= 'z') return c - ('a' - 'A');
    if (c == '\\' || c == ':') return '/';
    return c;
  };
  for (std::size_t at = 0;; ++at) {
    const int x = key(a, at), y = key(b, at);
    if (x != y) return x < y;
    if (x == 0) return a < b;
  }
}

bool HasExtension(std::string_view name, std::string_view extension) {
  return name.size() > extension.size() && FoldedName(name.substr(name.size() - extension.size())) == extension;
}

bool IsArchiveName(const std::string& name) { return HasExtension(name, ".pk3"); }
bool IsArchiveFolderName(const std::string& name) { return HasExtension(name, ".pk3dir"); }

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

} // namespace

// ---------------------------------------------------------------------------

bool IsFolderName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos;
}

bool HoldsArchives(const std::string& folder) {
  std::error_code error;
  for (const fs::directory_entry& item : fs::directory_iterator(folder, error))
    if (IsArchiveName(item.path().filename().string()) && item.is_regular_file(error)) return true;
  return false;
}

std::optional<std::string> FindBaseFolder(const std::string& gameDir, const std::string& base) {
  if (gameDir.empty()) return std::nullopt;
  const std::string dir = WithSlash(gameDir);
  if (IsFolderName(base) && HoldsArchives(dir + base + "/")) return base;
  for (const std::string& known : kKnownBaseFolders)
    if (HoldsArchives(dir + known + "/")) return known;
  return std::nullopt;
}

std::vector<std::string> ModFolders(const TGameFolders& folders) {
  std::vector<std::string> mods;
  std::error_code error;
  for (const fs::directory_entry& item : fs::directory_iterator(folders.GameDir, error)) {
    const std::string name = item.path().filename().string();
    if (!item.is_directory(error) || FoldedName(name) == FoldedName(folders.Base)) continue;
    const std::string folder = item.path().string() + "/";
    if (HoldsArchives(folder) || fs::is_directory(folder + "models", error)) mods.push_back(name);
  }
  std::sort(mods.begin(), mods.end(), [](const std::string& a, const std::string& b) { return ListedBefore(a, b); });
  return mods;
}

std::string NotGameFolderText(const std::string& folder, const std::string& base) {
  return "\"" + folder + "\" is not a game folder (no " + base + "/ with a .pk3 archive)";
}

// ---------------------------------------------------------------------------

void TGameSearchPath::SetFolders(const TGameFolders& folders, const TEngineRules& rules) {
  if (!folders.GameDir.empty() && (!IsFolderName(folders.Base) || (!folders.Mod.empty() && !IsFolderName(folders.Mod))))
    throw std::invalid_argument("\"" + (IsFolderName(folders.Base) ? folders.Mod : folders.Base) +
                                "\" is not a folder name");
  FFolders = folders;
  FFolders.GameDir = WithSlash(FFolders.GameDir);
  FRules = &rules;
  Build();
}

void TGameSearchPath::SetFolders(const TGameFolders& folders) {
  SetFolders(folders, RulesOf(EngineOfGame(folders.GameDir, folders.Base)));
}

void TGameSearchPath::Clear() { SetFolders({}); }

std::string TGameSearchPath::BaseDir() const { return Empty() ? std::string() : FFolders.GameDir + FFolders.Base + "/"; }

std::vector<TGameSearchPath::TLayerStamp> TGameSearchPath::ArchivesOf(const std::string& folder) const {
  // Sys_ListFiles(".pk3") and, where the engine reads them, the folders
  // ending in ".pk3dir" (FS_AddGameDirectory), merged in one name order.
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& item : fs::directory_iterator(folder, error)) {
    const std::string name = item.path().filename().string();
    if (name.find('\\') != std::string::npos) continue;
    if ((IsArchiveName(name) && item.is_regular_file(error)) ||
        (FRules->ReadsPk3Dir && IsArchiveFolderName(name) && item.is_directory(error)))
      names.push_back(name);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return ReadBefore(a, b); });
  std::vector<TLayerStamp> archives;
  for (const std::string& name : names)
    archives.push_back({folder + name, TPK3Directory::StampOf(folder + name).value_or(TPK3Directory::TStamp{})});
  return archives;
}

std::vector<TGameSearchPath::TLayerStamp> TGameSearchPath::ArchivesNow() const {
  if (Empty()) return {};
  std::vector<TLayerStamp> archives = ArchivesOf(BaseDir());
  if (!FFolders.Mod.empty()) {
    std::vector<TLayerStamp> mod = ArchivesOf(FFolders.GameDir + FFolders.Mod + "/");
    archives.insert(archives.end(), mod.begin(), mod.end());
  }
  return archives;
}

std::vector<std::string> TGameSearchPath::Archives() const {
  std::vector<std::string> archives;
  for (const TLayerStamp& layer : FStamps) archives.push_back(layer.Archive);
  return archives;
}

void TGameSearchPath::Refresh() {
  if (ArchivesNow() != FStamps) Build();
}

void TGameSearchPath::Build() {
  FEntries.clear();
  FByName.clear();
  FLayerStarts.clear();
  FListed.clear();
  FDamaged.clear();
  FSources.clear();
  FArchives.Clear();
  FStamps = ArchivesNow();
  if (Empty()) return;
  // The places are added from the bottom of the search path up: what is
  // added later hides what was added before.
  const std::string base = BaseDir(), mod = FFolders.Mod.empty() ? std::string() : FFolders.GameDir + FFolders.Mod + "/";
  const auto archives = [&](const std::string& folder, const std::string& prefix) {
    if (!folder.empty()) AddArchives(folder, prefix);
  };
  const auto loose = [&](const std::string& folder, const std::string& source) {
    if (!folder.empty()) AddLooseFolder(folder, source, true);
  };
  const std::string modPrefix = FFolders.Mod.empty() ? std::string() : FFolders.Mod + "/";
  switch (FRules->SearchOrder) {
  case TSearchOrder::ArchivesOverLoose:
    loose(base, FFolders.Base);
    archives(base, "");
    loose(mod, FFolders.Mod);
    archives(mod, modPrefix);
    break;
  case TSearchOrder::LooseOverArchives:
    archives(base, "");
    loose(base, FFolders.Base);
    archives(mod, modPrefix);
    loose(mod, FFolders.Mod);
    break;
  case TSearchOrder::AllLooseOverAllArchives:
    archives(base, "");
    archives(mod, modPrefix);
    loose(base, FFolders.Base);
    loose(mod, FFolders.Mod);
    break;
  }
  // What the game reads, in listing order: folder by folder, each as folder
  // listings are sorted (ListedBefore). The key orders as that rule does with
  // plain byte comparisons: the folded folder, the folded file name, then the
  // file name's own bytes, "\0" between them ending the shorter folder first.
  std::vector<std::pair<std::string, const TSearchEntry*>> keyed;
  keyed.reserve(FByName.size());
  for (const auto& [key, index] : FByName) {
    const TSearchEntry& entry = FEntries[index];
    const std::size_t slash = key.rfind('/') + 1;
    std::string order = key.substr(0, slash) + '\0' + key.substr(slash) + '\0';
    order.append(entry.Name, slash, std::string::npos);
    keyed.emplace_back(std::move(order), &entry);
  }
  std::sort(keyed.begin(), keyed.end());
  FListed.reserve(keyed.size());
  for (const auto& item : keyed) FListed.push_back(item.second);
}

void TGameSearchPath::AddArchives(const std::string& folder, const std::string& prefix) {
  for (const TLayerStamp& archive : ArchivesOf(folder)) {
    const std::string source = prefix + fs::path(archive.Archive).filename().string();
    // A .pk3dir is read as a folder of loose files standing in an archive's place.
    if (IsArchiveFolderName(source)) {
      AddLooseFolder(archive.Archive + "/", source, false);
      continue;
    }
    AddArchive(archive.Archive, source);
  }
}

void TGameSearchPath::AddArchive(const std::string& path, const std::string& source) {
  const TPK3Directory* directory = nullptr;
  try {
    directory = &FArchives.Get(path);
  } catch (const std::exception& error) {
    // One damaged archive among many: the others are still read.
    FDamaged.push_back(error.what());
    return;
  }
  FSources.push_back(source);
  FLayerStarts.push_back(FEntries.size());
  for (std::size_t i = 0; i < directory->EntryCount(); ++i)
    Add(directory->EntryName(i), source, path, {}, static_cast<std::uint32_t>(i));
}

void TGameSearchPath::AddLooseFolder(const std::string& folder, const std::string& source, bool gameFolder) {
  // Listed as folder listings are, so that the order is the same on every
  // machine; links to folders are not followed. The game folder's archives
  // (and the .pk3dir folders read as archives) are not loose files; a name
  // holding "\" names another file to the game (FS_BuildOSPath).
  std::vector<std::string> names;
  std::error_code error;
  fs::recursive_directory_iterator it(folder, error), end;
  for (; !error && it != end; it.increment(error)) {
    const std::string own = it->path().filename().string();
    if (gameFolder && it.depth() == 0 && FRules->ReadsPk3Dir && IsArchiveFolderName(own) && it->is_directory(error)) {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file(error)) continue;
    // The iterator's paths are folder + the file's own path under it.
    std::string name = it->path().generic_string().substr(folder.size());
    if (!IsSafeEntryName(name) || name.find('\\') != std::string::npos) continue;
    if (gameFolder && it.depth() == 0 && IsArchiveName(name)) continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return ListedBefore(a, b); });
  if (!names.empty()) FSources.push_back(source);
  FLayerStarts.push_back(FEntries.size());
  for (std::size_t i = 0; i < names.size(); ++i)
    Add(names[i], source, {}, folder + names[i], static_cast<std::uint32_t>(i));
}

void TGameSearchPath::Add(std::string name, const std::string& source, const std::string& archive, std::string file,
                          std::uint32_t position) {
  const auto layer = static_cast<std::uint32_t>(FLayerStarts.size() - 1);
  TSearchEntry& entry = FEntries.emplace_back();
  entry.Name = std::move(name);
  entry.Source = source;
  entry.Archive = archive;
  entry.File = std::move(file);
  entry.Layer = layer;
  entry.Position = position;
  const auto [slot, added] = FByName.try_emplace(FoldedName(entry.Name), FEntries.size() - 1);
  if (!added) {
    const TSearchEntry& hidden = FEntries[slot->second];
    // A name twice in one archive: the later entry is read (FS_LoadZipFile
    // puts it first in its hash chain), and replaces nothing of another.
    entry.Replaced = hidden.Layer == layer ? hidden.Replaced : hidden.Source;
    slot->second = FEntries.size() - 1;
  }
}

// ---------------------------------------------------------------------------

const TSearchEntry* TGameSearchPath::Find(std::string_view name) const {
  const auto found = FByName.find(FoldedName(name));
  return found == FByName.end() ? nullptr : &FEntries[found->second];
}

const TSearchEntry* TGameSearchPath::FindFirst(std::string_view mask) const {
  if (!IsWildcardMask(mask)) return Find(mask);
  for (const TSearchEntry* entry : FListed)
    if (MatchesMask(entry->Name, mask)) return entry;
  return nullptr;
}

std::vector<const TSearchEntry*> TGameSearchPath::List(const std::vector<std::string>& masks) const {
  std::vector<const TSearchEntry*> listed;
  for (const TSearchEntry* entry : FListed)
    if (std::any_of(masks.begin(), masks.end(), [&](const std::string& mask) { return MatchesMask(entry->Name, mask); }))
      listed.push_back(entry);
  return listed;
}

std::vector<TSearchFolderNode> TGameSearchPath::ListTree(const std::vector<std::string>& masks) const {
  std::vector<TSearchFolderNode> tree;
  for (const TSearchEntry* entry : List(masks)) {
    const std::string folder = entry->Name.substr(0, entry->Name.rfind('/') + 1);
    if (tree.empty() || !SameIgnoringCase(tree.back().Folder, folder)) tree.push_back({folder, {}});
    tree.back().Files.push_back(entry);
  }
  return tree;
}

std::vector<const TSearchEntry*> TGameSearchPath::ListAsTheGame(std::string_view folder,
                                                                std::string_view extension) const {
  const std::string prefix = FoldedName(folder) + "/", ending = FoldedName(extension);
  std::unordered_set<std::string> listed;
  std::vector<const TSearchEntry*> found;
  for (std::size_t layer = FLayerStarts.size(); layer-- > 0;) {
    const std::size_t end = layer + 1 < FLayerStarts.size() ? FLayerStarts[layer + 1] : FEntries.size();
    for (std::size_t i = FLayerStarts[layer]; i < end; ++i) {
      const TSearchEntry& entry = FEntries[i];
      std::string key = FoldedName(entry.Name);
      if (key.size() < prefix.size() + ending.size() || !key.starts_with(prefix) || !key.ends_with(ending)) continue;
      // An archive lists the folder's files and those one folder further
      // down ("scripts/x.shader", "scripts/sub/x.shader": the depth test of
      // FS_ListFilteredFiles); a loose folder only its own (Sys_ListFiles).
      const auto deeper = std::count(key.begin() + static_cast<std::ptrdiff_t>(prefix.size()), key.end(), '/');
      if (deeper > (entry.Archive.empty() ? 0 : 1)) continue;
      const auto read = FByName.find(key);
      if (listed.insert(std::move(key)).second) found.push_back(&FEntries[read->second]);
    }
  }
  return found;
}

std::string TGameSearchPath::Extract(const TSearchEntry& entry, const std::string& tmpDir) {
  if (entry.Archive.empty()) {
    std::error_code error;
    if (!fs::is_regular_file(entry.File, error)) throw std::runtime_error("Cannot open file \"" + entry.File + "\"");
    return entry.File;
  }
  TPK3Directory& directory = FArchives.Get(entry.Archive);
  if (!directory.FindFirst(entry.Name))
    throw std::runtime_error(entry.Name + " is not in " + fs::path(entry.Archive).filename().string() +
                             " any more");
  directory.ExtractFiles(entry.Name, tmpDir);
  return tmpDir + entry.Name;
}

std::size_t TGameSearchPath::ExtractFolder(const std::string& folder, const std::string& tmpDir) {
  std::size_t written = 0;
  const std::string key = FoldedName(WithSlash(folder));
  for (const TSearchEntry* entry : FListed) {
    if (FoldedName(entry->Name).rfind(key, 0) != 0) continue;
    const std::string file = Extract(*entry, tmpDir);
    if (!entry->Archive.empty()) {
      ++written;
      continue;
    }
    // A loose file joins the archives' files in one folder.
    const fs::path target = tmpDir + entry->Name;
    fs::create_directories(target.parent_path());
    fs::copy_file(file, target, fs::copy_options::overwrite_existing);
    ++written;
  }
  return written;
}
