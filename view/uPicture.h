#pragma once
// Pictures of the view at a size of their own (File > "Save Picture...",
// pelorim-cli shot): the frame drawn into the OpenGL object's frame buffer at
// that size and read back, the view's own size given back afterwards. A
// transparent picture is the same frame drawn over black and over white:
// where both agree something opaque was drawn, where they differ the
// background showed through by that much.

#include "view/uRenderer.h"

#include <QImage>

// The largest width and height a picture may have.
inline constexpr int kLargestPicture = 4096;

// The frame of inputs at width x height, top row first; with transparent its
// alpha is 0 where nothing is drawn. A null image when the context is not
// ready or the size is not between 1 and kLargestPicture.
QImage DrawPicture(TOGL& ogl, const TFrameInputs& inputs, int width, int height, bool transparent);

// The picture without its background, from the same frame over black and
// over white (both of one size): alpha is what the background did not add,
// the colour what the frame added over black, taken back to full strength.
QImage MatteFromBlackAndWhite(const QImage& onBlack, const QImage& onWhite);
