#pragma once
// The texture store: finds images by name in its search folders, decodes
// TGA, JPEG and BMP, brightens them by a factor and makes OpenGL textures,
// keeping a cache keyed by the resolved file name. Loading and freeing need
// a current OpenGL context.

#include <cstdint>
#include <string>
#include <vector>

struct TImagePixels;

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
  // "nomipmaps") the image gets the game's levels and trilinear filtering;
  // without, one level at its own size, filtered linearly.
  uint32_t LoadTexture(const std::string& name, float scale, bool mipmaps = true);
  // The game's default image, drawn where a shader failed or nothing was
  // found: made on first use, freed with every texture.
  uint32_t DefaultImage();
  bool TextureHasAlpha(uint32_t id) const;
  void FreeTexture(uint32_t id);
  void FreeAllTextures();

  const std::vector<std::string>& Folders() const { return FFolders; }
  const std::vector<TLoadedTexture>& Loaded() const { return FLoaded; }

  // Exposed for the material resolution, which looks files up the same way.
  bool ResolveFile(std::string& name) const;

private:
  void SetScale(float x);
  uint32_t LoadImageFile(const std::string& name, bool mipmaps);
  bool SearchFolders(std::string& name) const;
  uint32_t FindLoaded(const std::string& name) const;
  void AddLoaded(const std::string& name, uint32_t id, bool alpha);
  uint32_t MakeTexture(TImagePixels& image, bool mipmaps, uint32_t format, int32_t internalFormat);

  std::vector<std::string> FFolders;
  std::vector<TLoadedTexture> FLoaded;
  bool FHasAlpha = false;
  float FScale = 1.0f;
  uint32_t FDefaultImage = 0;
};
