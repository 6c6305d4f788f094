#pragma once
// Reads one shader out of a shader script file into a surface's stages.

#include "model/uMD3.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Where ParseShader read each stage it appended: the script's lines as it
// reads them (cut at "//", lower-cased, trimmed) and, per stage, the range
// [First, End) of the lines whose keywords it tested for that stage. Other
// readers of the same script take their stages from here, so that they see
// exactly the stages the parser appends.
struct TShaderLines {
  struct TRange {
    std::size_t First = 0, End = 0;
  };
  std::vector<std::string> Lines;
  TRange General;              // the general section (empty when the file ends before it)
  std::vector<TRange> Stages;  // one per appended stage; empty for a first stage from the general section
};

// Appends the stages of shader name (found by name, by stem, or by the stem's
// slash form) to materials[surface].Textures, setting materials[surface].Source
// to source at every append. False only when no line of the file names the
// shader. Raises the file-open error when the file cannot be read.
// materials must have an entry at surface. lines, when given, receives
// where each stage was read.
bool ParseShader(const std::string& path, const std::string& name, const std::string& stem,
                 int surface, uint32_t source, TShaderFileObj& materials, TShaderLines* lines = nullptr);
