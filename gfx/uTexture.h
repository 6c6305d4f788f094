#pragma once
// The texture store: finds images by name in its search folders, decodes
// TGA, JPEG and BMP, brightens them by a factor and makes OpenGL textures,
// keeping a cache keyed by the resolved file name. Loading and freeing need
// a current OpenGL context.

#include "gfx/EngineImages.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// How an image is made into a texture, as the engine in force makes it.
struct TTextureOptions {
  // The engine's levels and its minification filter (r_textureMode);
  // without ("nomipmaps"), one level filtered linearly.
  bool Mipmaps = true;
  uint32_t MinFilter = 0x2703; // GL_LINEAR_MIPMAP_LINEAR
  // Halvings of the image after its sides are made powers of two (r_picmip
  // in tr_image.c Upload32); 0 for a shader that says "nopicmip".
  int Picmip = 0;
  // An image whose width or height is not a power of two is refused rather
  // than resampled (Enemy Territory 2.60, tr_image.c R_FindImageFile).
  bool RefuseNonPowerOfTwo = false;
};

struct TLoadedTexture {
  std::string Name;
  uint32_t TextureId = 0;
  bool HasAlpha = false;
};

class TObjTexture {
public:
  TObjTexture();
  ~TObjTexture();
  TObjTexture(const TObjTexture&) = delete;
  TObjTexture& operator=(const TObjTexture&) = delete;

  void AddSearchFolder(const std::string& folder); // ends with "/"
  // A BMP file the bitmap reader cannot read raises
  // std::runtime_error("Bitmap image is not valid"); every other failure gives
  // 0. With mipmaps (as the game makes every image unless its shader says
  // "nomipmaps") the image gets the game's levels; without, one level at its
  // own size, filtered linearly.
  uint32_t LoadTexture(const std::string& name, float scale, const TTextureOptions& options = {});
  // Whether the last LoadTexture gave 0 because options refused the image's size.
  bool LastRefused() const { return FLastRefused; }
  // The engine's default image, drawn where a shader failed: made on first
  // use (again when another look is asked), freed with every texture.
  uint32_t DefaultImage(const TBoxImage& look);
  // The engine's own image of that name (EngineImagePixels), made once; 0
  // for a name it does not make. Never in the cache of files: FreeTexture
  // leaves it, FreeAllTextures frees it.
  uint32_t EngineImage(const std::string& name, const TBoxImage& defaultImage);
  bool TextureHasAlpha(uint32_t id) const;
  void FreeTexture(uint32_t id);
  void FreeAllTextures();

  const std::vector<std::string>& Folders() const { return FFolders; }
  const std::vector<TLoadedTexture>& Loaded() const { return FLoaded; }

  // Exposed for the material resolution, which looks files up the same way.
  bool ResolveFile(std::string& name) const;

private:
  void SetScale(float x);
  uint32_t LoadImageFile(const std::string& name, const TTextureOptions& options);
  bool SearchFolders(std::string& name) const;
  uint32_t FindLoaded(const std::string& name) const;
  void AddLoaded(const std::string& name, uint32_t id, bool alpha);
  uint32_t MakeTexture(TImagePixels& image, const TTextureOptions& options, uint32_t format, int32_t internalFormat);
  void DeleteEngineImages();

  std::vector<std::string> FFolders;
  std::vector<TLoadedTexture> FLoaded;
  bool FHasAlpha = false;
  float FScale = 1.0f;
  bool FLastRefused = false;
  TBoxImage FDefaultLook;
  std::map<std::string, uint32_t> FEngineImages; // by name; "*default" in FDefaultLook
};
