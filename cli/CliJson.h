#pragma once
// pelorim-cli's --json output through Qt's JSON classes: texts, numbers the
// way they read, and the Latin-1 display of stored names.

#include "model/uMD3.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <cstddef>
#include <string>
#include <vector>

// A UTF-8 text.
QJsonValue JsonText(const std::string& utf8);
// A list of UTF-8 texts.
QJsonArray JsonTexts(const std::vector<std::string>& lines);
// A count or index of any integer type.
template <class TInteger>
QJsonValue JsonInteger(TInteger value) {
  return QJsonValue(static_cast<qint64>(value));
}
// The number whose text is the shortest that reads back as value (0.1f shows
// as 0.1, not as the double it widens to); a value that is not finite (JSON
// has no such number) as 0.
QJsonValue JsonNumber(float value);
// A list of numbers.
QJsonArray JsonNumbers(const float* values, std::size_t count);
// Stored names are bytes; they are shown Latin-1 decoded.
std::string ShownName(const std::string& bytes);
// A shader stage's own fields, without those of its texture.
QJsonObject StageJson(const TShaderTexture& stage);
// The object as indented text with a final line break on standard output.
void PrintJson(const QJsonObject& object);
