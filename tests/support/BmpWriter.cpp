/*
 * Encodes an image into an in-memory buffer with Qt and returns the BMP bytes.
 */
#include "tests/support/BmpWriter.h"

#include <QBuffer>
#include <QByteArray>

std::string BmpFile(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  return bytes.toStdString();
}
