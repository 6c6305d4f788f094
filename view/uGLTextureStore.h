#pragma once
// gfx's texture store as material resolution uses it: the engine's rules of
// a request become the store's options, the engine's default image its box.
// TObjTextureStore needs the store's context current; TGLTextureStore makes
// an OpenGL object's context current first, and without a ready context
// loads nothing (every stage stays untextured).

#include "gfx/uOpenGL.h"
#include "gfx/uTexture.h"
#include "materials/uMaterials.h"
#include "rules/EngineRules.h"

// The engine's default image as a box of the texture store.
TBoxImage BoxOf(const TDefaultImage& image);

class TObjTextureStore : public ITextureStore {
public:
  explicit TObjTextureStore(TObjTexture& store) : FStore(store) {}
  TImageAnswer LoadTexture(const std::string& path, const TImageRequest& request) override;
  uint32_t EngineImage(const std::string& name, const TDefaultImage& defaultImage) override {
    return FStore.EngineImage(name, BoxOf(defaultImage));
  }
  bool TextureHasAlpha(uint32_t id) override { return FStore.TextureHasAlpha(id); }
  void FreeTexture(uint32_t id) override { FStore.FreeTexture(id); }

private:
  TObjTexture& FStore;
};

class TGLTextureStore : public ITextureStore {
public:
  // The OpenGL object may be made after the store.
  void SetOGL(TOGL* ogl) { FOGL = ogl; }

  TImageAnswer LoadTexture(const std::string& path, const TImageRequest& request) override {
    if (!Ready()) return {};
    FOGL->MakeCurrent();
    return TObjTextureStore(*FOGL->FTextureStore).LoadTexture(path, request);
  }
  uint32_t EngineImage(const std::string& name, const TDefaultImage& defaultImage) override {
    if (!Ready()) return 0;
    FOGL->MakeCurrent();
    return FOGL->FTextureStore->EngineImage(name, BoxOf(defaultImage));
  }
  bool TextureHasAlpha(uint32_t id) override { return Ready() && FOGL->FTextureStore->TextureHasAlpha(id); }
  void FreeTexture(uint32_t id) override {
    if (!Ready()) return;
    FOGL->MakeCurrent();
    FOGL->FTextureStore->FreeTexture(id);
  }

private:
  bool Ready() const { return FOGL != nullptr && FOGL->IsReady(); }
  TOGL* FOGL = nullptr;
};
