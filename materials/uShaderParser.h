#pragma once
// Reads one shader out of a shader script file into a surface's stages.

#include "model/uMD3.h"

#include <cstdint>
#include <string>

// Appends the stages of shader name (found by name, by stem, or by the stem's
// slash form) to materials[surface].Textures, setting materials[surface].Source
// to source at every append. False only when no line of the file names the
// shader. Raises the file-open error when the file cannot be read.
// materials must have an entry at surface.
bool ParseShader(const std::string& path, const std::string& name, const std::string& stem,
                 int surface, uint32_t source, TShaderFileObj& materials);
