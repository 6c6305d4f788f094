#pragma once
// The one number format of the program: a single-precision value widened to
// double and written with at most 15 significant digits, "." as separator,
// trailing zeros removed; scientific ("E") below 0.00001 or from 1E15 on.
// Used by every list line of the loader and by the settings file. And the
// one way a typed decimal number is read (tag origins, pelorim-cli edit).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// 0.1f -> "0.100000001490116", 1e15 -> "1E15", 1e-5f -> "9.99999974737875E-6",
// 0 -> "0". Not-a-number and infinities give "NAN", "INF" and "-INF".
std::string FormatGeneral(double value);

// A value as a person reads it in a report (pelorim-cli info and check):
// at most three decimals, trailing zeros removed, "." as separator
// (18.6466808319092 -> "18.647", -0.0001 -> "0", 2.5 -> "2.5"). Values
// from 1E15 on, not-a-number and infinities are written as FormatGeneral
// writes them.
std::string FormatReadable(double value);

// A count as the program's messages write it, thousands grouped by ","
// (1599 -> "1,599").
std::string FormatCount(uint64_t count);

// A flags field as shown on the General and Surfaces pages: eight upper-case
// hexadecimal digits and "h" (0x1A -> "0000001Ah").
std::string FormatFlags(uint32_t flags);

// A typed decimal number: spaces before and after, an optional sign, digits
// with "." as the decimal point, an optional exponent after E or e ("1.5",
// " -2 ", "1e2", "+.5"). Anything else is no number: an empty text, ",",
// "inf", "nan", hexadecimal, or a value a float cannot hold (beyond its
// range, or so small that it would become zero).
std::optional<float> ParseDecimal(std::string_view text);
