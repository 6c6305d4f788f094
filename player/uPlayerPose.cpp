/*
 * Turns a moment in an animation into frames, and those frames into a place in space for the parts
 * of a player. AnimationFrameAt reduces milliseconds to two frames and a fraction, for the legs
 * and the torso separately. PosePlayer clamps those to each model and works outward from the lower
 * part, reading each joint with LerpTag and chaining it with PlaceOnTag. PlayerFitModel and
 * PlacementMatrix then work from the finished placements. Nothing is kept between calls, so any
 * moment can be asked for in any order.
 */
#include "player/uPlayerPose.h"

#include "model/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The game's position within the animation at step n (n >= 0): 0 .. Count - 1
// while it plays; past the end its last `Loop` positions over again, which
// for a loop longer than the animation start below 0; without a loop the
// last position. An animation without frames stands at -1.
int64_t GameStep(const TPlayerAnimation& animation, int64_t n) {
  const int64_t count = animation.Count;
  if (n < count) return n;
  // Must come before the modulo below, which would divide by zero. With Count 0 this yields the -1
  // described above.
  if (animation.Loop == 0) return count - 1;
  // With 8 frames and Loop 3, steps 8, 9, 10 give positions 5, 6, 7, and step 11 is back at 5.
  // With Loop 12, step 8 gives -4.
  return (n - count) % animation.Loop + count - animation.Loop;
}

// For First 10 and Count 5, step 0 is frame 10 forwards and 14 reversed. Steps below 0 are let
// through: -1 gives 9 or 15, and ClampFrame later brings them into a model's range.
int FrameOfStep(const TPlayerAnimation& animation, int64_t step) {
  return static_cast<int>(animation.Reversed ? animation.First + animation.Count - 1 - step
                                             : animation.First + step);
}

TVec3 ToVec(const TMD3Vec3f& v) { return {v.x, v.y, v.z}; }

TVec3 Lerp(const TVec3& a, const TVec3& b, float fraction) {
  return VectorAdd(VectorScale(a, 1 - fraction), VectorScale(b, fraction));
}

// Tags lie frame after frame, NumTags to each: tag 1 of frame 2 in a model with 3 tags is entry 7.
// The frame must not be negative, which LerpTag ensures through ClampFrame.
const TMD3Tag* FindTag(const THeader& model, std::string_view name, int frame) {
  const uint64_t numTags = model.NumTags;
  // The whole frame has to fit in the array, so frame 2 with 3 tags needs 9 entries. A shorter
  // array counts as a missing tag.
  if (numTags == 0 || (static_cast<uint64_t>(frame) + 1) * numTags > model.Tags.size()) return nullptr;
  for (uint64_t k = 0; k < numTags; ++k) {
    const TMD3Tag& tag = model.Tags[frame * numTags + k];
    if (NameFromField(tag.Name) == name) return &tag;
  }
  return nullptr;
}

} // namespace

int FrameStepMs(const TPlayerAnimation& animation) {
  // The game divides in single precision and drops the fraction.
  const float step = 1000.0f / animation.Fps;
  // Written as a negation so that a NaN step ends here too, along with the negative ones.
  if (!(step >= 0)) return 0;
  // Compared before the cast, because converting a float beyond int's range is undefined. A rate
  // of 0 gives an infinite step and ends at the maximum.
  return step >= static_cast<float>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                      : static_cast<int>(step);
}

// At 13 fps the step is 76 ms, so 200 ms gives n = 2 with 48 ms left over: position 2, moving to
// position 3, fraction 48/76 or about 0.63.
TAnimFrame AnimationFrameAt(const TPlayerAnimation& animation, int64_t ms) {
  const int64_t step = FrameStepMs(animation);
  const int64_t t = std::max<int64_t>(ms, 0);
  const int64_t n = step > 0 ? t / step : 0;
  TAnimFrame frame;
  frame.Frame = FrameOfStep(animation, GameStep(animation, n));
  // Holds one step before the fraction is stuck: with 8 frames and no loop, NextFrame equals Frame
  // from n = 7, while the fraction runs on until n = 8. Blending a frame with itself shows no
  // movement.
  const bool stopped = animation.Loop == 0 && n >= animation.Count - 1;
  frame.NextFrame = stopped ? frame.Frame : FrameOfStep(animation, GameStep(animation, n + 1));
  // The test for step 0 also keeps the modulo and division below from being evaluated with a zero
  // divisor.
  const bool stuck = step == 0 || (animation.Loop == 0 && n >= animation.Count);
  // Below 1 even for steps too long for a float to tell the last millisecond.
  frame.Fraction = stuck ? 0.0f
                         : std::min(static_cast<float>(static_cast<double>(t % step) / static_cast<double>(step)),
                                    std::nextafter(1.0f, 0.0f));
  return frame;
}

int64_t WholeMilliseconds(double seconds) {
  // Beyond a few hundred thousand years every animation has long settled.
  constexpr double kLongest = 1e16;
  // NaN fails this comparison as well, so it counts as the start.
  if (!(seconds > 0)) return 0;
  // The cap is applied before rounding, so that infinity or a huge value never reaches llround
  // outside its result's range.
  return std::llround(std::min(seconds * 1000, kLongest));
}

