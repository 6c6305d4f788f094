#pragma once
// Folder values as the program keeps them (paths ending with "/"), where the
// program finds its shipped files and keeps its settings, and its extraction
// folder.

#include <string>

// folder with a "/" appended when it does not end with one (empty stays empty).
std::string IncludeTrailingSlash(const std::string& folder);

// True when this process may make files in folder: the file system lets it,
// and so do the folder's permission bits for the process's user. A folder
// marked read-only counts as read-only also for a user (root) whose
// privilege would let it write there anyway.
bool IsWritableFolder(const std::string& folder);

// A base folder of the desktop's per-user folders, with a final "/": the
// environment variable when it holds an absolute path (a relative one is
// ignored, as the desktop conventions say), else the home folder + fallback
// (".config", ".cache").
std::string UserFolder(const char* variable, const char* fallback);

// The folder that holds the program's shipped "textures": the program folder
// itself (the build tree, an unpacked copy), else the share folder of an
// installed copy (appDir + "../share/pelorim/") when "textures" is there.
// When neither has it, appDir, whose missing "textures" the window reports.
std::string DataFolder(const std::string& appDir);

// True for a copy laid out as an installation: no "textures" beside the
// program and a share folder "../share/pelorim/" beside its bin/ folder
// (/usr/bin, /usr/local/bin, ~/.local/bin). Whether the program may write
// into its folder plays no part: root may write into /usr/bin, a user into
// ~/.local/bin, and neither wants files of the program's there.
bool IsInstalledCopy(const std::string& appDir);

// True when the program keeps its settings and extraction in the user's own
// folders: an installed copy, or any copy whose folder this process may not
// write into. A build tree or an unpacked copy keeps them beside itself.
bool UsesUserFolders(const std::string& appDir);

// The settings file named fileName: in the user's configuration folder
// ($XDG_CONFIG_HOME/pelorim/) when UsesUserFolders, else beside the program.
std::string SettingsFilePath(const std::string& appDir, const std::string& fileName);

// The file inside an extraction folder that says the program made it.
inline constexpr const char* kExtractionMarker = ".pelorim-tmp";

// Deletes every file and subfolder inside folder, not the folder itself and
// not its kExtractionMarker, silently. These are the program's own extraction
// files, so the deletion is a plain one (no trash can); symbolic links are
// removed, never followed. True when everything else inside is gone; false on
// any error or when folder is not a folder.
bool EmptyFolder(const std::string& folder);

// The extraction folder beside the program: FAppDir + "tmp" whenever that is
// the program's to use, else a folder of this run's own.
//
// Only a folder the program made itself is ever emptied or removed: it makes
// "tmp" with a kExtractionMarker inside, and a running copy holds a lock on
// that marker. So "tmp" is taken when it is absent (and made), or when it
// holds the marker and no running copy holds its lock; it is then emptied of
// what an earlier run left. A "tmp" without the marker (a user's own folder,
// say the program was unpacked into a home folder) is never touched, and one
// that another running copy holds is left to it: in both cases this run makes
// "tmp-XXXXXX" beside it, marked and locked the same way, for itself alone.
//
// A copy that UsesUserFolders (an installed one) gets its "tmp-XXXXXX" in the
// user's cache folder ($XDG_CACHE_HOME/pelorim/) instead; folders there that
// earlier runs left behind (marked, and held by no running copy) are removed
// first.
class TExtractionFolder {
public:
  TExtractionFolder() = default;
  ~TExtractionFolder();
  TExtractionFolder(const TExtractionFolder&) = delete;
  TExtractionFolder& operator=(const TExtractionFolder&) = delete;

  // Takes the extraction folder under appDir (which ends with "/") and
  // returns it with a final "/". When no folder can be made it returns
  // appDir + "tmp/" without taking it, so that it is never emptied.
  std::string Acquire(const std::string& appDir);
  // Empties the folder taken and, when that succeeds, removes it with its
  // marker; a folder not taken is left alone. Harmless when repeated.
  void Release();
  // Whether Acquire took a folder (false when none could be made).
  bool Taken() const { return FLock >= 0; }

private:
  bool Take(const std::string& folder, bool made);
  bool TakeOwn(const std::string& parent);

  std::string FDir;  // the folder taken, with a final "/"; empty while none is
  int FLock = -1;    // the open marker, locked while the folder is taken
};
