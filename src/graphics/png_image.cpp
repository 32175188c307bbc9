// PNG reading into 24-bit surfaces and writing of 24-bit surfaces, through libpng.
//
// libpng reports errors by a long jump. Only the small functions below that call setjmp are
// jumped out of, and they hold nothing with a destructor: everything owned (the holders, the row
// array) lives in their callers.
#include "graphics/png_image.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "graphics/dib_surface.h"

TPNGManager::~TPNGManager() = default;

TPNGReader::TPNGReader() {
  png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, PNGErrorHandler, PNGWarningHandler);
  if (!png_) return;
  info_ = png_create_info_struct(png_);
  if (!info_) {
    png_destroy_read_struct(&png_, nullptr, nullptr);
    png_ = nullptr;
    return;
  }
  ok_ = true;
}

TPNGReader::~TPNGReader() {
  if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
  png_ = nullptr;
  info_ = nullptr;
}

TPNGWriter::TPNGWriter() {
  png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, PNGErrorHandler, PNGWarningHandler);
  if (!png_) return;
  info_ = png_create_info_struct(png_);
  if (!info_) {
    png_destroy_write_struct(&png_, nullptr);
    png_ = nullptr;
    return;
  }
  ok_ = true;
}

TPNGWriter::~TPNGWriter() {
  if (png_) png_destroy_write_struct(&png_, info_ ? &info_ : nullptr);
  png_ = nullptr;
  info_ = nullptr;
}

// The engine's debug output goes to standard error.
void PNGErrorHandler(png_structp png, png_const_charp message) {
  std::fprintf(stderr, "libpng error:%s\n", message);
  png_longjmp(png, 1);
}

void PNGWarningHandler(png_structp, png_const_charp message) {
  std::fprintf(stderr, "libpng warning:%s\n", message);
}

namespace {

struct PngHeader {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  int colorType = 0;
};

// A PNG stream held in memory, read from its first byte after the signature.
struct MemoryStream {
  const uint8_t* at = nullptr;
  size_t left = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t size) {
  auto* m = static_cast<MemoryStream*>(png_get_io_ptr(png));
  if (size > m->left) png_error(png, "read past the end of the data");
  std::memcpy(out, m->at, size);
  m->at += size;
  m->left -= size;
}

// Reads the header and sets the transformations that turn every form into 8-bit RGB.
bool ReadHeader(png_structp png, png_infop info, std::FILE* stream, MemoryStream* memory, PngHeader* header) {
  if (setjmp(png_jmpbuf(png))) return false;
  if (stream) {
    png_init_io(png, stream);
  } else {
    png_set_read_fn(png, memory, ReadFromMemory);
  }
  png_set_sig_bytes(png, 8);
  // Oversized images are refused by libpng before any row memory exists.
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_read_info(png, info);
  int bitDepth = 0, colorType = 0;
  png_get_IHDR(png, info, nullptr, nullptr, &bitDepth, &colorType, nullptr, nullptr, nullptr);
  bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  // Alpha, and the transparency that expansion turns into alpha, is dropped: every form loads.
  if ((colorType & PNG_COLOR_MASK_ALPHA) || transparency) png_set_strip_alpha(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_expand(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand(png);
  if (transparency) png_set_expand(png);
  if (bitDepth > 8) png_set_strip_16(png);
  if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  png_get_IHDR(png, info, &header->width, &header->height, &header->bitDepth, &header->colorType,
               nullptr, nullptr, nullptr);
  return true;
}

bool ReadRows(png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  // Reads up to and with the end chunk: the stream is left just after the image.
  png_read_end(png, info);
  return true;
}

// Output to a stream, or appended to a byte vector when `stream` is null.
void AppendToVector(png_structp png, png_bytep bytes, png_size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  bool grown = true;
  try {
    out->insert(out->end(), bytes, bytes + size);
  } catch (const std::bad_alloc&) {
    grown = false;
  }
  // Jumps out only once the handler is left.
  if (!grown) png_error(png, "out of memory");
}
void NoFlush(png_structp) {}

bool WriteImage(png_structp png, png_infop info, std::FILE* stream, std::vector<uint8_t>* out,
                png_uint_32 width, png_uint_32 height, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  if (stream) {
    png_init_io(png, stream);
  } else {
    png_set_write_fn(png, out, AppendToVector, NoFlush);
  }
  png_set_filter(png, 0, PNG_FILTER_SUB);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

}  // namespace

bool TDIBSurface::LoadPNG(std::FILE* stream) {
  png_byte signature[8];
  if (!stream || std::fread(signature, 1, 8, stream) != 8) return false;
  if (png_sig_cmp(signature, 0, 8) != 0) return false;
  return ReadPNG(stream, nullptr);
}

bool TDIBSurface::LoadPNG(const uint8_t* bytes, size_t size) {
  if (!bytes || size < 8 || png_sig_cmp(bytes, 0, 8) != 0) return false;
  MemoryStream memory{bytes + 8, size - 8};
  return ReadPNG(nullptr, &memory);
}

bool TDIBSurface::ReadPNG(std::FILE* stream, void* memory) {
  try {
    TPNGReader reader;
    if (!reader.Ok()) return false;
    PngHeader header;
    if (!ReadHeader(reader.Png(), reader.Info(), stream, static_cast<MemoryStream*>(memory), &header)) return false;
    if (header.colorType != PNG_COLOR_TYPE_RGB || header.bitDepth != 8) return false;
    if (header.width > static_cast<png_uint_32>(kMaxImageSide) ||
        header.height > static_cast<png_uint_32>(kMaxImageSide))
      return false;
    int32_t width = static_cast<int32_t>(header.width);
    int32_t height = static_cast<int32_t>(header.height);
    if (!Create(width, height, 24)) return false;
    // PNG row i, counted from the top, is the surface's row i from the top.
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int32_t i = 0; i < height; ++i) rows[static_cast<size_t>(i)] = PixelAt(0, i);
    png_set_bgr(reader.Png());
    return ReadRows(reader.Png(), reader.Info(), rows.data());
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool TDIBSurface::SavePNG(std::FILE* stream) const { return stream && WritePNG(stream, nullptr); }

bool TDIBSurface::SavePNG(std::vector<uint8_t>& out) const {
  out.clear();
  return WritePNG(nullptr, &out);
}

bool TDIBSurface::WritePNG(std::FILE* stream, std::vector<uint8_t>* out) const {
  if (Empty() || BitsPerPixel() != 24) return false;
  try {
    TPNGWriter writer;
    if (!writer.Ok()) return false;
    std::vector<png_bytep> rows(static_cast<size_t>(Height()));
    for (int32_t i = 0; i < Height(); ++i)
      rows[static_cast<size_t>(i)] = const_cast<png_bytep>(PixelAt(0, i));
    return WriteImage(writer.Png(), writer.Info(), stream, out, static_cast<png_uint_32>(Width()),
                      static_cast<png_uint_32>(Height()), rows.data());
  } catch (const std::bad_alloc&) {
    return false;
  }
}
