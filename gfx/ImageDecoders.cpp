#include "gfx/ImageDecoders.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <cstdint>
#include <csetjmp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

// No image file the program can use comes near this; a larger one is treated
// as unreadable rather than read into memory.
constexpr std::uintmax_t kMaxImageFileBytes = std::uintmax_t{2} << 30;

// The one size rule of every format, checked before pixels are allocated.
bool SizeAccepted(long width, long height) {
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
         std::int64_t{width} * height <= kMaxImagePixels;
}

TImagePixels AllocatePixels(int width, int height) {
  TImagePixels image;
  image.Width = width;
  image.Height = height;
  image.Pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
  return image;
}

// One row of a 24-bit bitmap (R, G, B per pixel, row 0 at the top of the
// picture) into the buffer, which holds the bottom row first.
void StoreBitmapRow(TImagePixels& image, int bitmapRow, const uint8_t* rgb) {
  const std::size_t bufferRow = static_cast<std::size_t>(image.Height - 1 - bitmapRow);
  uint8_t* out = image.Pixels.data() + bufferRow * static_cast<std::size_t>(image.Width) * 4;
  for (int i = 0; i < image.Width; ++i) {
    out[0] = rgb[0];
    out[1] = rgb[1];
    out[2] = rgb[2];
    out[3] = 255;
    out += 4;
    rgb += 3;
  }
}

// ---------------------------------------------------------------- TGA

constexpr std::size_t kTgaHeaderSize = 18;
constexpr uint8_t kTgaFirstRunLengthType = 9;
constexpr uint8_t kTgaColourMapPresent = 1;

uint16_t ReadLittle16(std::span<const uint8_t> bytes, std::size_t offset) {
  return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// A pixel of p bytes stored B, G, R(, A) goes to buffer pixel index as
// R, G, B, A; without an alpha byte A is 255.
void StoreTGAPixel(TImagePixels& image, std::size_t index, const uint8_t* source, int p) {
  uint8_t* out = image.Pixels.data() + index * 4;
  out[0] = source[2];
  out[1] = source[1];
  out[2] = source[0];
  out[3] = p == 4 ? source[3] : 255;
}

// Run-length data: packets of a count byte followed by one pixel to repeat
// (bit 7 set) or by that many literal pixels. Pixels a packet would place
// beyond the picture are read but not stored.
bool DecodeTGARunLength(std::span<const uint8_t> data, int p, TImagePixels& image) {
  const std::size_t pixelCount = static_cast<std::size_t>(image.Width) * image.Height;
  std::size_t offset = 0;
  std::size_t i = 0;
  while (i < pixelCount) {
    if (offset >= data.size()) {
      return false;
    }
    const uint8_t packet = data[offset++];
    const std::size_t n = (packet & 127u) + 1;
    const bool repeat = (packet & 128u) != 0;
    const std::size_t packetBytes = repeat ? static_cast<std::size_t>(p) : n * p;
    if (data.size() - offset < packetBytes) {
      return false;
    }
    for (std::size_t k = 0; k < n; ++k, ++i) {
      const uint8_t* source = data.data() + offset + (repeat ? 0 : k * p);
      if (i < pixelCount) {
        StoreTGAPixel(image, i, source, p);
      }
    }
    offset += packetBytes;
  }
  return true;
}

// ---------------------------------------------------------------- JPEG

// libjpeg reports a fatal error by calling error_exit, which must not return;
// it jumps back into DecodeJpegInto instead of ending the process.
struct TJpegErrorManager {
  jpeg_error_mgr Base;
  std::jmp_buf Jump;
};

// The progress monitor, with the picture's block count that bounds the scans.
struct TJpegProgress {
  jpeg_progress_mgr Base;
  std::uint64_t Blocks = 0;
};

[[noreturn]] void FailJpeg(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<TJpegErrorManager*>(cinfo->err)->Jump, 1);
}

extern "C" void JpegErrorExit(j_common_ptr cinfo) { FailJpeg(cinfo); }

// The warnings libjpeg gives when the data runs out or does not decode; it
// would go on with made-up data, at the full cost of the size the header
// claims.
bool IsDataWarning(int code) {
  switch (code) {
  case JWRN_JPEG_EOF:
  case JWRN_HIT_MARKER:
  case JWRN_EXTRANEOUS_DATA:
  case JWRN_HUFF_BAD_CODE:
  case JWRN_ARITH_BAD_CODE:
  case JWRN_MUST_RESYNC:
  case JWRN_NOT_SEQUENTIAL:
  case JWRN_BOGUS_PROGRESSION:
    return true;
  default:
    return false;
  }
}

