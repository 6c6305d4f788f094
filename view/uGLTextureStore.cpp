/*
 * Translates material resolution's image requests and default images into the texture store's own
 * options and boxes.
 */
#include "view/uGLTextureStore.h"

TBoxImage BoxOf(const TDefaultImage& image) {
  TBoxImage box;
  box.Size = image.Size;
  box.Fill = {image.Fill.R, image.Fill.G, image.Fill.B, image.FillAlpha};
  box.Border = {image.Border.R, image.Border.G, image.Border.B, 255};
  box.BorderWidth = image.BorderWidth;
  return box;
}

TImageAnswer TObjTextureStore::LoadTexture(const std::string& path, const TImageRequest& request) {
  TTextureOptions options;
  options.Mipmaps = request.Mipmaps;
  options.Picmip = request.Picmip;
  options.RefuseNonPowerOfTwo = request.RefuseNonPowerOfTwo;
  // A zero filter leaves the options' own default in place.
  if (request.MinFilter != 0) options.MinFilter = request.MinFilter;
  const uint32_t id = FStore.LoadTexture(path, request.Gamma, options);
  // LastRefused is asked only after the load has run.
  return {id, FStore.LastRefused()};
}
