/*
 * Reads script text word by word, and separately rewrites a whole text in compressed form. Next
 * does the central work: it passes blanks and comments, then collects one word, and
 * SkipBracedSection is a loop over it. The position only moves forward, and once SkipBlanks has
 * run out of text, later reads give an empty word. CompressedScript shares no state with the
 * reader.
 */
#include "materials/uScriptTokens.h"

namespace {

// Without the cast, bytes of 128 and above would be negative where char is signed, and would count
// as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

} // namespace

bool TScriptTokens::SkipBlanks(bool& lineBroken) {
  while (FAt < FText.size() && IsBlank(FText[FAt])) {
    if (FText[FAt] == '\n') lineBroken = true;
    ++FAt;
  }
  if (FAt < FText.size()) return true;
  FEnded = true;
  return false;
}

std::string TScriptTokens::Next(bool lineBreaks) {
  std::string token;
  if (FEnded) return token;
  bool lineBroken = false;
  for (;;) {
    if (!SkipBlanks(lineBroken)) return token;
    // The position is already past the break, so the next call returns this word even with
    // lineBreaks false.
    if (lineBroken && !lineBreaks) return token;
    const std::string_view rest = FText.substr(FAt);
    if (rest.starts_with("//")) {
      FAt += 2;
      while (FAt < FText.size() && FText[FAt] != '\n') ++FAt;
    } else if (rest.starts_with("/*")) {
      const std::size_t end = FText.find("*/", FAt + 2);
      FAt = end == std::string_view::npos ? FText.size() : end + 2;
    } else {
      break;
    }
  }
  const auto keep = [&token](char c) {
    // Bytes past the limit are dropped but still consumed, so the tail of a long word is not read
    // as another word.
    if (token.size() < kMaxTokenChars - 1) token += c;
  };
  if (FText[FAt] == '"') {
    // A quoted word runs to the next quote or the end of the text.
    for (++FAt; FAt < FText.size() && FText[FAt] != '"'; ++FAt) keep(FText[FAt]);
    if (FAt < FText.size()) ++FAt;
    return token;
  }
  for (; FAt < FText.size() && !IsBlank(FText[FAt]); ++FAt) keep(FText[FAt]);
  return token;
}

void TScriptTokens::SkipRestOfLine() {
  if (FEnded) return;
  const std::size_t end = FText.find('\n', FAt);
  FAt = end == std::string_view::npos ? FText.size() : end + 1;
}

bool TScriptTokens::SkipBracedSection(int depth) {
  do {
    const std::string token = Next(true);
    if (token == "{") ++depth;
    else if (token == "}") --depth;
  } while (depth != 0 && !FEnded);
  return depth == 0;
}

std::string CompressedScript(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Blanks and breaks are only noted here and written before the next kept byte, so those at the
  // end of the text vanish: "a", two blanks, CR, LF, tab, "b" becomes "a", LF, "b".
  bool newline = false, blank = false;
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (text.substr(at).starts_with("//")) {
      while (at < text.size() && text[at] != '\n') ++at;
    } else if (text.substr(at).starts_with("/*")) {
      const std::size_t end = text.find("*/", at + 2);
      at = end == std::string_view::npos ? text.size() : end + 2;
    } else if (c == '\n' || c == '\r') {
      newline = true;
      ++at;
    } else if (c == ' ' || c == '\t') {
      blank = true;
      ++at;
    } else {
      // A pending line break stands for the blank too.
      if (newline) {
        out += '\n';
        newline = blank = false;
      }
      if (blank) {
        out += ' ';
        blank = false;
      }
      if (c == '"') {
        // The quoted text is copied in one piece, so a "//" inside it does not start a comment.
        const std::size_t end = text.find('"', at + 1);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end + 1;
        out.append(text.substr(at, stop - at));
        at = stop;
      } else {
        out += c;
        ++at;
      }
    }
  }
  return out;
}
