#pragma once
// Finding a file the way a case-insensitive file system would: the names the
// program looks up (an added ".TGA", shader image names, skin entries, the
// "scripts" folders) were written for such a system.

#include <optional>
#include <string>

// The name of an existing regular file for path: path itself when it names
// one; otherwise the entry of path's folder whose name equals path's last
// component ignoring ASCII letter case (the first such entry in byte order
// when several match). The folder part must match exactly; "/" separates
// components, and a relative path is taken relative to the current folder.
// Nothing found: no value.
std::optional<std::string> FindFileIgnoringCase(const std::string& path);

// The same rule for a folder: folder (with or without a final "/") names an
// existing folder, its last component found ignoring ASCII letter case. The
// result ends with "/". Nothing found: no value.
std::optional<std::string> FindFolderIgnoringCase(const std::string& folder);
