#pragma once
// Writes real PK3 (ZIP) archives with libzip, entry by entry in the order
// added (which is the archive's directory order), so a test shows exactly the
// names, contents and storage that matter:
//
//   TPk3Builder()
//       .Add("models/mapobjects/box.md3", boxBytes)
//       .Add("scripts/test.shader", text, TPk3Method::Stored)
//       .Write(dir.Dir() + "etmain/pak0.pk3");
//
// A name added twice is stored twice, as some archives in the wild hold it
// (libzip itself refuses a second entry of a name, so the builder writes it
// under a stand-in name of the same length and puts the name back in the
// written bytes).

#include <string>
#include <vector>

enum class TPk3Method { Stored, Deflated };

struct TPk3EntrySpec {
  std::string Name; // stored bytes as given: "/" or "\" separators, any characters
  std::string Data;
  TPk3Method Method = TPk3Method::Deflated;
  // false: the name is stored without the UTF-8 flag, i.e. in the DOS
  // character set (CP437); true: flagged as UTF-8.
  bool Utf8Flag = false;
  bool ReadOnly = false; // the DOS read-only attribute
};

class TPk3Builder {
public:
  TPk3Builder& Add(TPk3EntrySpec entry);
  TPk3Builder& Add(const std::string& name, const std::string& data,
                   TPk3Method method = TPk3Method::Deflated);
  // A folder entry; name ends with "/".
  TPk3Builder& AddFolder(const std::string& name);

  // Writes the archive, replacing any file there and creating its folder.
  // Raises std::runtime_error when libzip fails.
  void Write(const std::string& path) const;

private:
  struct TItem {
    TPk3EntrySpec Entry;
    bool Folder = false;
  };
  std::vector<TItem> FItems;
};
