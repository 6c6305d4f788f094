/*
 * Makes JPEG files in two ways: libjpeg compresses rows of pixels in memory, or the segments and
 * entropy-coded bits are put together by hand. Both progressive writers follow the same scan
 * order, DC first and then each AC coefficient from its high bits down to bit 0. The hand-made one
 * codes only zero coefficients, which lets a few bytes stand for a whole AC scan.
 */
#include "tests/support/JpegWriter.h"

#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

// Compresses rows of `components` bytes per pixel (3: RGB, 1: grey), with an
// optional scan script for progressive files.
std::string Compress(int width, int height, int components, const std::vector<uint8_t>& samples,
                     const std::vector<jpeg_scan_info>& scans) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  // The standard handler ends the process on an error, so no call below has a result to check.
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  // Starting from null and 0, libjpeg allocates the buffer with malloc and grows it. Destroying
  // the compressor does not release it, so it is freed here after the copy.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = components;
  cinfo.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  // The defaults depend on the input colour space and would overwrite quality and scan script, so
  // they come between.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  if (!scans.empty()) {
    cinfo.scan_info = scans.data();
    cinfo.num_scans = static_cast<int>(scans.size());
  }
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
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
    // The first scan leaves out the lowest refinementBits bits and each later one adds a bit: with
    // 2, the (Ah, Al) pairs are (0, 2), (2, 1), (1, 0).
    scans.push_back(jpeg_scan_info{1, {0}, k, k, 0, refinementBits});
    for (int bit = refinementBits; bit > 0; --bit) {
      scans.push_back(jpeg_scan_info{1, {0}, k, k, bit, bit - 1});
    }
  }
  std::vector<uint8_t> grey(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < grey.size(); ++i) {
    // Wraps at 256, so pixel 7 gets 259 - 256 = 3; 37 is odd, so all 256 values come up before any
    // repeats.
    grey[i] = static_cast<uint8_t>(i * 37);
  }
  return Compress(width, height, 1, grey, scans);
}

std::string TwoBandJpeg(int width, int height, uint8_t topR, uint8_t topG, uint8_t topB,
                        uint8_t bottomR, uint8_t bottomG, uint8_t bottomB) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < height; ++y) {
    // With an odd height the extra row goes to the bottom: 5 rows split into 2 and 3.
    const bool top = y < height / 2;
    for (int x = 0; x < width; ++x) {
      rgb.push_back(top ? topR : bottomR);
      rgb.push_back(top ? topG : bottomG);
      rgb.push_back(top ? topB : bottomB);
    }
  }
  return JpegFile(width, height, rgb);
}

namespace {

// Entropy-coded bits, most significant first, with a zero byte stuffed after
// every 0xFF and the last byte padded with one bits, as JPEG writes them.
class TJpegBits {
public:
  void Put(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      FByte = static_cast<uint8_t>(FByte << 1 | (value >> i & 1));
      if (++FFilled == 8) Flush();
    }
  }
  // Pads until Flush resets the bit count, so nothing is added on a byte boundary. The bytes are
  // moved out, which ends the writer's use.
  std::string Finish() {
    while (FFilled != 0) Put(1, 1);
    return std::move(FBytes);
  }

private:
  void Flush() {
    FBytes.push_back(static_cast<char>(FByte));
    if (FByte == 0xFF) FBytes.push_back('\0');
    FByte = 0;
    FFilled = 0;
  }
  std::string FBytes;
  uint8_t FByte = 0;
  int FFilled = 0;
};

void PutSegment(std::string& file, uint8_t marker, const std::string& body) {
  // The length counts its own two bytes but not the marker: the 65-byte quantization body gives
  // 67. It has 16 bits, so a body may have at most 65533 bytes.
  const std::size_t length = body.size() + 2;
  file += {'\xff', static_cast<char>(marker), static_cast<char>(length >> 8), static_cast<char>(length & 0xff)};
  file += body;
}

// A scan of the one component over coefficients ss .. se with the given
// successive-approximation bits.
std::string ScanHeader(int ss, int se, int ah, int al) {
  return {'\x01', '\x01', '\x00', static_cast<char>(ss), static_cast<char>(se), static_cast<char>(ah << 4 | al)};
}

}  // namespace

std::string EmptyProgressiveGreyJpeg(int widthBlocks, int heightBlocks, int refinementBits) {
  constexpr int kRun = 32767;  // the longest run of empty blocks one code gives
  // For example, 217 × 151 blocks make exactly one run. The frame header holds each side in 16
  // bits, so neither may exceed 8191 blocks.
  const int blocks = widthBlocks * heightBlocks;
  if (blocks % kRun != 0) throw std::invalid_argument("blocks must be a multiple of 32767");
  const int width = widthBlocks * 8, height = heightBlocks * 8;
  std::string file = "\xff\xd8";
  PutSegment(file, 0xDB, '\0' + std::string(64, '\x01'));  // quantization table 0, all ones
  PutSegment(file, 0xC2, {'\x08', static_cast<char>(height >> 8), static_cast<char>(height & 0xff),
                          static_cast<char>(width >> 8), static_cast<char>(width & 0xff), '\x01', '\x01', '\x11',
                          '\x00'});
  // One code each, the 1-bit code 0: DC difference category 0, and an AC run
  // of 2^14 + 14 more bits of empty blocks.
  PutSegment(file, 0xC4, '\x00' + std::string("\x01") + std::string(15, '\0') + '\x00');
  PutSegment(file, 0xC4, '\x10' + std::string("\x01") + std::string(15, '\0') + '\xe0');

  TJpegBits dc;
  // One bit per block: 32767 blocks fill 4095 bytes and 7 bits, and one padding bit completes byte
  // 4096.
  for (int b = 0; b < blocks; ++b) dc.Put(0, 1);
  PutSegment(file, 0xDA, ScanHeader(0, 0, 0, 0));
  file += dc.Finish();
  const auto acScan = [&](int k, int ah, int al) {
    TJpegBits runs;
    for (int b = 0; b < blocks; b += kRun) {
      runs.Put(0, 1);
      // 32767 - 16384 = 16383, fourteen one bits. After the 0 code and one padding bit, a single
      // run is 7F FF, plus the stuffed 00. With no coefficient yet nonzero, a refinement scan has
      // no correction bits to add, so the same bits serve both kinds of scan.
      runs.Put(kRun - (1 << 14), 14);
    }
    PutSegment(file, 0xDA, ScanHeader(k, k, ah, al));
    file += runs.Finish();
  };
  for (int k = 1; k < 64; ++k) {
    acScan(k, 0, refinementBits);
    for (int bit = refinementBits; bit > 0; --bit) acScan(k, bit, bit - 1);
  }
  return file + "\xff\xd9";
}
