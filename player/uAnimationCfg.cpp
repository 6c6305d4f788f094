#include "player/uAnimationCfg.h"

#include "common/AsciiCase.h"
#include "model/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <limits>

namespace {

constexpr std::array<std::string_view, kPlayerAnimCount> kNames = {
    "BOTH_DEATH1", "BOTH_DEAD1", "BOTH_DEATH2", "BOTH_DEAD2", "BOTH_DEATH3", "BOTH_DEAD3",
    "TORSO_GESTURE", "TORSO_ATTACK", "TORSO_ATTACK2", "TORSO_DROP", "TORSO_RAISE", "TORSO_STAND",
    "TORSO_STAND2", "LEGS_WALKCR", "LEGS_WALK", "LEGS_RUN", "LEGS_BACK", "LEGS_SWIM", "LEGS_JUMP",
    "LEGS_LAND", "LEGS_JUMPB", "LEGS_LANDB", "LEGS_IDLE", "LEGS_IDLECR", "LEGS_TURN",
    "TORSO_GETFLAG", "TORSO_GUARDBASE", "TORSO_PATROL", "TORSO_FOLLOWME", "TORSO_AFFIRMATIVE",
    "TORSO_NEGATIVE"};

// The words before the first number that say something about the player
// other than its animations, each with how many values follow it.
struct TKeyword {
  std::string_view Word;
  int Values;
};
constexpr std::array<TKeyword, 5> kKeywords = {
    {{"sex", 1}, {"footsteps", 1}, {"headoffset", 3}, {"fixedlegs", 0}, {"fixedtorso", 0}}};

struct TToken {
  std::string_view Text;
  int Line = 0;
};

// The game's tokenizer reads bytes as signed characters: everything up to the
// space, and every byte from 128 on, separates words.
bool IsBlank(char c) { return static_cast<signed char>(c) <= ' '; }

// The tokens as the game's tokenizer gives them, each with the line it starts
// on. The game's text ends at a zero byte, and an empty "" reads as the end.
std::vector<TToken> Tokens(std::string_view text, int& lastLine) {
  text = text.substr(0, text.find('\0'));
  std::vector<TToken> tokens;
  int line = 1;
  std::size_t i = 0;
  const auto advance = [&](std::size_t to) {
    for (; i < to && i < text.size(); ++i)
      if (text[i] == '\n') ++line;
  };
  while (true) {
    while (i < text.size() && IsBlank(text[i])) advance(i + 1);
    if (i >= text.size()) break;
    if (text.compare(i, 2, "//") == 0) {
      advance(std::min(text.find('\n', i), text.size()));
      continue;
    }
    if (text.compare(i, 2, "/*") == 0) {
      const std::size_t close = text.find("*/", i + 2);
      advance(close == std::string_view::npos ? text.size() : close + 2);
      continue;
    }
    const int startLine = line;
    std::string_view word;
    if (text[i] == '"') {
      const std::size_t close = std::min(text.find('"', i + 1), text.size());
      word = text.substr(i + 1, close - i - 1);
      advance(close + 1);
      if (word.empty()) break;
    } else {
      const std::size_t from = i;
      while (i < text.size() && !IsBlank(text[i])) ++i;
      word = text.substr(from, i - from);
    }
    tokens.push_back({word, startLine});
  }
  lastLine = line;
  return tokens;
}

// Where the animation numbers start: the game passes over the keywords with
// their values and any other word until a token starts with a digit. A sign
// or a point starts a number here too, so that a negative first frame is
// named as such rather than passed over.
std::size_t FirstNumber(const std::vector<TToken>& tokens) {
  std::size_t next = 0;
  while (next < tokens.size()) {
    const char c = tokens[next].Text.front();
    if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') break;
    int values = 0;
    for (const TKeyword& keyword : kKeywords)
      if (EqualIgnoringCase(tokens[next].Text, keyword.Word)) values = keyword.Values;
    next = std::min(next + 1 + static_cast<std::size_t>(values), tokens.size());
  }
  return next;
}

[[noreturn]] void Fail(int line, const std::string& what) {
  throw TAnimationCfgError("animation.cfg line " + std::to_string(line) + ": " + what);
}

// A number as the game reads an integer: the whole part of a decimal number
// ("90.0" and "90.7" are 90). Nothing when the token is no decimal number.
std::optional<long long> WholePart(std::string_view text) {
  std::size_t i = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
  const std::size_t digits = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i == digits) return std::nullopt;
  const std::string_view whole = text.substr(digits, i - digits);
  if (i < text.size() && text[i] == '.') ++i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i != text.size()) return std::nullopt;
  long long value = 0;
  const auto [end, error] = std::from_chars(whole.data(), whole.data() + whole.size(), value);
  if (error != std::errc()) value = std::numeric_limits<long long>::max(); // beyond any count
  return text[0] == '-' ? -value : value;
}

// One of the four numbers: the first three read as the game reads integers,
// the rate as the game reads a decimal number. Negative values are refused
// except for the count, whose sign means "backwards".
double ReadValue(const TToken& token, std::size_t field, std::string_view animation) {
  static constexpr std::array<std::string_view, 4> kFields = {"first frame", "frame count",
                                                              "looping frames", "frames per second"};
  const std::string where = std::string(animation) + " " + std::string(kFields[field]);
  double value = 0;
  if (field < 3) {
    const std::optional<long long> whole = WholePart(token.Text);
    if (!whole) Fail(token.Line, where + ": \"" + std::string(token.Text) + "\" is not a whole number");
    value = static_cast<double>(*whole);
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
  if (text.size() > kMaxAnimationCfgBytes)
    throw TAnimationCfgError("animation.cfg is " + FormatCount(text.size()) + " bytes long; the game reads at most " +
                             FormatCount(kMaxAnimationCfgBytes));
  int lastLine = 1;
  const std::vector<TToken> tokens = Tokens(text, lastLine);
  TAnimationCfg cfg;
  std::size_t next = FirstNumber(tokens);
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
