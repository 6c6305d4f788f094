#pragma once
// The codes a stage record holds (model/uMD3.h), read back in one place: the
// words the pages show for them and what the drawing does with them.

#include "model/uMD3.h"

#include <cstdint>
#include <string_view>

// Which faces a stage leaves out when it is drawn.
enum class ECulledFaces : uint8_t { None, Front, Back };
ECulledFaces CulledFaces(uint8_t cull);
// The word shown for a cull code: "none", "front" or "back" (the faces left
// out); nullptr for a code no parser writes.
const char* CullWord(uint8_t cull);

// A blend factor as it is drawn. The game's frame has no alpha channel, so
// its destination alpha always reads 1: GL_DST_ALPHA acts as GL_ONE,
// GL_ONE_MINUS_DST_ALPHA as GL_ZERO, and GL_SRC_ALPHA_SATURATE (min(As, 1 - Ad)
// on colour) as GL_ZERO, whatever alpha the frame drawn into may keep.
int32_t FactorAsDrawn(int32_t factor);

// The alpha test an "alphaFunc" argument names (lower case): "gt0", "lt128",
// "ge128"; kAlphaFuncNone for anything else.
uint8_t AlphaFuncNamed(std::string_view argument);
// The argument that names an alpha test code; "" for none.
const char* AlphaFuncName(uint8_t code);
