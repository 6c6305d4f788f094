/*
 * Builds JPEG files in memory with libjpeg and returns their bytes as strings. The three public
 * functions prepare pixels, or a scan script as well, and all end in Compress, which runs the
 * whole libjpeg sequence from creating the compressor to freeing its output buffer. No state
 * outlives a call.
 */
#include "tests/gfx/textures/JpegFixture.h"

#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Compresses rows of `components` bytes per pixel (3: RGB, 1: grey), with an
// optional scan script for progressive files.
std::string Compress(int width, int height, int components, const std::vector<uint8_t>& samples,
                     const std::vector<jpeg_scan_info>& scans) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer and size 0, libjpeg allocates the output itself; both variables hold the
  // final result only after jpeg_finish_compress.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = components;
  cinfo.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  // Must follow jpeg_set_defaults, which clears scan_info. Only the pointer is stored, so scans
  // has to live until compression ends.
  if (!scans.empty()) {
    cinfo.scan_info = scans.data();
    cinfo.num_scans = static_cast<int>(scans.size());
  }
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // samples must hold width × height × components bytes; libjpeg only reads the row, but
    // JSAMPROW is not const.
    JSAMPROW row = const_cast<uint8_t*>(samples.data()) +
                   static_cast<std::size_t>(cinfo.next_scanline) * static_cast<std::size_t>(width) *
                       static_cast<std::size_t>(components);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

}  // namespace

std::string JpegFile(int width, int height, const std::vector<uint8_t>& rgb) {
  return Compress(width, height, 3, rgb, {});
}

std::string ProgressiveGreyJpeg(int width, int height, int refinementBits) {
  std::vector<jpeg_scan_info> scans;
  scans.push_back(jpeg_scan_info{1, {0}, 0, 0, 0, 0});  // DC in one scan
  for (int k = 1; k < 64; ++k) {
    // The last four values are first and last coefficient, then previous and current low bit. With
    // refinementBits 2, each k gets (0, 2), (2, 1), (1, 0).
    scans.push_back(jpeg_scan_info{1, {0}, k, k, 0, refinementBits});
    for (int bit = refinementBits; bit > 0; --bit) {
      scans.push_back(jpeg_scan_info{1, {0}, k, k, bit, bit - 1});
    }
  }
  std::vector<uint8_t> grey(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < grey.size(); ++i) {
    // Wraps modulo 256, so neighbours differ: index 6 gives 222, index 7 gives 3.
    grey[i] = static_cast<uint8_t>(i * 37);
  }
  return Compress(width, height, 1, grey, scans);
}

std::string TwoBandJpeg(int width, int height, uint8_t topR, uint8_t topG, uint8_t topB,
                        uint8_t bottomR, uint8_t bottomG, uint8_t bottomB) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < height; ++y) {
    // An odd height gives the extra row to the bottom: height 5 has 2 top rows and 3 bottom rows.
    const bool top = y < height / 2;
    for (int x = 0; x < width; ++x) {
      rgb.push_back(top ? topR : bottomR);
      rgb.push_back(top ? topG : bottomG);
      rgb.push_back(top ? topB : bottomB);
    }
  }
  return JpegFile(width, height, rgb);
}
