#pragma once
// TSkyBox: the background of the 3D view, a large box around the eye whose
// inner faces carry six images, compiled once into a display list.

#include "math/uCamera.h"

#include <array>
#include <cstdint>
#include <string>

class TOGL;

// The axis the world of a frame stands on: the viewer's world has Y up, the
// game's world Z up (its horizontal plane is X-Y).
enum class ESkyUp { Y, Z };

class TSkyBox {
public:
  // A face: the image name given to the texture store and the texture name
  // it returned, cut to 16 bits (0 = none).
  struct TTexture {
    std::string Name;
    uint16_t TextureId = 0;
  };

  explicit TSkyBox(TOGL& owner);
  ~TSkyBox();
  TSkyBox(const TSkyBox&) = delete;
  TSkyBox& operator=(const TSkyBox&) = delete;

  // Loads base + "Left", "Right", "Bottom", "Top", "Front", "Back" and
  // builds the list. Showing is the caller's decision.
  bool LoadSkyBox(const std::string& base);
  void SetShown(bool shown);
  bool IsShown() const;
  // Draws the box centred on the camera's eye, standing on the world's up
  // axis: in the game's world its Right face lies towards +X, Left -X, Back
  // +Y, Front -Y and Top +Z, as the game's sky box puts rt, lf, bk, ft and
  // up (tr_sky.c, the sides of MakeSkyVec and sky_texorder).
  void DrawSkyBox(const TCamera& camera, ESkyUp up = ESkyUp::Y);

  const std::array<TTexture, 6>& Faces() const { return FFaces; }
  uint32_t List() const { return FList; }

private:
  void FreeFaces();
  void BuildList();
  void DeleteList();
  uint16_t FaceTexture(int quad) const;

  TOGL& FOwner;
  bool FShown = false;
  std::array<TTexture, 6> FFaces; // Left, Right, Bottom, Top, Front, Back
  uint32_t FList = 0;
};
