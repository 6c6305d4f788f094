#pragma once
// The texture store of an OpenGL object as material resolution uses it: each
// call makes the object's context current first, and without a ready context
// nothing is loaded (every stage stays untextured).

#include "gfx/uOpenGL.h"
#include "materials/uMaterials.h"

class TGLTextureStore : public ITextureStore {
public:
  // The OpenGL object may be made after the store.
  void SetOGL(TOGL* ogl) { FOGL = ogl; }

  uint32_t LoadTexture(const std::string& path, float gamma, bool mipmaps) override {
    if (!Ready()) return 0;
    FOGL->MakeCurrent();
    return FOGL->FTextureStore->LoadTexture(path, gamma, mipmaps);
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
