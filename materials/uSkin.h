#pragma once
// Skin files: a surface name and a shader name per entry, read as the
// engines read them (tr_image.c RE_RegisterSkin).

#include "model/uMD3.h"
#include "rules/EngineRules.h"

#include <string>
#include <string_view>

// Empties skin, then reads the file's entries as RE_RegisterSkin does: words
// separated by blanks or a comma (CommaParse), "//" and "/* */" comments,
// quoted words; a surface word, the comma after it, then its shader word.
// Surface = the surface word lower-cased (at most 63 bytes); Shader = the
// shader word lower-cased. A surface word the engine takes for a tag
// (rules.SkinTagLines) is skipped alone; ET reads an "md3_" word's model
// name with it. Raises the file-open error (skin left empty) when the file
// cannot be read.
void ReadSkinFile(const std::string& path, TSkin& skin, const TEngineRules& rules);
// A surface's name as the engines' model loaders keep it and match a skin
// against it (tr_model.c R_LoadMD3): lower-cased, and without a closing "_"
// and one character ("gun_1" → "gun").
std::string SurfaceNameAsLoaded(std::string_view name);
// The first entry whose Surface equals the surface's name as loaded
// (SurfaceNameAsLoaded), or null.
const TSkinRec* FindSkinEntry(const TSkin& skin, const std::string& surfaceName);
