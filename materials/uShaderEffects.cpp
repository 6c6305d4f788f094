#include "materials/uShaderEffects.h"

TMaterialEffects MaterialEffects;

TShaderEffects ReadShaderEffects(const std::string&, const std::string&, const std::string&) { return {}; }

const TShaderEffects* ShaderEffectsOf(const TMaterialEffects& effects, const TShaderFileObj& materials,
                                      std::size_t surface) {
  if (surface >= effects.size() || surface >= materials.size()) return nullptr;
  const TShaderEffects& shader = effects[surface];
  return shader.Stages.size() == materials[surface].Textures.size() ? &shader : nullptr;
}

const TStageEffects* StageEffectsOf(const TMaterialEffects& effects, const TShaderFileObj& materials,
                                    std::size_t surface, std::size_t stage) {
  const TShaderEffects* shader = ShaderEffectsOf(effects, materials, surface);
  return shader && stage < shader->Stages.size() ? &shader->Stages[stage] : nullptr;
}

float ShaderSort(const TShaderEffects&) { return kSortOpaque; }
bool ShaderAnimates(const TShaderEffects&) { return false; }
float WaveFunc(EWaveFunc, double) { return 0; }
float WaveValue(const TWave& wave, double) { return wave.Base; }
float Noise4(float, float, float, float) { return 0; }
TFloat3 RgbGenColour(const TRgbGen&, double) { return {1, 1, 1}; }
float AlphaGenValue(const TAlphaGen&, double) { return 1; }
float SpecularAlpha(const TFloat3&, const TFloat3&, const TFloat3&) { return 1; }
std::size_t AnimMapFrame(const TAnimMap&, double) { return 0; }
uint32_t AnimMapTexture(const TStageEffects&, uint32_t stageTextureId, double) { return stageTextureId; }
void GenerateTexCoords(const TTcGen&, const TFloat3&, const float*, const float*, const float* baseSt, float* st,
                       std::size_t count) {
  for (std::size_t i = 0; i < 2 * count; ++i) st[i] = baseSt[i];
}
void ApplyTcMods(const std::vector<TTcMod>&, double, const float*, float*, std::size_t) {}
void ApplyDeform(const TDeform&, double, float*, float*, const float*, std::size_t) {}
void AutoSprite(const TFloat3&, const TFloat3&, float*, float*, std::size_t) {}
void AutoSprite2(const TFloat3&, const uint32_t*, std::size_t, float*, std::size_t) {}
