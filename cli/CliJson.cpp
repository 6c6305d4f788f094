/*
 * Turns texts, floats and shader stages into Qt JSON values and prints a finished object on
 * standard output. JsonText expects UTF-8, so stored names, which are raw bytes, pass through
 * ShownName first, as StageJson does.
 */
#include "cli/CliJson.h"

#include "model/uMD3.h"

#include <QJsonDocument>

#include <charconv>
#include <cmath>
#include <iostream>

QJsonValue JsonText(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QJsonArray JsonTexts(const std::vector<std::string>& lines) {
  QJsonArray out;
  for (const std::string& line : lines) out.append(JsonText(line));
  return out;
}

QJsonValue JsonNumber(float value) {
  if (!std::isfinite(value)) return 0;
  // The double nearest the float's shortest text, which the writer prints
  // as that text again.
  char text[32];
  // Without a precision, to_chars writes the shortest text that reads back as the same float, at
  // most 15 characters, so the buffer cannot overflow. It adds no closing zero, so the reading
  // below must stop at written.ptr. Widening 0.1f directly would print 0.10000000149011612.
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
  double shortest = 0;
  std::from_chars(text, written.ptr, shortest);
  return shortest;
}

QJsonArray JsonNumbers(const float* values, std::size_t count) {
  QJsonArray out;
  for (std::size_t i = 0; i < count; ++i) out.append(JsonNumber(values[i]));
  return out;
}

std::string ShownName(const std::string& bytes) {
  return Latin1ToUtf8(bytes);
}

void PrintJson(const QJsonObject& object) {
  const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
  std::cout.write(text.constData(), text.size());
}

QJsonObject StageJson(const TShaderTexture& t) {
  return {{"name", JsonText(ShownName(t.Name))},
          {"cull", JsonInteger(t.Cull)},
          {"blendSrc", JsonInteger(t.BlendSrc)},
          {"blendDst", JsonInteger(t.BlendDst)},
          {"alphaFunc", JsonInteger(t.AlphaFunc)},
          {"environmentMap", t.EnvironmentMap},
          {"clamp", t.Clamp},
          {"animMap", t.AnimMap},
          {"videoMap", t.VideoMap},
          {"lightMap", t.LightMap},
          {"whiteImage", t.WhiteImage}};
}
