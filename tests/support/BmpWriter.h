#pragma once
// BMP files for the decoder's tests and the fuzz seeds, written by Qt's own
// bitmap writer.

#include <QImage>

#include <string>

std::string BmpFile(const QImage& image);
