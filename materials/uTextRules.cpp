/*
 * Reads script files as raw bytes and cuts them into text, lines and name parts under one set of
 * byte-level rules. Both file readers go through ReadFileBytes, which either returns the full
 * content or raises the file-open error. Text ends at the first NUL, whether it is wanted whole or
 * as lines. The path helpers build on FileNamePart, so they agree on what separates a folder from
 * a name.
 */
#include "materials/uTextRules.h"

#include "common/AsciiCase.h"
#include "common/FileError.h"
#include "common/FileLookup.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The whole file's bytes; raises the file-open error when it cannot be opened
// or read. Opened without waiting, and only a regular file is read, so a
// named pipe or a device never blocks the program.
std::string ReadFileBytes(const std::string& path) {
  const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (handle < 0) RaiseFileError("open", path, errno);
  // Closes the handle on every way out, including when RaiseFileError throws below.
  struct THandle {
    int Fd;
    ~THandle() { ::close(Fd); }
  } guard{handle};
  struct stat info {};
  if (::fstat(handle, &info) != 0) RaiseFileError("open", path, errno);
  if (S_ISDIR(info.st_mode)) RaiseFileError("open", path, EISDIR);
  if (!S_ISREG(info.st_mode)) RaiseFileError("open", path, "Not a regular file");
  std::string bytes;
  // The reported size only reserves room; the loop reads until read returns 0, so a file that has
  // grown since is still taken whole.
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(handle, buffer, sizeof buffer);
    // A signal interrupted the read before any byte arrived, so it is tried again rather than
    // reported.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) RaiseFileError("open", path, errno);
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

bool EndsWithIgnoringCase(std::string_view name, std::string_view ending) {
  // Without this check the subtraction below would wrap around for a name shorter than the ending.
  if (name.size() < ending.size()) return false;
  const std::string_view tail = name.substr(name.size() - ending.size());
  return std::equal(tail.begin(), tail.end(), ending.begin(),
                    [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
}

} // namespace

std::string Trim(std::string_view s) {
  // Text made only of blanks moves first up to last, which gives an empty string.
  std::size_t first = 0, last = s.size();
  while (first < last && IsBlank(s[first])) ++first;
  while (last > first && IsBlank(s[last - 1])) --last;
  return std::string(s.substr(first, last - first));
}

std::string LowerCase(std::string_view s) { return AsciiLowered(s); }

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

std::string SlashForm(std::string_view s) {
  std::string slashed(s);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  return slashed;
}

std::vector<std::string> SplitLines(std::string_view bytes) {
  // With no NUL, find returns npos and substr keeps the whole text.
  bytes = bytes.substr(0, bytes.find('\0'));
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = start;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    lines.emplace_back(bytes.substr(start, end - start));
    // Steps onto the LF so that a CR LF pair counts as one break: in "a\r\nb" end goes from 1 to 2
    // and the next line starts at 3. Two equal breaks in a row still give an empty line.
    if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return lines;
}

std::string ReadText(const std::string& path) {
  std::string bytes = ReadFileBytes(path);
  if (const std::size_t nul = bytes.find('\0'); nul != std::string::npos) bytes.resize(nul);
  return bytes;
}

std::vector<std::string> ReadTextLines(const std::string& path) {
  return SplitLines(ReadFileBytes(path));
}

std::vector<std::string> ListFilesSorted(const std::string& folder, std::string_view extension) {
  std::vector<std::string> names;
  const std::optional<std::string> found = FindFolderIgnoringCase(folder);
  if (!found) return names;
  // A folder that cannot be listed, or stops being listable, holds nothing
  // more; the iterator is advanced with error codes so nothing throws.
  std::error_code ec;
  for (fs::directory_iterator it(*found, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::error_code typeError;
    // Has its own error code, so an entry whose type cannot be read is skipped without ending the
    // loop, which stops on ec.
    if (EndsWithIgnoringCase(name, extension) && it->is_regular_file(typeError)) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end(), ListedBefore);
  return names;
}

std::string FileNamePart(std::string_view path) {
  // A path that ends in a separator gives an empty name.
  std::size_t start = path.size();
  while (start > 0 && !IsSeparator(path[start - 1])) --start;
  return std::string(path.substr(start));
}

std::string FolderPart(std::string_view path) {
  // For "a/b.c" the name takes 3 of 5 characters, leaving "a/".
  return std::string(path.substr(0, path.size() - FileNamePart(path).size()));
}

std::string ExtensionOf(std::string_view name) {
  const std::string file = FileNamePart(name);
  // Searching only the file name keeps a dot in a folder out of it: "a.b/c" has no extension.
  const std::size_t dot = file.rfind('.');
  return dot == std::string::npos ? std::string() : file.substr(dot);
}
