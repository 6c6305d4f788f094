// A player's animation.cfg: read, it either fails with an error that names
// its line (or the file's length) or gives animations the frame rule can play
// without a fault — counts and loops within bounds, a rate that is never 0,
// and every frame it yields within the animation's own frames unless the
// animation is warned about.
#include "fuzz/FuzzTarget.h"
#include "player/uAnimationCfg.h"
#include "player/uPlayerPose.h"

#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TAnimationCfg cfg;
  try {
    cfg = ReadAnimationCfg(text);
  } catch (const TAnimationCfgError& error) {
    const std::string_view what(error.what());
    if (what.rfind("animation.cfg line ", 0) != 0 && what.rfind("animation.cfg is ", 0) != 0)
      Violated("an error that names no line");
    return 0;
  }
  if (cfg.Read < kRequiredPlayerAnimCount || cfg.Read > kPlayerAnimCount) Violated("animations missing after a read");
  for (std::size_t i = 0; i < kPlayerAnimCount; ++i) {
    const TPlayerAnimation& animation = cfg.Animations[i];
    const bool warned = AnimationWarning(static_cast<TPlayerAnim>(i), animation).has_value();
    if (animation.Count < 0 || animation.Count > kMaxAnimationValue || animation.Loop < 0 ||
        animation.Loop > kMaxAnimationValue)
      Violated("a count or loop out of bounds");
    if (!(animation.Fps > 0)) Violated("a rate that is not positive");
    for (int64_t ms : {0LL, 500LL, 1000000LL, 1000000000000LL}) {
      const TAnimFrame frame = AnimationFrameAt(animation, ms);
      const int last = animation.First + std::max(animation.Count, 1) - 1;
      for (int f : {frame.Frame, frame.NextFrame})
        if (!warned && (f < animation.First || f > last)) Violated("a frame outside its animation");
      if (!(frame.Fraction >= 0 && frame.Fraction < 1)) Violated("a fraction outside [0, 1)");
    }
  }
  return 0;
}