std::optional<std::string> AnimationWarning(TPlayerAnim anim, const TPlayerAnimation& animation) {
  const std::string name(PlayerAnimName(anim));
  const std::string outside = animation.Reversed ? "after its last frame" : "before its first frame";
  // The first matching case wins, so one warning is given at most. A step of 0 comes first because
  // such an animation stays at its start whatever its counts say.
  if (FrameStepMs(animation) == 0)
    return name + " runs at " + FormatGeneral(animation.Fps) + " fps, a step of 0 ms: the game never moves it";
  if (animation.Count == 0) return name + " has no frames: the game shows the frame " + outside;
  // A loop no longer than the animation starts at Count - Loop, which is 0 or more, so it stays
  // within the frames.
  if (animation.Loop > animation.Count)
    return name + " loops " + std::to_string(animation.Loop) + " frames but has " + std::to_string(animation.Count) +
           ": past its end the game steps " + outside;
  return std::nullopt;
}

int ClampFrame(int frame, uint32_t numFrames) {
  // Negative frames leave here, so the cast below sees positive values. An empty model leaves too,
  // since numFrames - 1 would wrap around.
  if (frame <= 0 || numFrames == 0) return 0;
  return static_cast<uint32_t>(frame) >= numFrames ? static_cast<int>(numFrames - 1) : frame;
}

std::optional<TPlacement> LerpTag(const THeader& model, std::string_view name, int frame, int nextFrame,
                                  float fraction) {
  const TMD3Tag* from = FindTag(model, name, ClampFrame(frame, model.NumFrames));
  const TMD3Tag* to = FindTag(model, name, ClampFrame(nextFrame, model.NumFrames));
  // Both ends of the blend are needed; a tag found in one frame alone counts as missing.
  if (!from || !to) return std::nullopt;
  TPlacement placement;
  placement.Origin = Lerp(ToVec(from->Origin), ToVec(to->Origin), fraction);
  // A blend of two unit vectors is shorter than either: halfway between (1,0,0) and (0,1,0) the
  // length is about 0.71. Normalising stops the part from shrinking between frames.
  for (int i = 0; i < 3; ++i)
    placement.Axis[i] = VectorNormalize(Lerp(ToVec(from->Axis[i]), ToVec(to->Axis[i]), fraction));
  return placement;
}

TPlacement PlaceOnTag(const TPlacement& parent, const TPlacement& tag) {
  TPlacement child;
  child.Origin = parent.Origin;
  // A parent at (0,0,10) with unturned axes and a tag at (1,2,3) puts the child at (1,2,13).
  for (int i = 0; i < 3; ++i) child.Origin = VectorAdd(child.Origin, VectorScale(parent.Axis[i], (&tag.Origin.x)[i]));
  for (int i = 0; i < 3; ++i) {
    // A new placement starts with the unit axes, which would otherwise be added into the sums.
    child.Axis[i] = VectorZero();
    for (int k = 0; k < 3; ++k)
      child.Axis[i] = VectorAdd(child.Axis[i], VectorScale(parent.Axis[k], (&tag.Axis[i].x)[k]));
  }
  return child;
}

std::string_view PlayerPartName(TPlayerPart part) {
  // Indexed by the enum's value, so the order must follow TPlayerPart. LoadPlayerPart also builds
  // file names from these words, such as lower.md3.
  static constexpr std::array<std::string_view, 4> kNames = {"lower", "upper", "head", "weapon"};
  return kNames[static_cast<std::size_t>(part)];
}

std::vector<TPartPose> PosePlayer(const TPlayerModels& models, const TAnimFrame& legs, const TAnimFrame& torso) {
  std::vector<TPartPose> poses;
  // The lower part is the root of the chain; without it there is no space to place the others in.
  if (!models.Lower) return poses;
  const auto clamped = [](const TAnimFrame& frame, const THeader& model) {
    return TAnimFrame{ClampFrame(frame.Frame, model.NumFrames), ClampFrame(frame.NextFrame, model.NumFrames),
                      frame.Fraction};
  };
  // A child on its parent's tag at the parent's moment; at the parent's
  // origin when the tag is missing.
  const auto onTag = [&](TPlayerPart part, const THeader& model, const TPartPose& parent, const THeader& parentModel,
                         std::string_view tagName, const TAnimFrame& frame) {
    // The part's own frame is clamped to its own model, while the tag is read at the parent's
    // frames, already clamped to the parent's. The pose starts as the parent's placement, which
    // stands if the tag is missing.
    TPartPose pose{part, clamped(frame, model), parent.Placement, false};
    if (const std::optional<TPlacement> tag =
            LerpTag(parentModel, tagName, parent.Frame.Frame, parent.Frame.NextFrame, parent.Frame.Fraction))
      pose.Placement = PlaceOnTag(parent.Placement, *tag);
    else
      pose.TagMissing = true;
    poses.push_back(pose);
  };
  poses.push_back({TPlayerPart::Lower, clamped(legs, *models.Lower), TPlacement{}, false});
  // A copy, not a reference: onTag appends to poses, and growing the vector would leave a
  // reference dangling.
  const TPartPose lower = poses.front();
  TPartPose carrier = lower; // what the head and weapon sit on
  const THeader* carrierModel = models.Lower;
  if (models.Upper) {
    onTag(TPlayerPart::Upper, *models.Upper, lower, *models.Lower, "tag_torso", torso);
    carrier = poses.back();
    carrierModel = models.Upper;
  }
  const TAnimFrame still{};
  // Without an upper part the carrier is still the lower one, so both tags fall back to the joint
  // where the upper would sit.
  const std::string_view headTag = models.Upper ? "tag_head" : "tag_torso";
  const std::string_view weaponTag = models.Upper ? "tag_weapon" : "tag_torso";
  if (models.Head) onTag(TPlayerPart::Head, *models.Head, carrier, *carrierModel, headTag, still);
  if (models.Weapon) onTag(TPlayerPart::Weapon, *models.Weapon, carrier, *carrierModel, weaponTag, still);
  return poses;
}

