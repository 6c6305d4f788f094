#pragma once
// Skin files: one "surface,shader" entry per line.

#include "model/uMD3.h"

#include <string>

// Empties skin, then appends an entry for every line of the file that is not
// empty and holds ",": Surface = the text before the first ",", lower-cased
// and trimmed; Shader = the text after it, lower-cased, trimmed, and without
// double quotes. Raises the file-open error (skin left empty) when the file
// cannot be read.
void ReadSkinFile(const std::string& path, TSkin& skin);
// The first entry whose Surface equals lowerSurfaceName, or null.
const TSkinRec* FindSkinEntry(const TSkin& skin, const std::string& lowerSurfaceName);
