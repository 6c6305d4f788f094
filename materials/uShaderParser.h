#pragma once
// Reads one shader out of a shader script as the engine's renderer reads it
// (tr_shader.c ParseShader and ParseStage over COM_ParseExt's words): the
// surface's stage records and, from the same words, the effects aligned with
// them. A shader the engine refuses (a word it does not know, a missing
// brace or parameter, no stage) is drawn with the engine's default image.

#include "materials/uShaderEffects.h"
#include "model/uMD3.h"
#include "rules/EngineRules.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The name of the one stage a refused shader is drawn with: the engine's
// default image.
inline constexpr std::string_view kDefaultImageStage = "*default";

// Appends the stages of shader name to materials[surface].Textures, setting
// materials[surface].Source to source at every append, and fills effects
// (when given) with one record per stage. The shader is the definition
// whose name is the stem (or the stem's slash form, ignoring letter case);
// definition, when not negative, is its place among the names the script
// defines (DefinedShaderNames) and is taken when that name fits. False only
// when the script does not define the shader. A refused shader gets
// materials[surface].Failure (why) and the one stage kDefaultImageStage.
// Raises the file-open error when the file cannot be read. materials must
// have an entry at surface.
bool ParseShader(const std::string& path, const std::string& name, const std::string& stem, int surface,
                 uint32_t source, TShaderFileObj& materials, const TEngineRules& rules,
                 TShaderEffects* effects = nullptr, int definition = -1);

// The effects of shader name as ParseShader reads them; empty when the
// script does not define it. Raises the file-open error as ParseShader does.
TShaderEffects ReadShaderEffects(const std::string& path, const std::string& name, const std::string& stem,
                                 const TEngineRules& rules);

// The text of a script as the engine holds it before reading (ET: every "\"
// made "/" by COM_FixPath; ioquake3: COM_Compress).
std::string ShaderScriptText(std::string_view bytes, const TEngineRules& rules);

// The names a script's text defines, in order, as the engine indexes its
// shader text: a word, then its braced section skipped (ScanAndLoadShaderFiles,
// BuildShaderChecksumLookup).
std::vector<std::string> DefinedShaderNames(std::string_view text);

// The bucket of a shader name in the engine's index of its shader text
// (tr_shader.c generateHashValue): letters lower-cased, the name up to its
// first ".", "\" counted as "/".
uint32_t ShaderNameHash(std::string_view name, const TEngineRules& rules);