// Level -1 is a warning, higher levels are traces. Nothing is printed: a
// failed image simply gives no texture.
extern "C" void JpegEmitMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && IsDataWarning(cinfo->err->msg_code)) FailJpeg(cinfo);
}

// Each scan of a progressive file is a pass over the blocks of its
// components: the scans may not add up to more than the budget.
extern "C" void JpegLimitScans(j_common_ptr cinfo) {
  const auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
  const auto* progress = reinterpret_cast<const TJpegProgress*>(decompress->progress);
  const auto scans = static_cast<std::uint64_t>(std::max(decompress->input_scan_number, 0));
  if (scans > kMaxJpegScans || scans * progress->Blocks > kMaxJpegScanBlocks) FailJpeg(cinfo);
}

// The 8×8 blocks of every component; valid once the header is read.
std::uint64_t JpegBlocks(const jpeg_decompress_struct& cinfo) {
  std::uint64_t blocks = 0;
  for (int c = 0; c < cinfo.num_components; ++c) {
    blocks += std::uint64_t{cinfo.comp_info[c].width_in_blocks} * cinfo.comp_info[c].height_in_blocks;
  }
  return blocks;
}

// Releases the decoder on every way out, a jump back from error_exit
// included. Destroying a decoder twice, or one never created, does nothing.
class TJpegDecoderGuard {
public:
  explicit TJpegDecoderGuard(jpeg_decompress_struct& cinfo) : FCinfo(cinfo) {}
  ~TJpegDecoderGuard() { jpeg_destroy_decompress(&FCinfo); }
  TJpegDecoderGuard(const TJpegDecoderGuard&) = delete;
  TJpegDecoderGuard& operator=(const TJpegDecoderGuard&) = delete;

private:
  jpeg_decompress_struct& FCinfo;
};

// Fills image (held by the caller, so nothing local to this frame changes
// between setjmp and a jump back to it) and returns whether it succeeded.
bool DecodeJpegInto(std::span<const uint8_t> file, TImagePixels& image, std::vector<uint8_t>& row) {
  jpeg_decompress_struct cinfo{};
  TJpegErrorManager errors{};
  TJpegProgress progress{};
  TJpegDecoderGuard guard(cinfo);
  cinfo.err = jpeg_std_error(&errors.Base);
  errors.Base.error_exit = JpegErrorExit;
  errors.Base.emit_message = JpegEmitMessage;
  progress.Base.progress_monitor = JpegLimitScans;
  if (setjmp(errors.Jump) != 0) {
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&cinfo, TRUE);
  if (!SizeAccepted(cinfo.image_width, cinfo.image_height)) {
    return false;
  }
  // Every block takes at least one bit of coded data: a file with fewer bits
  // than blocks cannot hold the picture it claims.
  progress.Blocks = JpegBlocks(cinfo);
  if (progress.Blocks == 0 || progress.Blocks > std::uint64_t{file.size()} * 8) {
    return false;
  }
  cinfo.progress = &progress.Base;
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  image = AllocatePixels(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height));
  row.resize(static_cast<std::size_t>(cinfo.output_width) * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    const int bitmapRow = static_cast<int>(cinfo.output_scanline);
    JSAMPROW rows[1] = {row.data()};
    if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) {
      return false;
    }
    StoreBitmapRow(image, bitmapRow, row.data());
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

// ---------------------------------------------------------------- BMP

[[noreturn]] void RaiseInvalidBitmap() { throw std::runtime_error("Bitmap image is not valid"); }

constexpr std::size_t kBmpFileHeaderSize = 14;
constexpr uint32_t kBmpCoreHeaderSize = 12;  // 16-bit width and height
constexpr uint32_t kBmpInfoHeaderSize = 40;
constexpr uint32_t kBmpRgb = 0;
constexpr uint32_t kBmpBitFields = 3;
constexpr uint32_t kBmpAlphaBitFields = 6;

