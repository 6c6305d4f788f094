#include "gfx/uTexture.h"

#include "common/FileLookup.h"
#include "gfx/ImageDecoders.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// Tried in this order when a name comes without an extension.
constexpr const char* kAddedExtensions[] = {".TGA", ".BMP", ".JPG"};

std::string UpperExtension(const std::string& fileName) {
  const std::size_t slash = fileName.rfind('/');
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return {};
  }
  std::string extension = fileName.substr(dot);
  for (char& c : extension) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return extension;
}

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

uint32_t TObjTexture::LoadTexture(const std::string& name, float scale) {
  SetScale(scale);
  // The factor applies to the images this call decodes, also when a BMP
  // error leaves it early.
  const TAtScopeEnd resetScale([this] { SetScale(1.0f); });
  return LoadImageFile(name);
}

uint32_t TObjTexture::LoadImageFile(const std::string& name) {
  // 1. Find the file.
  std::string resolved = name;
  if (!ResolveFile(resolved)) {
    return 0;
  }
  // 2. A file turned into a texture before is not decoded again.
  if (const uint32_t cached = FindLoaded(resolved); cached != 0) {
    return cached;
  }
  // 3. Decode by extension.
  const std::string extension = UpperExtension(resolved);
  uint32_t id = 0;
  if (extension == ".JPG") {
    id = LoadJPEG(resolved);
  } else if (extension == ".BMP") {
    id = LoadBMP(resolved);
  } else if (extension == ".TGA") {
    id = LoadTGA(resolved);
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

uint32_t TObjTexture::LoadJPEG(const std::string& file) {
  const std::optional<std::vector<uint8_t>> bytes = ReadImageFile(file);
  if (!bytes) {
    return 0;
  }
  std::optional<TImagePixels> image = DecodeJPEG(*bytes);
  if (!image) {
    return 0;
  }
  const uint32_t id = MakeTexture(*image, true, GL_RGBA, GL_RGB);
  FHasAlpha = false;
  return id;
}

uint32_t TObjTexture::LoadBMP(const std::string& file) {
  const std::optional<std::vector<uint8_t>> bytes = ReadImageFile(file);
  TImagePixels image = DecodeBMP(bytes ? std::span<const uint8_t>(*bytes) : std::span<const uint8_t>());
  const uint32_t id = MakeTexture(image, true, GL_RGBA, GL_RGB);
  FHasAlpha = false;
  return id;
}

uint32_t TObjTexture::LoadTGA(const std::string& file) {
  const std::optional<std::vector<uint8_t>> bytes = ReadImageFile(file);
  if (!bytes) {
    return 0;
  }
  std::optional<TImagePixels> image = DecodeTGA(*bytes);
  if (!image) {
    return 0;
  }
  const uint32_t id = MakeTexture(*image, false, GL_RGBA, GL_RGBA);
  FHasAlpha = image->HasAlpha;
  return id;
}

uint32_t TObjTexture::MakeTexture(TImagePixels& image, bool mipmaps, uint32_t format,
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
  if (mipmaps) {
    // 4. A mipmap chain, GLU scaling sides that are not powers of two.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gluBuild2DMipmaps(GL_TEXTURE_2D, internalFormat, image.Width, image.Height, format,
                      GL_UNSIGNED_BYTE, image.Pixels.data());
  } else {
    // 5. One level at the file's own size.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, image.Width, image.Height, 0, format,
                 GL_UNSIGNED_BYTE, image.Pixels.data());
  }
  // 6. The texture stays bound and texturing enabled.
  return name;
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
