#include "view/uNavigation.h"

#include <algorithm>
#include <cmath>

namespace {


// The camera goes back onto the Z axis at the zoom distance.
void PlaceCameraOnAxis(const TViewState& view, TCamera& camera) {
  camera.Position = Vector(0.0f, 0.0f, static_cast<float>(view.ZoomDistance));
}

} // namespace

bool MouseMove(TViewState& view, TCamera& camera, bool viewActive, const TPointer& pointer) {
  if (!viewActive) return false;

  // Step 1: movement since the last event, doubled, then scaled per axis.
  // Worked in 64 bits so that no pointer position can overflow the product.
  const float dX = static_cast<float>((int64_t{pointer.X} - view.LastMouseX) * 2) * camera.MouseScaleX;
  const float dY = static_cast<float>((int64_t{pointer.Y} - view.LastMouseY) * 2) * camera.MouseScaleY;

  // Step 2: the first rule that matches.
  if (pointer.Left && pointer.Shift) {
    const TVec3 a = VectorSub(camera.StrafePoint(-dX), camera.Position);
    const TVec3 b = VectorSub(camera.RisePoint(-dY), camera.Position);
    view.ModelPan = VectorAdd(VectorAdd(view.ModelPan, a), b);
  } else if (pointer.Left && pointer.Ctrl) {
    camera.OrbitTarget(Vector(dY, dX, 0.0f));
  } else if (pointer.Left) {
    view.ModelRotation = VectorAdd(view.ModelRotation, Vector(dY, dX, 0.0f));
    camera.Target = VectorZero();
  } else if (pointer.Right) {
    view.ModelRotation = VectorAdd(view.ModelRotation, Vector(0.0f, dX, -dY));
    camera.Target = VectorZero();
  }

  // Step 3: every movement over the view is remembered and redrawn.
  view.LastMouseX = pointer.X;
  view.LastMouseY = pointer.Y;
  return true;
}

bool ZoomOut(TViewState& view, TCamera& camera, bool viewActive) {
  if (!viewActive || view.ZoomDistance >= kZoomFarthest) return false;
  view.ZoomDistance += kZoomStep;
  PlaceCameraOnAxis(view, camera);
  return true;
}

bool ZoomIn(TViewState& view, TCamera& camera, bool viewActive) {
  if (!viewActive || view.ZoomDistance <= kZoomNearest) return false;
  view.ZoomDistance -= kZoomStep;
  PlaceCameraOnAxis(view, camera);
  return true;
}

bool ResetView(TViewState& view, TCamera& camera, const THeader& model, const TViewFrame& frame) {
  view.ModelRotation = VectorZero();
  view.ModelPan = VectorZero();
  view.Pivot = VectorZero();
  camera.Target = VectorZero();
  return FitView(view, camera, model, frame);
}

int32_t FitDistance(float m) {
  // Worked in extended precision and rounded half to even. The extent of
  // 16-bit coordinates stays below 1025, so the result always fits.
  const long double root = std::sqrt(static_cast<long double>(m));
  const long double distance = std::nearbyint(m * (root / 64.0L + 1.5L));
  // A model that is a single point would put the camera on its target, where
  // the look-at has no direction; it is then seen from the nearest distance
  // the wheel allows.
  return distance > 0 ? static_cast<int32_t>(distance) : kZoomNearest;
}

namespace {

// The box of every surface's first-frame vertices, grown from the origin so
// that it always holds it: its extent and centre per axis.
struct TFrameBox {
  float Extent[3];
  float Centre[3];
};

TFrameBox FirstFrameBox(const THeader& model) {
  float lo[3] = {0, 0, 0};
  float hi[3] = {0, 0, 0};
  for (const TSurface& surface : model.Surfaces) {
    const std::size_t count = std::min<std::size_t>(surface.NumVerts, surface.Vertices.size());
    for (std::size_t v = 0; v < count; ++v) {
      const TMD3Vertex& vertex = surface.Vertices[v];
      const float c[3] = {vertex.x * kMD3VertexScale, vertex.y * kMD3VertexScale, vertex.z * kMD3VertexScale};
      for (int axis = 0; axis < 3; ++axis) {
        lo[axis] = std::min(lo[axis], c[axis]);
        hi[axis] = std::max(hi[axis], c[axis]);
      }
    }
  }
  TFrameBox box;
  for (int axis = 0; axis < 3; ++axis) {
    box.Extent[axis] = hi[axis] - lo[axis];
    box.Centre[axis] = lo[axis] + box.Extent[axis] / 2.0f;
  }
  return box;
}

// The box centred on the pivot, unturned and unpanned.
void CentreBox(TViewState& view, const TFrameBox& box) {
  view.Pivot = Vector(-box.Centre[0], -box.Centre[1], -box.Centre[2]);
  view.ModelRotation = VectorZero();
  view.ModelPan = VectorZero();
}

// The camera distance at which every corner of the box, centred and turned
// as view turns it, lies within kUprightFill of frame's height and width.
int32_t TurnedFitDistance(const TViewState& view, const float extent[3], const TViewFrame& frame) {
  const long double pi = 3.14159265358979323846L;
  const long double slope = std::tan(static_cast<long double>(frame.FieldOfViewDegrees) * pi / 360.0L) * kUprightFill;
  const long double aspect = frame.Aspect > 0 ? static_cast<long double>(frame.Aspect) : 1.0L;
  TViewState turned = view;
  turned.Pivot = VectorZero();
  turned.ModelPan = VectorZero();
  const TMatrix4 turn = ModelTransform(turned);
  long double distance = 0;
  for (int corner = 0; corner < 8; ++corner) {
    const TVec3 p = TransformPoint(Vector((corner & 1 ? 0.5f : -0.5f) * extent[0], (corner & 2 ? 0.5f : -0.5f) * extent[1],
                                          (corner & 4 ? 0.5f : -0.5f) * extent[2]),
                                   turn);
    distance = std::max({distance, p.z + std::fabs(static_cast<long double>(p.y)) / slope,
                         p.z + std::fabs(static_cast<long double>(p.x)) / (slope * aspect)});
  }
  distance = std::nearbyint(distance);
  if (!(distance > kZoomNearest)) return kZoomNearest;
  return distance < kZoomFarthest ? static_cast<int32_t>(distance) : kZoomFarthest;
}

} // namespace

