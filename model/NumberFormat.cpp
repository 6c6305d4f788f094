/*
 * Turns numbers into text and typed text into a float through to_chars and from_chars, so the
 * user's locale never changes the decimal point. General formatting first rounds to a decimal
 * digit string with an exponent, then lays those digits out in fixed or scientific notation. The
 * other functions stand alone, and none keeps state between calls.
 */
#include "model/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace {

constexpr int kSignificantDigits = 15;
// Fixed notation holds from 1E-5 up to numbers with 15 digits before the point.
constexpr int kMinFixedExponent = -5;
constexpr int kMaxFixedExponent = kSignificantDigits - 1;

// The value rounded to 15 significant digits: the digits without trailing
// zeros and the decimal exponent of the first one (value = d.ddd x 10^exponent).
struct TDecimal {
  bool Negative = false;
  std::string Digits;
  int Exponent = 0;
};

TDecimal RoundToSignificantDigits(double value) {
  char buffer[64];
  // In scientific format the precision counts only the digits after the point, hence one less than
  // the significant digits.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    std::chars_format::scientific, kSignificantDigits - 1);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  // text is "[-]d.ddddddddddddddde[+-]xx"
  TDecimal decimal;
  std::size_t pos = 0;
  if (text[pos] == '-') {
    decimal.Negative = true;
    ++pos;
  }
  const std::size_t e = text.find('e');
  for (std::size_t i = pos; i < e; ++i)
    if (text[i] != '.') decimal.Digits += text[i];
  while (decimal.Digits.size() > 1 && decimal.Digits.back() == '0') decimal.Digits.pop_back();
  // from_chars accepts a minus but not a plus, so a plus is stepped over: "e+15" is read from
  // "15", "e-06" from "-06".
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(),
                  decimal.Exponent);
  return decimal;
}

std::string FixedNotation(const TDecimal& d) {
  const int count = static_cast<int>(d.Digits.size());
  // Exponent -3 with digits "25" puts two zeros after the point: "0.0025".
  if (d.Exponent < 0) return "0." + std::string(static_cast<std::size_t>(-d.Exponent - 1), '0') + d.Digits;
  const int integerDigits = d.Exponent + 1;
  // Digits "15" with exponent 3 need four integer digits, so two of the stripped zeros return:
  // "1500".
  if (count <= integerDigits) return d.Digits + std::string(static_cast<std::size_t>(integerDigits - count), '0');
  return d.Digits.substr(0, static_cast<std::size_t>(integerDigits)) + "." +
         d.Digits.substr(static_cast<std::size_t>(integerDigits));
}

std::string ScientificNotation(const TDecimal& d) {
  std::string text = d.Digits.substr(0, 1);
  if (d.Digits.size() > 1) text += "." + d.Digits.substr(1);
  text += 'E';
  if (d.Exponent < 0) text += '-';
  text += std::to_string(std::abs(d.Exponent));
  return text;
}

} // namespace

std::string FormatGeneral(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // Catches negative zero too, which would otherwise come out as "-0".
  if (value == 0) return "0";
  const TDecimal decimal = RoundToSignificantDigits(value);
  // The choice uses the exponent after rounding: 999999999999999.875 rounds up to exponent 15 and
  // is written "1E15".
  const bool fixed = decimal.Exponent >= kMinFixedExponent && decimal.Exponent <= kMaxFixedExponent;
  return (decimal.Negative ? "-" : "") + (fixed ? FixedNotation(decimal) : ScientificNotation(decimal));
}

std::string FormatReadable(double value) {
  constexpr double kLargestFixed = 1e15;
  constexpr int kDecimals = 3;
  if (!std::isfinite(value) || std::fabs(value) >= kLargestFixed) return FormatGeneral(value);
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, kDecimals);
  std::string text(buffer, result.ptr);
  while (text.back() == '0') text.pop_back();
  // Three decimals are always written, so the zero stripping stops at the point at the latest:
  // "100.000" becomes "100." and then "100".
  if (text.back() == '.') text.pop_back();
  // A value that rounds to zero is no negative number.
  return text == "-0" ? "0" : text;
}

std::string FormatFlags(uint32_t flags) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string text(9, 'h');
  // Fills from the right, lowest four bits first; index 8 keeps its "h".
  for (int i = 7; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = kHexDigits[flags & 0xF];
    flags >>= 4;
  }
  return text;
}

std::string FormatCount(uint64_t count) {
  const std::string digits = std::to_string(count);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever a multiple of three digits remains: in "1599" before the 5, with
    // three left.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

std::optional<float> ParseDecimal(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(' ') + 1 - first);
  // from_chars takes "-" but not "+", and also "inf" and "nan": the sign is
  // taken here, and what follows it must start as a decimal number does.
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || !(text.front() == '.' || (text.front() >= '0' && text.front() <= '9'))) return std::nullopt;
  float value = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed, so "1,5" fails at the comma and "0x10" at the x.
  if (error != std::errc() || stop != text.data() + text.size()) return std::nullopt;
  return negative ? -value : value;
}
