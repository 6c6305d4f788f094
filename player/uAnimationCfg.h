#pragma once
// A player's animation.cfg as the game reads it: its tokenizer's tokens
// (words split by blanks, "quoted" words, // and /* */ comments); before the
// first number the words sex, footsteps and headoffset with their values,
// fixedlegs and fixedtorso, and any other word are passed over; then four
// numbers per animation (first frame, frame count, looping frames, frames per
// second) in the game's fixed order. The first three are read as the game
// reads an integer, so "90.0" is 90. The legs animations index the legs
// model, which holds no torso-only frames, so their first frames are lowered
// as the game lowers them.

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The animations in the order the file gives them.
enum class TPlayerAnim {
  BOTH_DEATH1, BOTH_DEAD1, BOTH_DEATH2, BOTH_DEAD2, BOTH_DEATH3, BOTH_DEAD3,
  TORSO_GESTURE, TORSO_ATTACK, TORSO_ATTACK2, TORSO_DROP, TORSO_RAISE, TORSO_STAND, TORSO_STAND2,
  LEGS_WALKCR, LEGS_WALK, LEGS_RUN, LEGS_BACK, LEGS_SWIM, LEGS_JUMP, LEGS_LAND, LEGS_JUMPB,
  LEGS_LANDB, LEGS_IDLE, LEGS_IDLECR, LEGS_TURN,
  // Optional: a file that ends before them gives them TORSO_GESTURE's values.
  TORSO_GETFLAG, TORSO_GUARDBASE, TORSO_PATROL, TORSO_FOLLOWME, TORSO_AFFIRMATIVE, TORSO_NEGATIVE,
};
inline constexpr std::size_t kPlayerAnimCount = 31;
inline constexpr std::size_t kRequiredPlayerAnimCount = 25;

// "TORSO_STAND" for TPlayerAnim::TORSO_STAND.
std::string_view PlayerAnimName(TPlayerAnim anim);
// The animation of that name (letter case as written above), if there is one.
std::optional<TPlayerAnim> PlayerAnimByName(std::string_view name);
// LEGS_WALKCR ... LEGS_TURN.
bool IsLegsAnim(TPlayerAnim anim);

struct TPlayerAnimation {
  int First = 0;      // legs animations: already lowered
  int Count = 0;      // number of frames, never negative
  int Loop = 0;       // frames played again and again after the end; 0 stays on the last
  float Fps = 1;      // never 0
  bool Reversed = false; // the file gave a negative count
};

struct TAnimationCfg {
  std::array<TPlayerAnimation, kPlayerAnimCount> Animations{};
  std::size_t Read = 0; // how many the file gave, in order from BOTH_DEATH1

  const TPlayerAnimation& operator[](TPlayerAnim anim) const {
    return Animations[static_cast<std::size_t>(anim)];
  }
};

// A damaged animation.cfg; the message names the line ("animation.cfg line 7:
// ..."), or the file's length when the game would not read it at all.
class TAnimationCfgError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The largest frame number, count, looping count and rate a file may give;
// anything larger is taken for damage rather than allocated or looped over.
inline constexpr int kMaxAnimationValue = 100000;

// The longest file the game reads (its buffer of 20000 bytes, with room for
// the closing zero byte); a longer one it refuses whole.
inline constexpr std::size_t kMaxAnimationCfgBytes = 19998;

TAnimationCfg ReadAnimationCfg(std::string_view text);
