#include "tests/support/Pk3Builder.h"

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void Fail(zip_t* archive, const std::string& what) {
  // Copied first, because the text belongs to the archive and zip_discard frees it. Discarding
  // drops the changes without writing them.
  const std::string reason = zip_strerror(archive);
  zip_discard(archive);
  throw std::runtime_error("Pk3Builder: " + what + ": " + reason);
}

// A name of the same length as name that no entry has; its bytes occur
// nowhere else in an archive the builder writes.
std::string StandIn(const std::string& name, int number, const std::set<std::string>& taken) {
  std::string standIn = "#dup" + std::to_string(number) + "#";
  if (standIn.size() > name.size()) throw std::runtime_error("Pk3Builder: name too short to store twice: " + name);
  standIn.resize(name.size(), '#');
  if (taken.contains(standIn)) throw std::runtime_error("Pk3Builder: cannot store twice: " + name);
  return standIn;
}

// Puts each stand-in's name back in the archive's bytes (its local header and
// its central directory record).
void PutNamesBack(const std::string& path, const std::vector<std::pair<std::string, std::string>>& standIns) {
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  for (const auto& [standIn, name] : standIns) {
    int replaced = 0;
    for (std::size_t at = bytes.find(standIn); at != std::string::npos; at = bytes.find(standIn, at + name.size())) {
      bytes.replace(at, standIn.size(), name);
      ++replaced;
    }
    if (replaced != 2) throw std::runtime_error("Pk3Builder: cannot store twice: " + name);
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace

TPk3Builder& TPk3Builder::Add(TPk3EntrySpec entry) {
  FItems.push_back({std::move(entry), false});
  return *this;
}

TPk3Builder& TPk3Builder::Add(const std::string& name, const std::string& data, TPk3Method method) {
  return Add(TPk3EntrySpec{name, data, method});
}

TPk3Builder& TPk3Builder::AddFolder(const std::string& name) {
  FItems.push_back({TPk3EntrySpec{name, {}}, true});
  return *this;
}

void TPk3Builder::Write(const std::string& path) const {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent);
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (archive == nullptr) throw std::runtime_error("Pk3Builder: cannot create " + path);

  std::set<std::string> names;
  for (const TItem& item : FItems) names.insert(item.Entry.Name);
  std::set<std::string> added;
  std::vector<std::pair<std::string, std::string>> standIns;
  for (const TItem& item : FItems) {
    const TPk3EntrySpec& entry = item.Entry;
    std::string name = entry.Name;
    if (!added.insert(name).second) {
      const std::string standIn = StandIn(name, static_cast<int>(standIns.size()), names);
      standIns.emplace_back(standIn, name);
      name = standIn;
    }
    const zip_flags_t encoding = entry.Utf8Flag ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_CP437;
    if (item.Folder) {
      if (zip_dir_add(archive, name.c_str(), encoding) < 0) Fail(archive, "add " + name);
      continue;
    }
    // The builder outlives zip_close, so libzip may read the bytes in place.
    zip_source_t* source = zip_source_buffer(archive, entry.Data.data(), entry.Data.size(), 0);
    if (source == nullptr) Fail(archive, "source for " + name);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, encoding);
    if (index < 0) {
      // The archive owns the source only once zip_file_add succeeds, so after a failure it must be
      // freed here.
      zip_source_free(source);
      Fail(archive, "add " + name);
    }
    const auto at = static_cast<zip_uint64_t>(index);
    const zip_int32_t method = entry.Method == TPk3Method::Stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    if (zip_set_file_compression(archive, at, method, 0) != 0) Fail(archive, "compression of " + name);
    if (entry.ReadOnly &&
        zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_DOS, 0x01) != 0)
      Fail(archive, "attributes of " + name);
  }
  if (zip_close(archive) != 0) Fail(archive, "write " + path);
  if (!standIns.empty()) PutNamesBack(path, standIns);
}
