#pragma once
// JSON text for pelorim-cli's --json output: strings escaped, lists of
// strings, and the Latin-1 display of stored names.

#include <string>
#include <vector>

std::string JsonString(const std::string& utf8);
std::string JsonStrings(const std::vector<std::string>& lines);
std::string JsonBool(bool value);
// Stored names are bytes; they are shown Latin-1 decoded.
std::string ShownName(const std::string& bytes);
