#include "tests/gfx/textures/JpegFixture.h"

#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>

std::string JpegFile(int width, int height, const std::vector<uint8_t>& rgb) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(rgb.data()) +
                   static_cast<std::size_t>(cinfo.next_scanline) * static_cast<std::size_t>(width) * 3;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

std::string TwoBandJpeg(int width, int height, uint8_t topR, uint8_t topG, uint8_t topB,
                        uint8_t bottomR, uint8_t bottomG, uint8_t bottomB) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < height; ++y) {
    const bool top = y < height / 2;
    for (int x = 0; x < width; ++x) {
      rgb.push_back(top ? topR : bottomR);
      rgb.push_back(top ? topG : bottomG);
      rgb.push_back(top ? topB : bottomB);
    }
  }
  return JpegFile(width, height, rgb);
}
