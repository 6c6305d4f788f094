#include "player/uAnimationCfg.h"

#include "common/AsciiCase.h"
#include "model/NumberFormat.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cmath>

namespace {

constexpr std::array<std::string_view, kPlayerAnimCount> kNames = {
    "BOTH_DEATH1", "BOTH_DEAD1", "BOTH_DEATH2", "BOTH_DEAD2", "BOTH_DEATH3", "BOTH_DEAD3",
    "TORSO_GESTURE", "TORSO_ATTACK", "TORSO_ATTACK2", "TORSO_DROP", "TORSO_RAISE", "TORSO_STAND",
    "TORSO_STAND2", "LEGS_WALKCR", "LEGS_WALK", "LEGS_RUN", "LEGS_BACK", "LEGS_SWIM", "LEGS_JUMP",
    "LEGS_LAND", "LEGS_JUMPB", "LEGS_LANDB", "LEGS_IDLE", "LEGS_IDLECR", "LEGS_TURN",
    "TORSO_GETFLAG", "TORSO_GUARDBASE", "TORSO_PATROL", "TORSO_FOLLOWME", "TORSO_AFFIRMATIVE",
    "TORSO_NEGATIVE"};

// The lines that say something about the player other than its animations.
constexpr std::array<std::string_view, 5> kSkippedKeywords = {"sex", "footsteps", "headoffset",
                                                              "fixedlegs", "fixedtorso"};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

struct TToken {
  std::string_view Text;
  int Line = 0;
};

// The tokens of the lines that carry animation numbers, each with its line.
std::vector<TToken> AnimationTokens(std::string_view text, int& lastLine) {
  std::vector<TToken> tokens;
  int line = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    ++line;
    std::string_view content = text.substr(start, end - start);
    content = content.substr(0, content.find("//"));
    std::vector<TToken> lineTokens;
    std::size_t i = 0;
    while (i < content.size()) {
      while (i < content.size() && std::isspace(static_cast<unsigned char>(content[i]))) ++i;
      const std::size_t from = i;
      while (i < content.size() && !std::isspace(static_cast<unsigned char>(content[i]))) ++i;
      if (i > from) lineTokens.push_back({content.substr(from, i - from), line});
    }
    bool skipped = false;
    if (!lineTokens.empty())
      for (std::string_view keyword : kSkippedKeywords)
        skipped = skipped || SameIgnoringCase(lineTokens.front().Text, keyword);
    if (!skipped) tokens.insert(tokens.end(), lineTokens.begin(), lineTokens.end());
    start = end + 1;
  }
  lastLine = std::max(line, 1);
  return tokens;
}

[[noreturn]] void Fail(int line, const std::string& what) {
  throw TAnimationCfgError("animation.cfg line " + std::to_string(line) + ": " + what);
}

// One of the four numbers: the first three are whole numbers, the rate may
// have a fraction. Negative values are refused except for the count, whose
// sign means "backwards".
double ReadValue(const TToken& token, std::size_t field, std::string_view animation) {
  static constexpr std::array<std::string_view, 4> kFields = {"first frame", "frame count",
                                                              "looping frames", "frames per second"};
  const std::string where = std::string(animation) + " " + std::string(kFields[field]);
  double value = 0;
  if (field < 3) {
    int whole = 0;
    const auto [end, error] = std::from_chars(token.Text.data(), token.Text.data() + token.Text.size(), whole);
    if (error == std::errc::result_out_of_range) Fail(token.Line, where + " " + std::string(token.Text) + " is too large");
    if (error != std::errc() || end != token.Text.data() + token.Text.size())
      Fail(token.Line, where + ": \"" + std::string(token.Text) + "\" is not a whole number");
    value = whole;
  } else {
    const std::optional<float> rate = ParseDecimal(token.Text);
    if (!rate) Fail(token.Line, where + ": \"" + std::string(token.Text) + "\" is not a number");
    value = *rate;
  }
  if (value < 0 && field != 1) Fail(token.Line, where + " " + std::string(token.Text) + " is negative");
  if (std::fabs(value) > kMaxAnimationValue) Fail(token.Line, where + " " + std::string(token.Text) + " is too large");
  return value;
}

} // namespace

std::string_view PlayerAnimName(TPlayerAnim anim) { return kNames[static_cast<std::size_t>(anim)]; }

std::optional<TPlayerAnim> PlayerAnimByName(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<TPlayerAnim>(i);
  return std::nullopt;
}

bool IsLegsAnim(TPlayerAnim anim) {
  return anim >= TPlayerAnim::LEGS_WALKCR && anim <= TPlayerAnim::LEGS_TURN;
}

TAnimationCfg ReadAnimationCfg(std::string_view text) {
  int lastLine = 1;
  const std::vector<TToken> tokens = AnimationTokens(text, lastLine);
  TAnimationCfg cfg;
  std::size_t next = 0;
  for (std::size_t i = 0; i < kPlayerAnimCount; ++i) {
    // The optional animations may be left out altogether, not in part.
    if (i >= kRequiredPlayerAnimCount && next == tokens.size()) break;
    if (tokens.size() - next < 4)
      Fail(tokens.empty() ? lastLine : tokens.back().Line,
           "too few numbers: " + std::string(kNames[i]) +
               " needs a first frame, a frame count, looping frames and frames per second");
    TPlayerAnimation& animation = cfg.Animations[i];
    animation.First = static_cast<int>(ReadValue(tokens[next], 0, kNames[i]));
    const int count = static_cast<int>(ReadValue(tokens[next + 1], 1, kNames[i]));
    animation.Reversed = count < 0;
    animation.Count = std::abs(count);
    animation.Loop = static_cast<int>(ReadValue(tokens[next + 2], 2, kNames[i]));
    const double fps = ReadValue(tokens[next + 3], 3, kNames[i]);
    animation.Fps = fps == 0 ? 1.0f : static_cast<float>(fps);
    next += 4;
    cfg.Read = i + 1;
  }
  for (std::size_t i = cfg.Read; i < kPlayerAnimCount; ++i)
    cfg.Animations[i] = cfg[TPlayerAnim::TORSO_GESTURE];
  const int lowered = cfg[TPlayerAnim::LEGS_WALKCR].First - cfg[TPlayerAnim::TORSO_GESTURE].First;
  for (std::size_t i = static_cast<std::size_t>(TPlayerAnim::LEGS_WALKCR);
       i <= static_cast<std::size_t>(TPlayerAnim::LEGS_TURN); ++i)
    cfg.Animations[i].First -= lowered;
  return cfg;
}