uint32_t ReadLittle32(std::span<const uint8_t> bytes, std::size_t offset) {
  return static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8) |
         (static_cast<uint32_t>(bytes[offset + 2]) << 16) | (static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

// The toolkit's reader shows the rows an uncompressed file lacks as black and
// calls the file read; such a file is cut off and so not a valid bitmap. Only
// a file that is surely too short is refused: its headers and rows alone
// would need more bytes than it has (run-length files may be far smaller
// than their picture, and headers the check cannot read are the reader's to
// reject).
bool BMPLacksItsRows(std::span<const uint8_t> file) {
  if (file.size() < kBmpFileHeaderSize + kBmpCoreHeaderSize) {
    return false;
  }
  const uint32_t headerSize = ReadLittle32(file, kBmpFileHeaderSize);
  std::int64_t width = 0;
  std::int64_t rows = 0;
  uint32_t bits = 0;
  uint32_t compression = kBmpRgb;
  if (headerSize == kBmpCoreHeaderSize) {
    width = ReadLittle16(file, 18);
    rows = ReadLittle16(file, 20);
    bits = ReadLittle16(file, 24);
  } else if (headerSize >= kBmpInfoHeaderSize && file.size() >= kBmpFileHeaderSize + kBmpInfoHeaderSize) {
    width = static_cast<int32_t>(ReadLittle32(file, 18));
    rows = std::abs(std::int64_t{static_cast<int32_t>(ReadLittle32(file, 22))});
    bits = ReadLittle16(file, 28);
    compression = ReadLittle32(file, 30);
  } else {
    return false;
  }
  if (compression != kBmpRgb && compression != kBmpBitFields && compression != kBmpAlphaBitFields) {
    return false;
  }
  if (width <= 0 || rows <= 0 || bits == 0 || width > kMaxImageSide || rows > kMaxImageSide) {
    return false;
  }
  const std::int64_t rowBytes = (width * bits + 31) / 32 * 4;
  const std::int64_t needed = static_cast<std::int64_t>(kBmpFileHeaderSize) + headerSize + rowBytes * rows;
  return static_cast<std::int64_t>(file.size()) < needed;
}

// The bitmap's row 0 is the top of the picture; the buffer starts at the bottom.
TImagePixels BitmapToPixels(const QImage& bitmap) {
  TImagePixels image = AllocatePixels(bitmap.width(), bitmap.height());
  for (int y = 0; y < bitmap.height(); ++y) {
    StoreBitmapRow(image, y, bitmap.constScanLine(y));
  }
  return image;
}

// ---------------------------------------------------------------- scaling

// The quotients stay within 0 … 255 (a hair above at most) for every finite,
// non-negative factor; a NaN or infinite factor must not reach an undefined
// float-to-integer conversion, so those results are held to 0 … 255 here.
uint8_t TruncateChannel(float value) {
  if (!(value > 0.0f)) {
    return 0;
  }
  if (value >= 255.0f) {
    return 255;
  }
  return static_cast<uint8_t>(value);
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadImageFile(const std::string& fileName) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(fileName, ec);
  if (ec || size > kMaxImageFileBytes) {
    return std::nullopt;
  }
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

std::optional<TImagePixels> DecodeTGA(std::span<const uint8_t> file) {
  // 1. The header.
  if (file.size() < kTgaHeaderSize) {
    return std::nullopt;
  }
  const uint8_t idLength = file[0];
  const uint8_t colourMapType = file[1];
  const uint8_t imageType = file[2];
  const uint16_t colourMapLength = ReadLittle16(file, 5);
  const uint8_t colourMapEntryBits = file[7];
  const uint16_t width = ReadLittle16(file, 12);
  const uint16_t height = ReadLittle16(file, 14);
  const int p = file[16] / 8;

  // 2. and 3. Skip the identification field and a colour map.
  std::size_t offset = kTgaHeaderSize + idLength;
  if (colourMapType == kTgaColourMapPresent) {
    offset += static_cast<std::size_t>(colourMapLength) * colourMapEntryBits / 8;
  }
  const std::span<const uint8_t> data =
      offset < file.size() ? file.subspan(offset) : std::span<const uint8_t>();

  // 4. Only 24- and 32-bit pictures of a sane size, and only when the file
  // holds at least the smallest encoding of every pixel.
  if ((p != 3 && p != 4) || !SizeAccepted(width, height)) {
    return std::nullopt;
  }
  const std::size_t pixelCount = static_cast<std::size_t>(width) * height;
  const std::size_t leastBytes = imageType < kTgaFirstRunLengthType
                                     ? pixelCount * p
                                     : (pixelCount + 127) / 128 * (1 + static_cast<std::size_t>(p));
  if (data.size() < leastBytes) {
    return std::nullopt;
  }
  TImagePixels image = AllocatePixels(width, height);
  image.HasAlpha = p == 4;

  if (imageType < kTgaFirstRunLengthType) {
    // 5. Uncompressed: the pixels one after the other.
    for (std::size_t k = 0; k < pixelCount; ++k) {
      StoreTGAPixel(image, k, data.data() + k * p, p);
    }
  } else if (!DecodeTGARunLength(data, p, image)) {
    // 6. Run-length encoded data that ends early.
    return std::nullopt;
  }
  // The descriptor's origin bits are not read: the game takes the file's
  // first row as the bottom of the picture and each row left to right,
  // whatever the header says.
  return image;
}

std::optional<TImagePixels> DecodeJPEG(std::span<const uint8_t> file) {
  TImagePixels image;
  std::vector<uint8_t> row;
  if (!DecodeJpegInto(file, image, row)) {
    return std::nullopt;
  }
  return image;
}

TImagePixels DecodeBMP(std::span<const uint8_t> file) {
  const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()),
                                                  static_cast<qsizetype>(file.size()));
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "BMP");
  const QSize size = reader.size();
  if ((size.isValid() && !SizeAccepted(size.width(), size.height())) || BMPLacksItsRows(file)) {
    RaiseInvalidBitmap();
  }
  QImage bitmap;
  if (!reader.read(&bitmap)) {
    RaiseInvalidBitmap();
  }
  bitmap = bitmap.convertToFormat(QImage::Format_RGB888);
  if (bitmap.isNull() || !SizeAccepted(bitmap.width(), bitmap.height())) {
    RaiseInvalidBitmap();
  }
  return BitmapToPixels(bitmap);
}

