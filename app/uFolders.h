#pragma once
// Folder values as the program keeps them: paths ending with "/".

#include <string>

// folder with a "/" appended when it does not end with one (empty stays empty).
std::string IncludeTrailingSlash(const std::string& folder);

// Deletes every file and subfolder inside folder, not the folder itself,
// silently. These are the program's own extraction files, so the deletion is
// a plain one (no trash can); symbolic links are removed, never followed.
// True when everything inside is gone; false on any error or when folder is
// not a folder.
bool EmptyFolder(const std::string& folder);
