#pragma once
// Shader scripts and skins read as the engines read them: words separated by
// blanks (bytes of 32 and less), "//" and "/* */" comments, quoted words,
// and a word read "on the same line" stopping at a line break
// (q_shared.c COM_ParseExt, SkipRestOfLine, SkipBracedSection). Braces are
// no separators: "{map" is one word, read as a brace by its first byte.

#include <cstddef>
#include <string>
#include <string_view>

// MAX_TOKEN_CHARS: a longer word keeps its first 1,023 bytes.
inline constexpr std::size_t kMaxTokenChars = 1024;

class TScriptTokens {
public:
  explicit TScriptTokens(std::string_view text) : FText(text) {}

  // The next word (COM_ParseExt). lineBreaks false: "" when the next word
  // lies on a later line (it is left to be read), as at the end of the text.
  // Only LF ends a line; a "/* */" comment over several lines does not.
  std::string Next(bool lineBreaks);
  // Drops the rest of the current line with its line break (SkipRestOfLine).
  void SkipRestOfLine();
  // Reads words until depth open braces are closed; a word counts as a
  // brace only when it is "{" or "}" alone (SkipBracedSection). With depth
  // 0 the first word read must open the section, else that one word is all
  // that is skipped. False when the text ends first.
  bool SkipBracedSection(int depth);
  // Nothing left to read (the engine's text pointer became NULL, or stands
  // on the closing NUL).
  bool AtEnd() const { return FEnded || FAt >= FText.size(); }

private:
  // Skips blanks; false at the end of the text. lineBroken: an LF was passed.
  bool SkipBlanks(bool& lineBroken);

  std::string_view FText;
  std::size_t FAt = 0;
  bool FEnded = false;
};

// The text as ioquake3 keeps its joined shader scripts (COM_Compress):
// comments cut wherever they begin, even inside a word; CR and LF both end a
// line; runs of blanks folded; quoted text kept as it is.
std::string CompressedScript(std::string_view text);