void ScalePixels(TImagePixels& image, float scale) {
  for (std::size_t at = 0; at + 3 < image.Pixels.size(); at += 4) {
    uint8_t* pixel = image.Pixels.data() + at;
    // 1. Scale each channel.
    float r = pixel[0] * scale;
    float g = pixel[1] * scale;
    float b = pixel[2] * scale;
    // 2. and 3. Bring the brightest back to 255, keeping the ratios. The
    // brightest is set to 255 itself: dividing it by m / 255 can land a hair
    // below 255 and truncate to 254.
    const float m = std::max(std::max(r, g), b);
    if (m > 255.0f) {
      const auto toScale = [m](float c) { return c == m ? 255.0f : c * 255.0f / m; };
      r = toScale(r);
      g = toScale(g);
      b = toScale(b);
    }
    // 4. Truncate toward zero.
    pixel[0] = TruncateChannel(r);
    pixel[1] = TruncateChannel(g);
    pixel[2] = TruncateChannel(b);
  }
}

std::string UpperExtension(const std::string& fileName) {
  const std::size_t slash = fileName.rfind('/');
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string extension = fileName.substr(dot);
  for (char& c : extension)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return extension;
}

std::optional<TImagePixels> DecodeImageFile(const std::string& fileName) {
  const std::string extension = UpperExtension(fileName);
  if (extension != ".TGA" && extension != ".JPG" && extension != ".BMP") return std::nullopt;
  const std::optional<std::vector<uint8_t>> bytes = ReadImageFile(fileName);
  if (extension == ".BMP") return DecodeBMP(bytes ? std::span<const uint8_t>(*bytes) : std::span<const uint8_t>());
  if (!bytes) return std::nullopt;
  return extension == ".TGA" ? DecodeTGA(*bytes) : DecodeJPEG(*bytes);
}

std::vector<uint8_t> EncodePNG(const TImagePixels& image) {
  const QImage rgba(image.Pixels.data(), image.Width, image.Height, image.Width * 4, QImage::Format_RGBA8888);
  const QImage picture = (image.HasAlpha ? rgba : rgba.convertToFormat(QImage::Format_RGB888)).mirrored();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!picture.save(&buffer, "PNG")) return {};
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::optional<std::pair<int, int>> ImageFileSize(const std::string& fileName) {
  const std::optional<TImagePixels> image = DecodeImageFile(fileName);
  if (!image) return std::nullopt;
  return std::pair{image->Width, image->Height};
}
