#include "archive/GameSearchPath.h"

#include "archive/PK3Archive.h"
#include "common/AsciiCase.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// A stored name as the game compares names inside its archives.
std::string NameKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = c == '\\' ? '/' : AsciiLower(c);
  return key;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

bool IsWildcardMask(std::string_view mask) { return mask.find_first_of("*?") != std::string_view::npos; }

// The order the game reads a folder's archives in: names compared with a-z
// upper-cased and "\" and ":" read as "/", so that "_" sorts after the
// letters; a later archive's files replace an earlier one's.
bool ReadBefore(std::string_view a, std::string_view b) {
  const auto key = [](char c) -> unsigned char {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
    if (c == '\\' || c == ':') return '/';
    return static_cast<unsigned char>(c);
  };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](char x, char y) { return key(x) < key(y); });
}

bool IsArchiveName(const std::string& name) {
  return name.size() > 4 && NameKey(name.substr(name.size() - 4)) == ".pk3";
}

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
    if (!item.is_directory(error) || NameKey(name) == NameKey(folders.Base)) continue;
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

void TGameSearchPath::SetFolders(const TGameFolders& folders) {
  if (!folders.GameDir.empty() && (!IsFolderName(folders.Base) || (!folders.Mod.empty() && !IsFolderName(folders.Mod))))
    throw std::invalid_argument("\"" + (IsFolderName(folders.Base) ? folders.Mod : folders.Base) +
                                "\" is not a folder name");
  FFolders = folders;
  FFolders.GameDir = WithSlash(FFolders.GameDir);
  Build();
}

void TGameSearchPath::Clear() { SetFolders({}); }

std::string TGameSearchPath::BaseDir() const { return Empty() ? std::string() : FFolders.GameDir + FFolders.Base + "/"; }

std::vector<TGameSearchPath::TLayerStamp> TGameSearchPath::ArchivesOf(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& item : fs::directory_iterator(folder, error)) {
    const std::string name = item.path().filename().string();
    if (IsArchiveName(name) && item.is_regular_file(error)) names.push_back(name);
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
  FListed.clear();
  FDamaged.clear();
  FSources.clear();
  FArchives.Clear();
  FLayer = 0;
  FStamps = ArchivesNow();
  if (Empty()) return;
  // Base, then mod: each folder's archives, then its loose files.
  const auto addFolder = [this](const std::string& folder, const std::string& prefix, const std::string& loose) {
    for (const TLayerStamp& archive : ArchivesOf(folder))
      AddArchive(archive.Archive, prefix + fs::path(archive.Archive).filename().string());
    AddLooseFolder(folder, loose);
  };
  addFolder(BaseDir(), "", FFolders.Base);
  if (!FFolders.Mod.empty()) addFolder(FFolders.GameDir + FFolders.Mod + "/", FFolders.Mod + "/", FFolders.Mod);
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
  for (std::size_t i = 0; i < directory->EntryCount(); ++i)
    Add(directory->EntryName(i), source, path, {}, static_cast<std::uint32_t>(i));
  ++FLayer;
}

void TGameSearchPath::AddLooseFolder(const std::string& folder, const std::string& source) {
  // Listed as folder listings are, so that the order is the same on every
  // machine; archives at the top are not loose files, and links to folders
  // are not followed.
  std::vector<std::string> names;
  std::error_code error;
  fs::recursive_directory_iterator it(folder, error), end;
  for (; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    // The iterator's paths are folder + the file's own path under it.
    std::string name = it->path().generic_string().substr(folder.size());
    if (!IsSafeEntryName(name) || (it.depth() == 0 && IsArchiveName(name))) continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return ListedBefore(a, b); });
  if (!names.empty()) FSources.push_back(source);
  for (std::size_t i = 0; i < names.size(); ++i)
    Add(names[i], source, {}, folder + names[i], static_cast<std::uint32_t>(i));
  ++FLayer;
}

void TGameSearchPath::Add(std::string name, const std::string& source, const std::string& archive, std::string file,
                          std::uint32_t position) {
  TSearchEntry& entry = FEntries.emplace_back();
  entry.Name = std::move(name);
  entry.Source = source;
  entry.Archive = archive;
  entry.File = std::move(file);
  entry.Layer = FLayer;
  entry.Position = position;
  const auto [slot, added] = FByName.try_emplace(NameKey(entry.Name), FEntries.size() - 1);
  if (!added) {
    const TSearchEntry& hidden = FEntries[slot->second];
    // A name twice in one archive: the later copy is read, and replaces nothing of another.
    entry.Replaced = hidden.Source == source ? hidden.Replaced : hidden.Source;
    slot->second = FEntries.size() - 1;
  }
}

// ---------------------------------------------------------------------------

const TSearchEntry* TGameSearchPath::Find(std::string_view name) const {
  const auto found = FByName.find(NameKey(name));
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

std::vector<const TSearchEntry*> TGameSearchPath::AsTheGameLists(const std::vector<std::string>& masks) const {
  std::vector<const TSearchEntry*> entries = List(masks);
  std::sort(entries.begin(), entries.end(), [](const TSearchEntry* a, const TSearchEntry* b) {
    return a->Layer != b->Layer ? a->Layer > b->Layer : a->Position < b->Position;
  });
  return entries;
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
  const std::string key = NameKey(WithSlash(folder));
  for (const TSearchEntry* entry : FListed) {
    if (NameKey(entry->Name).rfind(key, 0) != 0) continue;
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
