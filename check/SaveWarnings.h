#pragma once
// What the engine will do with a model about to be written: the errors it
// would find in the file (a format it has no loader for, a surface past its
// limits, no frames), and what the format itself loses (an MDC stores a
// tag's angles, not its axes' lengths). Save As and pelorim-cli edit show
// them before writing.

#include "model/uMD3.h"
#include "rules/EngineRules.h"

#include <optional>
#include <string>
#include <vector>

// One sentence per thing the engine refuses or stops the game over, or the
// format loses, for the model written in format under rules.
std::vector<std::string> SaveWarnings(const THeader& model, TModelFormat format, const TEngineRules& rules);

// The engine of the game a written file lands in, from the folders of its
// path (".../baseq3/models/x.mdc" is Quake III's, ".../etmain/..." Enemy
// Territory's or ET: Legacy's); none when the path shows no game's base
// folder.
std::optional<TEngine> EngineOfSavedPath(const std::string& path);
