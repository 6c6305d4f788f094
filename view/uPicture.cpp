/*
 * Draws a frame at a requested size and hands it back as an image. DrawPicture resizes the OpenGL
 * object, draws once, or twice when transparent, and then restores the size.
 * MatteFromBlackAndWhite works on the two finished images alone and needs no context.
 */
#include "view/uPicture.h"

#include <algorithm>

namespace {

QImage DrawOnce(TOGL& ogl, TFrameInputs inputs, const TBackground& background) {
  inputs.Background = background;
  DrawFrame(ogl, inputs);
  return ogl.ReadFrame();
}

} // namespace

QImage DrawPicture(TOGL& ogl, const TFrameInputs& inputs, int width, int height, bool transparent) {
  if (!ogl.IsReady() || width < 1 || height < 1 || width > kLargestPicture || height > kLargestPicture) return {};
  // Read before Resize, which replaces them.
  const int32_t viewWidth = ogl.ViewWidth(), viewHeight = ogl.ViewHeight();
  ogl.Resize(width, height);
  // Drawn whatever page is shown, and not shown in the view.
  TFrameInputs picture = inputs;
  picture.ViewActive = true;
  picture.Present = false;
  // The two draws may run in either order: each clears the buffer and is read back before the
  // other starts.
  QImage image = transparent ? MatteFromBlackAndWhite(DrawOnce(ogl, picture, {EBackground::Colour, {0, 0, 0}}),
                                                      DrawOnce(ogl, picture, {EBackground::Colour, {255, 255, 255}}))
                             : DrawOnce(ogl, picture, inputs.Background);
  ogl.Resize(viewWidth, viewHeight);
  return image;
}

QImage MatteFromBlackAndWhite(const QImage& blackImage, const QImage& whiteImage) {
  if (blackImage.size() != whiteImage.size()) return {};
  // One 32-bit layout lets the scan lines be read as QRgb.
  const QImage onBlack = blackImage.convertToFormat(QImage::Format_RGB32);
  const QImage onWhite = whiteImage.convertToFormat(QImage::Format_RGB32);
  QImage matte(onBlack.size(), QImage::Format_ARGB32);
  for (int y = 0; y < matte.height(); ++y) {
    const QRgb* black = reinterpret_cast<const QRgb*>(onBlack.constScanLine(y));
    const QRgb* white = reinterpret_cast<const QRgb*>(onWhite.constScanLine(y));
    QRgb* out = reinterpret_cast<QRgb*>(matte.scanLine(y));
    for (int x = 0; x < matte.width(); ++x) {
      const int b[3] = {qRed(black[x]), qGreen(black[x]), qBlue(black[x])};
      const int w[3] = {qRed(white[x]), qGreen(white[x]), qBlue(white[x])};
      // The channel that differs most sets the alpha: 100 over black and 228 over white give 128
      // shown, so alpha 127.
      const int shown = std::max({w[0] - b[0], w[1] - b[1], w[2] - b[2], 0});
      const int alpha = 255 - std::min(shown, 255);
      // Alpha 0 would divide by zero. Adding alpha / 2 rounds: 100 at alpha 127 becomes 201.
      const auto colour = [alpha](int c) { return alpha == 0 ? 0 : std::min(255, (c * 255 + alpha / 2) / alpha); };
      out[x] = qRgba(colour(b[0]), colour(b[1]), colour(b[2]), alpha);
    }
  }
  return matte;
}
