/*
 * Pins three conversions of raw model bytes against literal results: 16-byte name fields to
 * strings, Latin-1 text to UTF-8, and packed 16-bit normals to vectors.
 */
#include "model/uMD3.h"

#include <gtest/gtest.h>

namespace {

TEST(NameFromField, StopsAtTheFirstZeroOrTakesTheWholeField) {
  // Sixteen letters leave no room for a terminating zero, so the read must be bounded by the
  // field's size.
  const char full[16] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p'};
  EXPECT_EQ(NameFromField(full), "abcdefghijklmnop");
  const char inner[16] = "ab\0cd";
  EXPECT_EQ(NameFromField(inner), "ab");
  const char empty[16] = "\0xyz";
  EXPECT_EQ(NameFromField(empty), "");
}

TEST(Latin1ToUtf8, OneCharacterPerByte) {
  EXPECT_EQ(Latin1ToUtf8("tag_head"), "tag_head");
  EXPECT_EQ(Latin1ToUtf8("\xE9t\xE9"), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(Latin1ToUtf8(std::string("\x80\xFF", 2)), "\xC2\x80\xC3\xBF");
}

TEST(DecodeNormal, HighByteIsLatitudeLowByteLongitudeOver255) {
  const TMD3Normal up = TMD3::DecodeNormal(0);
  EXPECT_FLOAT_EQ(up.x, 0.0f);
  EXPECT_FLOAT_EQ(up.y, 0.0f);
  EXPECT_FLOAT_EQ(up.z, 1.0f);

  // Longitude 64 of 255 steps is a little past a quarter turn.
  const TMD3Normal side = TMD3::DecodeNormal(0x0040);
  EXPECT_NEAR(side.x, 0.99998f, 1e-5f);
  EXPECT_FLOAT_EQ(side.y, 0.0f);
  EXPECT_NEAR(side.z, -0.00616f, 1e-5f);

  // The same latitude turns that vector to y.
  const TMD3Normal turned = TMD3::DecodeNormal(0x4040);
  // Both angles are 64 * 2 pi / 255 = 1.577 radians, with sine 0.99998 and cosine -0.00616: x is
  // cosine times sine, y the sine squared.
  EXPECT_NEAR(turned.x, -0.00616f, 1e-5f);
  EXPECT_NEAR(turned.y, 0.99996f, 1e-5f);
  EXPECT_NEAR(turned.z, -0.00616f, 1e-5f);
}

} // namespace
