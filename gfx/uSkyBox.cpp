#include "gfx/uSkyBox.h"

#include "gfx/uOpenGL.h"

#include <GL/gl.h>

namespace {

// 20000/7 and 10000/7 in single precision: the box reaches 2857 to each side
// of the eye, its corners about 4286 away, inside the far plane at 5000.
constexpr float kHalf = 20000.0f / 7.0f;
constexpr float kHeight = 10000.0f / 7.0f;

struct TCorner {
  float x, y, z;
};

constexpr TCorner kCorners[12] = {
    {-kHalf, 0, kHalf},        {kHalf, 0, kHalf},        {kHalf, kHeight, kHalf},
    {-kHalf, kHeight, kHalf},  {-kHalf, 0, -kHalf},      {kHalf, 0, -kHalf},
    {kHalf, kHeight, -kHalf},  {-kHalf, kHeight, -kHalf}, {-kHalf, -kHeight, kHalf},
    {kHalf, -kHeight, kHalf},  {-kHalf, -kHeight, -kHalf}, {kHalf, -kHeight, -kHalf},
};

struct TQuadCorner {
  int Corner;
  float s, t;
};

struct TQuad {
  float Normal[3];
  TQuadCorner Corners[4];
};

// Each quad winds counter-clockwise as seen from inside. The side faces are
// cut at the eye's height: the upper quad shows the upper half of its image.
constexpr TQuad kQuads[10] = {
    {{1, 0, 0}, {{0, 0, 0.5f}, {4, 1, 0.5f}, {7, 1, 1}, {3, 0, 1}}},      // Left
    {{1, 0, 0}, {{8, 0, 0}, {10, 1, 0}, {4, 1, 0.5f}, {0, 0, 0.5f}}},     // Left
    {{-1, 0, 0}, {{5, 0, 0.5f}, {1, 1, 0.5f}, {2, 1, 1}, {6, 0, 1}}},     // Right
    {{-1, 0, 0}, {{11, 0, 0}, {9, 1, 0}, {1, 1, 0.5f}, {5, 0, 0.5f}}},    // Right
    {{0, 1, 0}, {{10, 0, 0}, {8, 1, 0}, {9, 1, 1}, {11, 0, 1}}},          // Bottom
    {{0, -1, 0}, {{6, 0, 0}, {2, 1, 0}, {3, 1, 1}, {7, 0, 1}}},           // Top
    {{0, 0, 1}, {{1, 0, 0.5f}, {0, 1, 0.5f}, {3, 1, 1}, {2, 0, 1}}},      // Front
    {{0, 0, 1}, {{9, 0, 0}, {8, 1, 0}, {0, 1, 0.5f}, {1, 0, 0.5f}}},      // Front
    {{0, 0, -1}, {{4, 0, 0.5f}, {5, 1, 0.5f}, {6, 1, 1}, {7, 0, 1}}},     // Back
    {{0, 0, -1}, {{10, 0, 0}, {11, 1, 0}, {5, 1, 0.5f}, {4, 0, 0.5f}}},   // Back
};

constexpr const char* kFaceNames[6] = {"Left", "Right", "Bottom", "Top", "Front", "Back"};

} // namespace

TSkyBox::TSkyBox(TOGL& owner) : FOwner(owner) {}

TSkyBox::~TSkyBox() { FreeFaces(); }

bool TSkyBox::LoadSkyBox(const std::string& base) {
  // Step 1.
  if (!FOwner.IsReady()) return false;
  // Step 2.
  DeleteList();
  // Step 3.
  for (int face = 0; face < 6; ++face) FFaces[face].Name = base + kFaceNames[face];
  // Step 4: every face or none. A face image the toolkit cannot read raises
  // its error to the caller; the faces loaded before it are released first.
  try {
    for (TTexture& face : FFaces) {
      face.TextureId = static_cast<uint16_t>(FOwner.FTextureStore->LoadTexture(face.Name, 1.0f));
      if (face.TextureId == 0) {
        FreeFaces();
        SetShown(false);
        return false;
      }
    }
  } catch (...) {
    FreeFaces();
    SetShown(false);
    throw;
  }
  // Step 5.
  BuildList();
  return true;
}

void TSkyBox::SetShown(bool shown) { FShown = shown; }

bool TSkyBox::IsShown() const { return FShown; }

void TSkyBox::FreeFaces() {
  DeleteList();
  for (TTexture& face : FFaces) {
    FOwner.FTextureStore->FreeTexture(face.TextureId);
    face.TextureId = 0;
    face.Name.clear();
  }
}

void TSkyBox::DeleteList() {
  // A released context took its lists with it.
  if (FList != 0 && FOwner.IsReady() && glIsList(FList)) glDeleteLists(FList, 1);
  FList = 0;
}

uint16_t TSkyBox::FaceTexture(int quad) const {
  // Quads 0-1 Left, 2-3 Right, 4 Bottom, 5 Top, 6-7 Front, 8-9 Back.
  static constexpr int kFaceOfQuad[10] = {0, 0, 1, 1, 2, 3, 4, 4, 5, 5};
  return FFaces[kFaceOfQuad[quad]].TextureId;
}

void TSkyBox::BuildList() {
  // Step 1: without a list the box draws nothing.
  FList = glGenLists(1);
  if (FList == 0) return;

  // Step 2: the state stays in force after the list has run.
  glNewList(FList, GL_COMPILE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glFrontFace(GL_CCW);
  glCullFace(GL_BACK);
  glEnable(GL_CULL_FACE);
  glPolygonMode(GL_FRONT, GL_FILL);
  glDisable(GL_FOG);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glColor3f(1.0f, 1.0f, 1.0f);

  // Step 3.
  for (int quad = 0; quad < 10; ++quad) {
    glBindTexture(GL_TEXTURE_2D, FaceTexture(quad));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBegin(GL_QUADS);
    glNormal3fv(kQuads[quad].Normal);
    for (const TQuadCorner& corner : kQuads[quad].Corners) {
      glTexCoord2f(corner.s, corner.t);
      const TCorner& c = kCorners[corner.Corner];
      glVertex3f(c.x, c.y, c.z);
    }
    glEnd();
  }

  // Step 4.
  glEndList();
}

void TSkyBox::DrawSkyBox(const TCamera& camera, ESkyUp up) {
  if (!FShown) return;
  glPushMatrix();
  glTranslatef(camera.Position.x, camera.Position.y, camera.Position.z);
  // The box is built with Y up and its Front towards +Z: a quarter turn
  // about X stands it on Z with its Front towards -Y.
  if (up == ESkyUp::Z) glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
  if (FList != 0) glCallList(FList);
  glPopMatrix();
}