std::array<float, 16> PlacementMatrix(const TPlacement& placement) {
  const std::array<TVec3, 3>& a = placement.Axis;
  const TVec3& o = placement.Origin;
  // The origin fills elements 12 to 14, so a point (x, y, z) becomes origin + x·Axis[0] +
  // y·Axis[1] + z·Axis[2], the same sum PlaceOnTag forms.
  return {a[0].x, a[0].y, a[0].z, 0, a[1].x, a[1].y, a[1].z, 0, a[2].x, a[2].y, a[2].z, 0, o.x, o.y, o.z, 1};
}

const THeader* PartModel(const TPlayerModels& models, TPlayerPart part) {
  switch (part) {
  case TPlayerPart::Lower: return models.Lower;
  case TPlayerPart::Upper: return models.Upper;
  case TPlayerPart::Head: return models.Head;
  case TPlayerPart::Weapon: return models.Weapon;
  }
  return nullptr;
}

THeader PlayerFitModel(const TPlayerModels& models, const std::vector<TPartPose>& poses) {
  TSurface outline{};
  for (const TPartPose& pose : poses) {
    const THeader* model = PartModel(models, pose.Part);
    if (model == nullptr) continue;
    TVec3 lo{}, hi{};
    // The box starts from the first vertex, not from zero, which would stretch it to the part's
    // origin.
    bool any = false;
    for (const TSurface& surface : model->Surfaces) {
      if (surface.NumFrames == 0) continue;
      // Clamped again for each surface, whose frame count may differ from the model's.
      const uint64_t frame = static_cast<uint64_t>(ClampFrame(pose.Frame.Frame, surface.NumFrames));
      const uint64_t first = frame * surface.NumVerts;
      // The second bound ends the walk early when the surface holds fewer vertices than its counts
      // promise.
      for (uint64_t v = first; v < first + surface.NumVerts && v < surface.Vertices.size(); ++v) {
        const TMD3Vertex& vertex = surface.Vertices[v];
        const TVec3 p{vertex.x * kMD3VertexScale, vertex.y * kMD3VertexScale, vertex.z * kMD3VertexScale};
        lo = any ? TVec3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)} : p;
        hi = any ? TVec3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)} : p;
        any = true;
      }
    }
    if (!any) continue;
    // The bits of corner pick the sides: 5 is binary 101, so hi.x, lo.y, hi.z. All eight are
    // placed, because once the axes turn, two opposite corners no longer bound the box.
    for (int corner = 0; corner < 8; ++corner) {
      const TVec3 local{corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z};
      TVec3 placed = pose.Placement.Origin;
      placed = VectorAdd(placed, VectorScale(pose.Placement.Axis[0], local.x));
      placed = VectorAdd(placed, VectorScale(pose.Placement.Axis[1], local.y));
      placed = VectorAdd(placed, VectorScale(pose.Placement.Axis[2], local.z));
      // Stored as the file stores positions, in 1/64 steps, within their range.
      const auto stored = [](float value) {
        constexpr float kLimit = std::numeric_limits<int16_t>::max();
        // Clamping leaves NaN as it is, and converting that to an integer is undefined.
        if (!std::isfinite(value)) return int16_t{0};
        // 1.5 is stored as 96; the limit of 32767 steps is just under 512 units either way.
        return static_cast<int16_t>(std::clamp(value / kMD3VertexScale, -kLimit, kLimit));
      };
      outline.Vertices.push_back({stored(placed.x), stored(placed.y), stored(placed.z), 0});
    }
  }
  outline.NumFrames = 1;
  // Counted before the surface is moved into the model, which empties the vector. Without any
  // posed vertices the surface stays, with a count of 0.
  outline.NumVerts = static_cast<uint32_t>(outline.Vertices.size());
  THeader fit{};
  fit.NumFrames = 1;
  fit.Frames.resize(1);
  fit.NumSurfaces = 1;
  fit.Surfaces.push_back(std::move(outline));
  return fit;
}
