#include "gfx/uTexture.h"

#include "common/FileLookup.h"
#include "gfx/ImageDecoders.h"
#include "gfx/ImageMipmaps.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// Tried in this order when a name comes without an extension.
constexpr const char* kAddedExtensions[] = {".TGA", ".BMP", ".JPG"};

// Runs an action when the scope ends, also when an exception leaves it.
template <class TAction>
class TAtScopeEnd {
public:
  explicit TAtScopeEnd(TAction action) : FAction(std::move(action)) {}
  ~TAtScopeEnd() { FAction(); }
  TAtScopeEnd(const TAtScopeEnd&) = delete;
  TAtScopeEnd& operator=(const TAtScopeEnd&) = delete;

private:
  TAction FAction;
};

}  // namespace

TObjTexture::TObjTexture() = default;

TObjTexture::~TObjTexture() { FreeAllTextures(); }

void TObjTexture::AddSearchFolder(const std::string& folder) { FFolders.push_back(folder); }

void TObjTexture::SetScale(float x) {
  const float magnitude = std::fabs(x);
  if (magnitude != FScale) {
    FScale = magnitude;
  }
}

uint32_t TObjTexture::LoadTexture(const std::string& name, float scale, const TTextureOptions& options) {
  SetScale(scale);
  FLastRefused = false;
  // The factor applies to the images this call decodes, also when a BMP
  // error leaves it early.
  const TAtScopeEnd resetScale([this] { SetScale(1.0f); });
  return LoadImageFile(name, options);
}

uint32_t TObjTexture::LoadImageFile(const std::string& name, const TTextureOptions& options) {
  // 1. Find the file.
  std::string resolved = name;
  if (!ResolveFile(resolved)) {
    return 0;
  }
  // 2. A file turned into a texture before is not decoded again (the game
  //    too keeps the first upload of a name, whatever it was asked for later).
  if (const uint32_t cached = FindLoaded(resolved); cached != 0) {
    return cached;
  }
  // 3. Decode by extension: TGA with its alpha, JPEG and BMP as 24-bit colour.
  uint32_t id = 0;
  if (std::optional<TImagePixels> image = DecodeImageFile(resolved)) {
    // Refused sizes are not remembered: the engine asks again each time.
    if (options.RefuseNonPowerOfTwo &&
        (GamePowerOfTwo(image->Width) != image->Width || GamePowerOfTwo(image->Height) != image->Height)) {
      FLastRefused = true;
      return 0;
    }
    const bool tga = UpperExtension(resolved) == ".TGA";
    id = MakeTexture(*image, options, GL_RGBA, tga ? GL_RGBA : GL_RGB);
    FHasAlpha = tga && image->HasAlpha;
  }
  // 4. Remember it.
  AddLoaded(resolved, id, FHasAlpha);
  return id;
}

bool TObjTexture::ResolveFile(std::string& name) const {
  // 1. Paths use "/" here.
  std::replace(name.begin(), name.end(), '\\', '/');
  const std::string asGiven = name;
  // 2. The name as it stands.
  if (const std::optional<std::string> found = FindFileIgnoringCase(name)) {
    name = *found;
    return true;
  }
  // 3. Folder part (up to and including the last "/") and file part.
  const std::size_t slash = name.rfind('/');
  const std::string folderPart = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
  const std::string filePart = name.substr(folderPart.size());
  // 4. With an extension: the search folders only.
  if (filePart.find('.') != std::string::npos) {
    if (SearchFolders(name)) {
      return true;
    }
  } else {
    // 5. Without one: every search folder with ".TGA" before any with ".BMP",
    // then ".JPG".
    for (const char* extension : kAddedExtensions) {
      name = folderPart + filePart + extension;
      if (SearchFolders(name)) {
        return true;
      }
    }
  }
  // 6. Not found.
  name = asGiven;
  return false;
}

bool TObjTexture::SearchFolders(std::string& name) const {
  for (const std::string& folder : FFolders) {
    if (const std::optional<std::string> found = FindFileIgnoringCase(folder + name)) {
      name = *found;
      return true;
    }
  }
  return false;
}

uint32_t TObjTexture::FindLoaded(const std::string& name) const {
  const auto entry = std::find_if(FLoaded.begin(), FLoaded.end(),
                                  [&](const TLoadedTexture& loaded) { return loaded.Name == name; });
  return entry == FLoaded.end() ? 0 : entry->TextureId;
}

