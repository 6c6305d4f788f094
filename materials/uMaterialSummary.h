#pragma once
// What a material update left the user with, counted the same way wherever it
// is told: in the window's status bar and by pelorim-cli materials.

#include "model/uMD3.h"

#include <cstddef>
#include <string>

// "1 surface", "3 surfaces": n with the word that fits it.
std::string Counted(std::size_t n, const char* one, const char* many);

// A stage that names an image and got no texture ("$lightmap" and
// "$whiteimage" name none, and the engines' own "*" images are made).
bool StageImageMissing(const TShaderTexture& stage);
// A surface nothing was found for: neither a shader nor an image without one,
// nor an image a skin names (found or not: a missing one is a missing image).
bool NothingFound(const TShaderObj& material);
// Drawn as the game draws a shader that failed, the game's default image over
// the whole surface: the engine refused the shader (Failure), a stage's image
// is missing, or nothing was found for a surface that was looked up
// (lookedUp: there was a game to look in).
bool DrawnWithDefaultImage(const TShaderObj& material, bool lookedUp);

// Why the engine refused the surface's shader and what it draws instead, as
// the pages and pelorim-cli tell it ("unknown keyword 'diffusemap': the game
// draws the default image"); empty when it did not refuse it.
std::string RefusalLine(const TShaderObj& material);

struct TMaterialCount {
  std::size_t Surfaces = 0;
  std::size_t NothingFound = 0;  // surfaces nothing was found for
  std::size_t ImagesMissing = 0; // stages whose image was not found
  bool AllFound() const { return NothingFound == 0 && ImagesMissing == 0; }
};
// surfaces: the model's surface count; a surface without a material entry
// (resolution stopped before it) counts as nothing found.
TMaterialCount CountMaterials(const TShaderFileObj& materials, std::size_t surfaces);
// "3 surfaces: 1 shader not found, 2 images missing", or "3 surfaces: every
// material found"; empty for a model without surfaces.
std::string MaterialSummary(const TMaterialCount& count);
