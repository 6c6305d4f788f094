#pragma once
// The game's rules for posing a player: which frame an animation shows at a
// moment, and how each part is placed on its parent's tag.

#include "model/uMD3.h"
#include "player/uAnimationCfg.h"
#include "math/uCalc.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where an animation stands at a moment: the frame shown, the one it moves
// to, and how far the moment lies towards it.
struct TAnimFrame {
  int Frame = 0;
  int NextFrame = 0;
  float Fraction = 0;
};

// The game's clock: whole milliseconds between two frames of the animation,
// trunc(1000 / fps) as the game computes it (13 fps steps every 76 ms).
int FrameStepMs(const TPlayerAnimation& animation);

// The frame shown `ms` milliseconds after the animation starts, as the game
// steps it: n = floor(ms / step) counted from its first frame (from its last
// when reversed), the fraction the rest over the step. Past the end it plays
// its last `Loop` frames over again, or stays on its last frame. A loop longer
// than the animation follows the game's arithmetic, which steps outside the
// animation's frames (see AnimationWarning); a step of 0 (over 1000 fps)
// never moves, as in the game. A moment before the start is the start.
TAnimFrame AnimationFrameAt(const TPlayerAnimation& animation, int64_t ms);

// Seconds as the game's clock counts them: whole milliseconds, to the nearest.
int64_t WholeMilliseconds(double seconds);

// What the game does with the animation that it should not, for the user:
// "LEGS_WALK loops 12 frames but has 8: past its end the game steps before
// its first frame". Nothing when the animation plays within its frames.
std::optional<std::string> AnimationWarning(TPlayerAnim anim, const TPlayerAnimation& animation);

// A frame index a part can show: below 0 shows its first frame, past its last
// frame its last one.
int ClampFrame(int frame, uint32_t numFrames);

// An origin and three axes: a tag, or a part placed in the lower part's space.
struct TPlacement {
  TVec3 Origin{};
  std::array<TVec3, 3> Axis{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
};

// The tag `name` of the model between two frames (each clamped to the model's
// frames): origin and axes interpolated by the fraction, then each axis
// normalised. Nothing when the model has no such tag.
std::optional<TPlacement> LerpTag(const THeader& model, std::string_view name, int frame, int nextFrame,
                                  float fraction);

// A child on its parent's tag: the parent's origin plus the tag's origin
// along the parent's axes; the tag's axes times the parent's.
TPlacement PlaceOnTag(const TPlacement& parent, const TPlacement& tag);

enum class TPlayerPart { Lower, Upper, Head, Weapon };
std::string_view PlayerPartName(TPlayerPart part); // "lower", "upper", "head", "weapon"

// The placement as a 4x4 matrix that takes a part's points into its
// parent's space, given column by column (OpenGL's order).
std::array<float, 16> PlacementMatrix(const TPlacement& placement);

// The models of a player; any but the lower part may be absent.
struct TPlayerModels {
  const THeader* Lower = nullptr;
  const THeader* Upper = nullptr;
  const THeader* Head = nullptr;
  const THeader* Weapon = nullptr;
};

struct TPartPose {
  TPlayerPart Part = TPlayerPart::Lower;
  TAnimFrame Frame;           // clamped to the part's own frames
  TPlacement Placement;       // in the lower part's space
  bool TagMissing = false;    // the parent lacks the tag: the part stands at the parent's origin
};

// Every present part posed: the lower part at the legs frame, the upper on
// the lower's tag_torso at the legs frame, the head (frame 0) on the upper's
// tag_head and the weapon (frame 0) on the upper's tag_weapon at the torso
// frame. Without an upper part the head and weapon stand where it would.
std::vector<TPartPose> PosePlayer(const TPlayerModels& models, const TAnimFrame& legs, const TAnimFrame& torso);

// The model of a part; null when the player has none.
const THeader* PartModel(const TPlayerModels& models, TPlayerPart part);

// A one-frame model whose single surface holds the corners of every posed
// part's vertex box at its frame, in the lower part's space: what the view
// fits to show the whole player.
THeader PlayerFitModel(const TPlayerModels& models, const std::vector<TPartPose>& poses);