void TObjTexture::AddLoaded(const std::string& name, uint32_t id, bool alpha) {
  if (id != 0) {
    FLoaded.push_back(TLoadedTexture{name, id, alpha});
  }
}

uint32_t TObjTexture::MakeTexture(TImagePixels& image, const TTextureOptions& options, uint32_t format,
                                  int32_t internalFormat) {
  // 1. A texture name.
  glEnable(GL_TEXTURE_2D);
  GLuint name = 0;
  glGenTextures(1, &name);
  if (name == 0) {
    return 0;
  }
  // 2. Brighten.
  if (FScale != 1.0f) {
    ScalePixels(image, FScale);
  }
  // 3. Rows are tightly packed.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glBindTexture(GL_TEXTURE_2D, name);
  if (options.Mipmaps) {
    // 4. The game's levels from its picmip level down, sampled with the
    //    engine's default filter.
    const std::vector<TImagePixels> levels = GameMipLevels(image, options.Picmip);
    for (std::size_t level = 0; level < levels.size(); ++level) {
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), internalFormat, levels[level].Width,
                   levels[level].Height, 0, format, GL_UNSIGNED_BYTE, levels[level].Pixels.data());
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size()) - 1);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(options.MinFilter));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  } else {
    // 5. One level at the file's own size ("nomipmaps", which is also
    //    "nopicmip").
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, image.Width, image.Height, 0, format,
                 GL_UNSIGNED_BYTE, image.Pixels.data());
  }
  // 6. The texture stays bound and texturing enabled.
  return name;
}

uint32_t TObjTexture::DefaultImage(const TBoxImage& look) {
  if (look != FDefaultLook) {
    const auto made = FEngineImages.find("*default");
    if (made != FEngineImages.end()) {
      if (glIsTexture(made->second)) glDeleteTextures(1, &made->second);
      FEngineImages.erase(made);
    }
    FDefaultLook = look;
  }
  return EngineImage("*default", look);
}

uint32_t TObjTexture::EngineImage(const std::string& name, const TBoxImage& defaultImage) {
  if (name == "*default" && defaultImage != FDefaultLook) return DefaultImage(defaultImage);
  if (const auto made = FEngineImages.find(name); made != FEngineImages.end() && glIsTexture(made->second))
    return made->second;
  std::optional<TImagePixels> image = EngineImagePixels(name, defaultImage);
  if (!image) return 0;
  // Made as the engine makes them: the default image with mipmaps, the
  // others without; never brightened by the gamma.
  const float scale = FScale;
  FScale = 1.0f;
  TTextureOptions options;
  options.Mipmaps = name == "*default";
  const uint32_t id = MakeTexture(*image, options, GL_RGBA, GL_RGBA);
  FScale = scale;
  if (id != 0) FEngineImages[name] = id;
  return id;
}

void TObjTexture::DeleteEngineImages() {
  for (const auto& [name, id] : FEngineImages)
    if (glIsTexture(id)) glDeleteTextures(1, &id);
  FEngineImages.clear();
}

void TObjTexture::FreeTexture(uint32_t id) {
  if (id == 0) {
    return;
  }
  const auto entry = std::find_if(FLoaded.begin(), FLoaded.end(),
                                  [&](const TLoadedTexture& loaded) { return loaded.TextureId == id; });
  if (entry == FLoaded.end()) {
    return;
  }
  FLoaded.erase(entry);
  if (glIsTexture(id)) {
    const GLuint name = id;
    glDeleteTextures(1, &name);
  }
}

void TObjTexture::FreeAllTextures() {
  DeleteEngineImages();
  for (const TLoadedTexture& loaded : FLoaded) {
    if (glIsTexture(loaded.TextureId)) {
      const GLuint name = loaded.TextureId;
      glDeleteTextures(1, &name);
    }
  }
  FLoaded.clear();
}

bool TObjTexture::TextureHasAlpha(uint32_t id) const {
  const auto entry = std::find_if(FLoaded.begin(), FLoaded.end(),
                                  [&](const TLoadedTexture& loaded) { return loaded.TextureId == id; });
  return entry != FLoaded.end() && entry->HasAlpha;
}
