#pragma once
// The text rules of the materials subsystem, in one home. Shader and skin
// files are bytes: names keep their bytes and are compared byte for byte;
// only the ASCII letters change case.

#include <string>
#include <string_view>
#include <vector>

// Drops every leading and trailing character whose code is 32 or less
// (spaces, tabs and all control characters).
std::string Trim(std::string_view s);
// Maps only the ASCII letters A-Z to a-z.
std::string LowerCase(std::string_view s);
// True when text holds part as a case-sensitive substring.
bool Contains(std::string_view text, std::string_view part);
// The name with every "\" replaced by "/" (the slash form of a shader name;
// paths use "/" on this platform).
std::string SlashForm(std::string_view s);

// The lines of a text: a line ends at CR, at LF or at CR LF, and a NUL ends
// the text. A final line break does not start another line.
std::vector<std::string> SplitLines(std::string_view bytes);
// The text of a file as the engines read it, a C string: its bytes up to
// the first NUL. Raises the file-open error as ReadTextLines does.
std::string ReadText(const std::string& path);
// The lines of a text file. Raises std::runtime_error("Cannot open file
// \"<absolute path>\". <reason>") when the file cannot be opened and read.
std::vector<std::string> ReadTextLines(const std::string& path);

// The regular files of folder whose name ends with extension (any letter
// case, e.g. ".shader"), as bare names. Folder listings are taken sorted: by
// the name with A-Z lower-cased, then by the raw bytes, so "the first file
// listed wins" is the same on every machine. The folder's last component is
// found ignoring letter case. A folder that is missing or cannot be listed
// gives no names.
std::vector<std::string> ListFilesSorted(const std::string& folder, std::string_view extension);

// The file-name part of a path or name: what follows its last "/" or "\"
// (names written for the original platform use either).
std::string FileNamePart(std::string_view path);
// The folder part: everything up to and including the last "/" or "\"; empty
// when there is none.
std::string FolderPart(std::string_view path);
// The extension of the file-name part, from its last "." to its end, dot
// included ("" when the file-name part has no ".").
std::string ExtensionOf(std::string_view name);
