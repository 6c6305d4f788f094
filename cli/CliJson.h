#pragma once
// JSON text for pelorim-cli's --json output: strings escaped, lists of
// strings, and the Latin-1 display of stored names.

#include <cstddef>
#include <string>
#include <vector>

std::string JsonString(const std::string& utf8);
std::string JsonStrings(const std::vector<std::string>& lines);
std::string JsonBool(bool value);
// The shortest text that reads back as value, with "." always; a value that
// is not finite (JSON has no such number) as 0.
std::string JsonNumber(float value);
// A list of numbers.
std::string JsonNumbers(const float* values, std::size_t count);
// Stored names are bytes; they are shown Latin-1 decoded.
std::string ShownName(const std::string& bytes);
