#pragma once
// The one number format of the program: a single-precision value widened to
// double and written with at most 15 significant digits, "." as separator,
// trailing zeros removed; scientific ("E") below 0.00001 or from 1E15 on.
// Used by every list line of the loader and by the settings file.

#include <string>

std::string FormatGeneral(double value);
