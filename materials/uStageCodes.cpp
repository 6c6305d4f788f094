/*
 * Turns the numeric codes of a stage record into culled faces, display words and drawable blend
 * factors, and maps alpha test words to codes and back through one shared table.
 */
#include "materials/uStageCodes.h"

ECulledFaces CulledFaces(uint8_t cull) {
  switch (cull) {
  case kCullFront: return ECulledFaces::Front;
  case kCullBack: return ECulledFaces::Back;
  default: return ECulledFaces::None;
  }
}

const char* CullWord(uint8_t cull) {
  // Codes past kCullBack get nullptr here, while CulledFaces treats them as culling nothing.
  if (cull < kCullFront) return "none";
  if (cull == kCullFront) return "front";
  if (cull == kCullBack) return "back";
  return nullptr;
}

int32_t FactorAsDrawn(int32_t factor) {
  switch (factor) {
  case kBlendDstAlpha: return kBlendOne;
  case kBlendOneMinusDstAlpha:
  case kBlendSrcAlphaSaturate: return kBlendZero;
  default: return factor;
  }
}

namespace {

// Indexed by alpha test code, so the words must keep the order of the kAlphaFunc values.
constexpr const char* kAlphaFuncNames[] = {"", "gt0", "lt128", "ge128"};

} // namespace

uint8_t AlphaFuncNamed(std::string_view argument) {
  for (uint8_t code = kAlphaFuncGT0; code <= kAlphaFuncGE128; ++code)
    if (argument == kAlphaFuncNames[code]) return code;
  return kAlphaFuncNone;
}

const char* AlphaFuncName(uint8_t code) { return code <= kAlphaFuncGE128 ? kAlphaFuncNames[code] : ""; }