bool FitView(TViewState& view, TCamera& camera, const THeader& model, const TViewFrame& frame) {
  if (model.NumFrames == 0) return false;
  // Steps 1 to 4; upright, the model is turned to show its front and its
  // left side from a little above, so that flat and long models show their
  // shape.
  const TFrameBox box = FirstFrameBox(model);
  CentreBox(view, box);
  view.ModelRotation = DefaultRotation(view);
  // Steps 5 and 6.
  view.ZoomDistance = view.Upright ? TurnedFitDistance(view, box.Extent, frame)
                                   : FitDistance(std::max({box.Extent[0], box.Extent[1], box.Extent[2]}));
  PlaceCameraOnAxis(view, camera);
  return true;
}

TVec3 DefaultRotation(const TViewState& view) {
  return view.Upright ? PresetRotation(TCameraPreset::ThreeQuarter) : VectorZero();
}

TVec3 PresetRotation(TCameraPreset preset) {
  // Upright, the model's front faces the viewer, its left (+Y) points to the
  // screen's right and its top up: a turn about the screen's Y axis brings a
  // side round, one about its X axis tilts the top towards the viewer.
  switch (preset) {
  case TCameraPreset::Front: return VectorZero();
  case TCameraPreset::Back: return Vector(0, 180, 0);
  case TCameraPreset::Left: return Vector(0, -90, 0);
  case TCameraPreset::Right: return Vector(0, 90, 0);
  case TCameraPreset::Top: return Vector(90, 0, 0);
  case TCameraPreset::ThreeQuarter: return Vector(20, -45, 0);
  }
  return VectorZero();
}

bool ApplyPreset(TViewState& view, TCamera& camera, const THeader& model, TCameraPreset preset,
                 const TViewFrame& frame) {
  if (model.NumFrames == 0) return false;
  view.Upright = true;
  const TFrameBox box = FirstFrameBox(model);
  CentreBox(view, box);
  view.ModelRotation = PresetRotation(preset);
  view.ZoomDistance = TurnedFitDistance(view, box.Extent, frame);
  camera.Target = VectorZero();
  PlaceCameraOnAxis(view, camera);
  return true;
}

bool ChoosePivot(TViewState& view, const THeader& model, int index) {
  view.ModelRotation = DefaultRotation(view);
  view.ModelPan = VectorZero();
  if (index == kPivotCentre) {
    const TFrameBox box = FirstFrameBox(model);
    view.Pivot = Vector(-box.Centre[0], -box.Centre[1], -box.Centre[2]);
    return true;
  }
  // A tag is taken from frame 0; an index the table does not hold counts as
  // "origin".
  const int tag = index - kFirstTagPivot;
  if (tag < 0 || static_cast<uint32_t>(tag) >= model.NumTags || static_cast<std::size_t>(tag) >= model.Tags.size()) {
    view.Pivot = VectorZero();
  } else {
    const TMD3Vec3f& origin = model.Tags[static_cast<std::size_t>(tag)].Origin;
    view.Pivot = Vector(-origin.x, -origin.y, -origin.z);
  }
  return true;
}

TMatrix4 ModelTransform(const TViewState& view) {
  TMatrix4 m = Translation(view.Pivot);
  if (view.Upright) {
    m = MatrixMultiply(m, Turn(-90.0f, Vector(0, 0, 1)));
    m = MatrixMultiply(m, Turn(-90.0f, Vector(1, 0, 0)));
  }
  m = MatrixMultiply(m, Turn(view.ModelRotation.z, Vector(0, 0, 1)));
  m = MatrixMultiply(m, Turn(view.ModelRotation.y, Vector(0, 1, 0)));
  m = MatrixMultiply(m, Turn(view.ModelRotation.x, Vector(1, 0, 0)));
  return MatrixMultiply(m, Translation(view.ModelPan));
}
