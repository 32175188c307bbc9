// PNG and BMP files: real files made by ImageMagick at test time in every colour form, files from
// the test's own writers (also deliberately broken ones), the stream position after an image, and
// the PNG writer read back.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/dib_surface.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Holds one pixel in red, green, blue order, the order PNG and PPM use. A 24-bit surface stores
// blue first, so each comparison with it swaps the bytes.
struct Rgb {
  uint8_t r, g, b;
};

// A picture as the test knows it: width x height, top row first.
struct Picture {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  // The index is row by row without a bounds check, so callers keep x and y inside width and
  // height.
  Rgb At(int x, int y) const { return pixels[size_t(y * width + x)]; }
};

// Each channel follows x and y by its own formula, so swapped channels or a flipped or shifted row
// show up. Sums past 255 wrap: at x = 7 red is 283 - 256 = 27. Pixel (0, 0) is (3, 7, 0), the
// colour that the -transparent options below name.
Picture Colours(int width, int height) {
  Picture p{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p.pixels.push_back(Rgb{uint8_t(x * 40 + 3), uint8_t(y * 60 + 7), uint8_t(x * 11 + y * 29)});
  return p;
}

// Greys that a grey PNG of `depth` bits holds exactly.
Picture Greys(int width, int height, int depth) {
  Picture p{width, height, {}};
  int levels = depth >= 8 ? 256 : 1 << depth;
  for (int i = 0; i < width * height; ++i) {
    // The value is a whole multiple of 255 / (levels - 1), which divides evenly for 1, 2, 4 and 8
    // bits, so nothing is lost at that depth. With depth 2, i = 1 gives 7 % 4 = 3 and so 255, and
    // i = 2 gives 14 % 4 = 2 and so 170.
    uint8_t v = uint8_t((i * 7 % levels) * 255 / (levels - 1));
    p.pixels.push_back(Rgb{v, v, v});
  }
  return p;
}

// Compares the surface with the picture pixel by pixel and stops at the first difference. A fatal
// failure here only leaves this helper; the calling test goes on. The sizes are checked first so
// that PixelAt is not asked for pixels outside the surface.
void ExpectPicture(const TDIBSurface& s, const Picture& p, const std::string& what) {
  ASSERT_FALSE(s.Empty()) << what;
  ASSERT_EQ(s.BitsPerPixel(), 24) << what;
  ASSERT_EQ(s.Width(), p.width) << what;
  ASSERT_EQ(s.Height(), p.height) << what;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint8_t* px = s.PixelAt(x, y);
      Rgb want = p.At(x, y);
      // The surface keeps blue, green, red, so index 2 is compared with red.
      ASSERT_EQ((std::array{px[2], px[1], px[0]}), (std::array{want.r, want.g, want.b}))
          << what << " at " << x << "," << y;
    }
}

class ImageFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "imagefile-XXXXXX").string();
    // mkdtemp replaces the six X characters inside the string itself, so pattern holds the real
    // folder name only after this call. Each test gets its own folder, which lets the tests reuse
    // short file names.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Replaces a file of the same name, which the loops over cases rely on. It returns void because
  // ASSERT_NE needs a function without a result.
  void WriteFile(const std::string& name, const Bytes& bytes) const {
    std::FILE* f = std::fopen(Path(name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // A file that cannot be opened gives an empty vector, so callers check the size or the chunks
  // before they index into it.
  Bytes ReadFile(const std::string& name) const {
    std::FILE* f = std::fopen(Path(name).c_str(), "rb");
    Bytes out;
    if (!f) return out;
    // An int keeps the byte 0xFF apart from EOF; in a char type the two could look the same and
    // end the loop early.
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(uint8_t(c));
    std::fclose(f);
    return out;
  }

  // A binary PPM (P6) or, for greys, PGM (P5) that ImageMagick reads.
  std::string WritePnm(const Picture& p, bool grey) const {
    // The name is fixed for each form, so a second call overwrites the first picture. Convert has
    // to run before the next picture of that form is written.
    std::string name = grey ? "in.pgm" : "in.ppm";
    std::string head = std::string(grey ? "P5\n" : "P6\n") + std::to_string(p.width) + " " +
                       std::to_string(p.height) + "\n255\n";
    Bytes bytes(head.begin(), head.end());
    for (const Rgb& c : p.pixels) {
      if (grey) {
        // One channel is enough because Greys sets all three to the same value.
        bytes.push_back(c.r);
      } else {
        bytes.insert(bytes.end(), {c.r, c.g, c.b});
      }
    }
    WriteFile(name, bytes);
    return Path(name);
  }

  // Runs convert on our own paths and fixed options only.
  void Convert(const std::string& input, const std::string& options, const std::string& output,
               const std::string& format = "") {
    // The options stand outside the quotes so that the shell splits them into words and handles
    // the quotes inside them, as in 'rgb(3,7,0)'. A format such as "BMP3:" goes directly before
    // the output path and chooses the encoder in place of the extension. The input is a full path,
    // the output a name inside the test's folder.
    std::string command =
        "convert '" + input + "' " + options + " '" + format + Path(output) + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // False means that the file could not be opened or that the surface refused it. The surface
  // reads from an open stream, and closing that stream stays the job of the caller.
  bool LoadPng(TDIBSurface& s, const std::string& name) {
    std::FILE* f = std::fopen(Path(name).c_str(), "rb");
    if (!f) return false;
    bool ok = s.LoadPNG(f);
    std::fclose(f);
    return ok;
  }
  bool LoadBmp(TDIBSurface& s, const std::string& name) {
    std::FILE* f = std::fopen(Path(name).c_str(), "rb");
    if (!f) return false;
    bool ok = s.LoadBMP(f);
    std::fclose(f);
    return ok;
  }

  fs::path dir_;
};

// The chunks of a PNG file: type and data.
struct Chunk {
  std::string type;
  Bytes data;
};

// Walks the file from behind the 8-byte signature. A chunk is a 4-byte big-endian length, a 4-byte
// type, the data and a 4-byte checksum, hence 12 bytes more than its data. The checksums are not
// verified here.
std::vector<Chunk> Chunks(const Bytes& png) {
  std::vector<Chunk> out;
  size_t i = 8;
  while (i + 12 <= png.size()) {
    size_t n = (size_t(png[i]) << 24) | (size_t(png[i + 1]) << 16) | (size_t(png[i + 2]) << 8) |
               png[i + 3];
    // A length that reaches past the end of the file stops the walk, and the chunks found so far
    // are returned.
    if (i + 12 + n > png.size()) break;
    out.push_back(Chunk{std::string(png.begin() + long(i) + 4, png.begin() + long(i) + 8),
                        Bytes(png.begin() + long(i) + 8, png.begin() + long(i + 8 + n))});
    i += 12 + n;
  }
  return out;
}

TEST_F(ImageFileTest, PngInEveryColourFormLoadsAsRgb) {
  // Makes the pixels half transparent. The expected colours stay those of the opaque picture, so
  // the loader has to drop the alpha channel and not blend with it.
  const std::string alpha = "-alpha set -channel A -evaluate set 50% +channel";
  struct Case {
    std::string name;
    bool grey;
    // Number of bits Greys may use, so that the conversion to the file's depth is exact. Colour
    // cases ignore it.
    int greyDepth;
    std::string options;
    int depth, colourType;
    // Whether the file must carry a tRNS chunk. The transparent colour is the one of the first
    // pixel, (3, 7, 0) or grey 0, and that pixel must still load with its own colour.
    bool transparency;
  } cases[] = {
      {"rgb8", false, 8, "-define png:color-type=2 -define png:bit-depth=8", 8, 2, false},
      {"rgb16", false, 8, "-define png:color-type=2 -define png:bit-depth=16", 16, 2, false},
      {"rgb-interlaced", false, 8, "-interlace PNG -define png:color-type=2", 8, 2, false},
      {"rgba8", false, 8, alpha + " -define png:color-type=6 -define png:bit-depth=8", 8, 6, false},
      {"rgba16", false, 8, alpha + " -define png:color-type=6 -define png:bit-depth=16", 16, 6,
       false},
      {"palette8", false, 8, "-define png:color-type=3 -define png:bit-depth=8", 8, 3, false},
      {"palette4", false, 8, "-define png:color-type=3 -define png:bit-depth=4", 4, 3, false},
      {"palette-trns", false, 8, "-transparent 'rgb(3,7,0)' -define png:format=png8", 8, 3, true},
      {"rgb16-trns", false, 8,
       "-transparent 'rgb(3,7,0)' -define png:color-type=2 -define png:bit-depth=16", 16, 2, true},
      {"grey1", true, 1, "-define png:color-type=0 -define png:bit-depth=1", 1, 0, false},
      {"grey2", true, 2, "-define png:color-type=0 -define png:bit-depth=2", 2, 0, false},
      {"grey4", true, 4, "-define png:color-type=0 -define png:bit-depth=4", 4, 0, false},
      {"grey8", true, 8, "-define png:color-type=0 -define png:bit-depth=8", 8, 0, false},
      {"grey16", true, 16, "-define png:color-type=0 -define png:bit-depth=16", 16, 0, false},
      {"grey-alpha8", true, 8, alpha + " -define png:color-type=4 -define png:bit-depth=8", 8, 4,
       false},
      {"grey-alpha16", true, 8, alpha + " -define png:color-type=4 -define png:bit-depth=16", 16, 4,
       false},
      {"grey-trns", true, 8, "-transparent 'gray(0)' -define png:color-type=0", 8, 0, true},
      {"grey2-trns", true, 2,
       "-transparent 'gray(0)' -define png:color-type=0 -define png:bit-depth=2", 2, 0, true},
  };
  for (const Case& c : cases) {
    Picture p = c.grey ? Greys(5, 3, c.greyDepth) : Colours(5, 3);  // 15 colours fit 4 bits
    std::string file = c.name + ".png";
    Convert(WritePnm(p, c.grey), c.options, file);
    // The file has the form the case is about.
    std::vector<Chunk> chunks = Chunks(ReadFile(file));
    ASSERT_FALSE(chunks.empty()) << c.name;
    ASSERT_EQ(chunks[0].type, "IHDR");
    // The IHDR data starts with width and height at 4 bytes each, so the depth is byte 8 and the
    // colour type byte 9. Without these checks ImageMagick could pick another form and the case
    // would test something else unnoticed.
    EXPECT_EQ(chunks[0].data[8], c.depth) << c.name;
    EXPECT_EQ(chunks[0].data[9], c.colourType) << c.name;
    bool hasTrns = false;
    for (const Chunk& k : chunks) hasTrns |= k.type == "tRNS";
    EXPECT_EQ(hasTrns, c.transparency) << c.name;

    TDIBSurface s;
    ASSERT_TRUE(LoadPng(s, file)) << c.name;
    ExpectPicture(s, p, c.name);
  }
}

TEST_F(ImageFileTest, OneBitGreyIsBlackAndWhite) {
  // Nine pixels at 1 bit need two bytes per row, with seven bits unused in the second. A loader
  // that ran on through those bits would get the second row wrong.
  Picture p = Greys(9, 2, 1);
  Convert(WritePnm(p, true), "-define png:color-type=0 -define png:bit-depth=1", "g1.png");
  TDIBSurface s;
  ASSERT_TRUE(LoadPng(s, "g1.png"));
  for (int i = 0; i < 18; ++i) {
    uint8_t v = s.PixelAt(i % 9, i / 9)[0];
    EXPECT_TRUE(v == 0 || v == 255);
    EXPECT_EQ(v, p.pixels[size_t(i)].r);
  }
}

// Checks the writer in three ways: by unpacking its image data here, by loading the file again,
// and by having ImageMagick decode it.
TEST_F(ImageFileTest, SavePngWritesSubFilteredRgbThatReadsBack) {
  TDIBSurface s;
  // A width of 13 makes a row of 39 bytes, which is not a multiple of 4. Padding of the surface's
  // rows that slipped into the PNG would change the unpacked size.
  ASSERT_TRUE(s.Create(13, 6, 24));
  Picture p = Colours(13, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 13; ++x) {
      Rgb c = p.At(x, y);
      uint8_t* px = s.PixelAt(x, y);
      px[0] = c.b, px[1] = c.g, px[2] = c.r;
    }
  std::FILE* f = std::fopen(Path("out.png").c_str(), "wb");
  ASSERT_TRUE(s.SavePNG(f));
  std::fclose(f);

  std::vector<Chunk> chunks = Chunks(ReadFile("out.png"));
  ASSERT_FALSE(chunks.empty());
  EXPECT_EQ(chunks[0].data[8], 8);
  EXPECT_EQ(chunks[0].data[9], 2);
  EXPECT_EQ(chunks[0].data[12], 0);  // not interlaced
  // A PNG may split its image data over several IDAT chunks. Only their data joined in file order
  // forms the zlib stream that uncompress accepts.
  Bytes idat;
  for (const Chunk& k : chunks)
    if (k.type == "IDAT") idat.insert(idat.end(), k.data.begin(), k.data.end());
  Bytes raw(6 * (1 + 13 * 3));
  // On entry this is the room in raw, 6 * (1 + 39) = 240 bytes; on return it is the number of
  // bytes unpacked. Both must agree, or rows are missing.
  uLongf rawSize = raw.size();
  ASSERT_EQ(uncompress(raw.data(), &rawSize, idat.data(), idat.size()), Z_OK);
  ASSERT_EQ(rawSize, raw.size());
  // Each row begins with its filter byte, 40 bytes after the previous one. Type 1 is Sub: a byte
  // is stored as its difference from the byte one pixel, here 3 bytes, to the left.
  for (int row = 0; row < 6; ++row) EXPECT_EQ(raw[size_t(row) * (1 + 39)], 1) << "filter of row " << row;
  // The first PNG row is the top row: its first pixel follows the filter byte unchanged.
  EXPECT_EQ((std::array{raw[1], raw[2], raw[3]}), (std::array{p.At(0, 0).r, p.At(0, 0).g, p.At(0, 0).b}));

  TDIBSurface back;
  ASSERT_TRUE(LoadPng(back, "out.png"));
  ExpectPicture(back, p, "read back");
  // ImageMagick agrees about the pixels.
  Convert(Path("out.png"), "", "check.ppm");
  Bytes ppm = ReadFile("check.ppm");
  ASSERT_GE(ppm.size(), size_t(13 * 6 * 3));
  Bytes want;
  for (const Rgb& c : p.pixels) want.insert(want.end(), {c.r, c.g, c.b});
  // The PPM header varies in length, so the pixels are taken from the end: the last 13 * 6 * 3 =
  // 234 bytes.
  EXPECT_EQ(Bytes(ppm.end() - 13 * 6 * 3, ppm.end()), want);
  // Only 24-bit images are written.
  TDIBSurface deep, empty;
  ASSERT_TRUE(deep.Create(2, 2, 32));
  f = std::fopen(Path("deep.png").c_str(), "wb");
  EXPECT_FALSE(deep.SavePNG(f));
  // A surface that was never created is refused in the same way as one of the wrong depth.
  EXPECT_FALSE(empty.SavePNG(f));
  std::fclose(f);
}

// Slot files keep reading after the thumbnail: the reader stops right behind the end chunk.
TEST_F(ImageFileTest, PngReadLeavesTheStreamJustAfterTheImage) {
  Convert(WritePnm(Colours(5, 4), false), "-define png:color-type=2", "im.png");
  Bytes png = ReadFile("im.png");
  Bytes joined = png;
  for (char c : std::string("TAIL")) joined.push_back(uint8_t(c));
  // The layout is image, four marker bytes, then the same image again, so both the stop position
  // and a start in mid-file are tested.
  joined.insert(joined.end(), png.begin(), png.end());
  WriteFile("joined.bin", joined);
  std::FILE* f = std::fopen(Path("joined.bin").c_str(), "rb");
  TDIBSurface s;
  ASSERT_TRUE(s.LoadPNG(f));
  // A reader that fetched data ahead and kept it would leave the position beyond this point, and
  // the marker would be lost to the next read.
  EXPECT_EQ(std::ftell(f), long(png.size()));
  char tail[4];
  ASSERT_EQ(std::fread(tail, 1, 4, f), 4u);
  EXPECT_EQ(std::string(tail, 4), "TAIL");
  TDIBSurface second;
  // The second image starts at a non-zero offset, so the reader has to work from the current
  // position and not from the start of the file.
  EXPECT_TRUE(second.LoadPNG(f));
  EXPECT_EQ(std::ftell(f), long(joined.size()));
  std::fclose(f);
}

TEST_F(ImageFileTest, BrokenPngsFailCleanly) {
  // The picture is larger than elsewhere so that the image data is long enough to be cut and
  // damaged in its middle.
  Convert(WritePnm(Colours(40, 30), false), "-define png:color-type=2", "good.png");
  Bytes good = ReadFile("good.png");
  std::vector<Chunk> chunks = Chunks(good);
  // Becomes the offset of the first IDAT chunk's length field: 8 for the signature plus 12 and the
  // data size for each chunk before it.
  size_t idatAt = 8;
  for (const Chunk& k : chunks) {
    if (k.type == "IDAT") break;
    idatAt += 12 + k.data.size();
  }
  Bytes crcBroken = good;
  // Skips the chunk's length and type, 8 bytes, and flips one bit of the sixth data byte. The
  // stored checksum stays as it was and no longer matches.
  crcBroken[idatAt + 8 + 5] ^= 0x40;
  Bytes signature = good;
  signature[1] = 'Q';
  Bytes huge = good;  // 20000 pixels wide, with a valid checksum
  // The width is the first IHDR field, at 8 + 4 + 4 = 16, stored big-endian: 0x4E20 is 20000.
  huge[16] = 0, huge[17] = 0, huge[18] = 0x4E, huge[19] = 0x20;
  // The checksum covers the type and the 13 data bytes, 17 bytes from offset 12, and is stored at
  // 29. Renewing it makes the width the reason for the refusal and not a checksum error.
  uint32_t crc = uint32_t(crc32(0, huge.data() + 12, 17));
  huge[29] = uint8_t(crc >> 24), huge[30] = uint8_t(crc >> 16), huge[31] = uint8_t(crc >> 8),
  huge[32] = uint8_t(crc);
  struct Case {
    const char* name;
    // The file contents for the case. Cutting the last 12 bytes removes exactly the end chunk,
    // which has no data, so all the pixels are there and the load must still fail.
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"seven bytes", Bytes(good.begin(), good.begin() + 7)},
      {"signature only", Bytes(good.begin(), good.begin() + 8)},
      {"wrong signature", signature},
      {"cut in the header", Bytes(good.begin(), good.begin() + 20)},
      {"cut in the image data", Bytes(good.begin(), good.begin() + long(idatAt) + 40)},
      {"cut before the end chunk", Bytes(good.begin(), good.end() - 12)},
      {"checksum error in the image data", crcBroken},
      {"too wide", huge},
  };
  for (const Case& c : cases) {
    std::string name = "broken.png";
    WriteFile(name, c.bytes);
    TDIBSurface s;
    EXPECT_FALSE(LoadPng(s, name)) << c.name;
  }
  // A refusal before the image is made keeps the old image.
  TDIBSurface s;
  // The wrong signature is found before any new image exists, so the 3 x 3 image must survive the
  // failed load.
  ASSERT_TRUE(s.Create(3, 3, 24));
  WriteFile("sig.png", signature);
  EXPECT_FALSE(LoadPng(s, "sig.png"));
  EXPECT_EQ(s.Width(), 3);
}

// The test's own BMP writer: every field as given, so that headers can lie.
struct BmpLayout {
  // A negative height marks a file whose rows run from the top down.
  int32_t width = 4, height = 3;
  uint16_t bits = 24;
  uint32_t compression = 0;
  // Written into the header as given. WriteBmp adds the mask fields and padding of the larger
  // forms only for sizes above 40.
  uint32_t infoSize = 40;
  std::vector<uint32_t> masks = {};  // written after a 40-byte header, or inside a larger one
  uint32_t pixelOffset = 0;     // 0: right behind the headers, masks and palette
  uint32_t paletteEntries = 0;
  size_t gap = 0;  // bytes between the headers and the rows
  bool fileMagic = true;
};

// Builds the file in order: 14-byte file header, info header, masks, palette, gap, rows. The sizes
// and offsets are worked out from the layout's claims and not from what was written, so a false
// claim reaches the loader unchanged.
Bytes WriteBmp(const BmpLayout& layout, const Bytes& rows) {
  Bytes out;
  // BMP fields are little-endian; writing them byte by byte keeps the result independent of the
  // machine.
  auto u16 = [&](uint32_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)}); };
  auto u32 = [&](uint32_t v) {
    out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
  };
  bool masksAfter = layout.infoSize == 40 && !layout.masks.empty();
  // For a 40-byte header with three masks this is 14 + 40 + 12 = 66, which is also the default
  // pixel offset when there is no gap.
  uint32_t headers = 14 + layout.infoSize + (masksAfter ? 4 * uint32_t(layout.masks.size()) : 0) +
                     4 * layout.paletteEntries;
  uint32_t offset = layout.pixelOffset ? layout.pixelOffset : headers + uint32_t(layout.gap);
  out.push_back(layout.fileMagic ? 'B' : 'X');
  out.push_back('M');
  u32(uint32_t(headers + layout.gap + rows.size()));
  u32(0);
  u32(offset);
  u32(layout.infoSize);
  u32(uint32_t(layout.width));
  u32(uint32_t(layout.height));
  u16(1);
  u16(layout.bits);
  u32(layout.compression);
  u32(uint32_t(rows.size()));
  u32(2835), u32(2835), u32(layout.paletteEntries), u32(0);
  // Larger headers always hold four mask fields, with zero for those not given. The padding up to
  // the claimed size stops at 124, so a claim of nearly 4 GiB still makes a small file. A size
  // below 40 takes the other branch and is still followed by all the fields of a 40-byte header.
  if (layout.infoSize > 40) {
    for (size_t i = 0; i < 4; ++i) u32(i < layout.masks.size() ? layout.masks[i] : 0);
    while (out.size() < 14 + std::min(layout.infoSize, 124u)) out.push_back(0);
  } else {
    for (uint32_t m : layout.masks) u32(m);
  }
  // Entry i is the grey i, i, i with a zero fourth byte.
  for (uint32_t i = 0; i < layout.paletteEntries; ++i) u32(i * 0x010101);
  // The filler 0xEE differs from every byte BmpRows makes for the 4 x 3 picture, so a loader that
  // ignores the gap gets visibly wrong rows.
  out.insert(out.end(), layout.gap, 0xEE);
  out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

// Rows for a picture, bottom row first, padded to 4 bytes.
Bytes BmpRows(int width, int height, int bytesPerPixel, bool topDown = false) {
  // Rounds up to a multiple of 4: three 16-bit pixels take 6 bytes and get a stride of 8.
  int stride = (width * bytesPerPixel + 3) / 4 * 4;
  Bytes rows(size_t(stride) * size_t(height), 0);
  for (int r = 0; r < height; ++r) {
    // The values depend on the picture row and not on the place in the file, so both row orders
    // describe the same picture.
    int y = topDown ? r : height - 1 - r;  // picture row counted from the top
    for (int i = 0; i < width * bytesPerPixel; ++i)
      rows[size_t(r * stride + i)] = uint8_t(y * 50 + i * 3 + 1);
  }
  return rows;
}

// The surface's bytes, as rows bottom first, must be the file's rows of a bottom-up file.
void ExpectRows(const TDIBSurface& s, const Bytes& bottomUpRows, const std::string& what) {
  // The size has to match before the bytes are read, because it sets how far the next line reads.
  // Padding and the fourth byte of 32-bit pixels are compared too.
  ASSERT_EQ(s.Header().sizeImage, bottomUpRows.size()) << what;
  EXPECT_EQ(Bytes(s.Bits(), s.Bits() + s.Header().sizeImage), bottomUpRows) << what;
}

TEST_F(ImageFileTest, BmpFromImageMagickInBothHeaderForms) {
  Picture p = Colours(5, 3);
  std::string in = WritePnm(p, false);
  // With the prefix BMP3: ImageMagick writes the 40-byte header; without a prefix the extension
  // leads to the 124-byte one.
  for (auto [format, headerSize] : {std::pair{"BMP3:", 40u}, std::pair{"", 124u}}) {
    std::string name = std::string(format).empty() ? "default.bmp" : "bmp3.bmp";
    Convert(in, "", name, format);
    Bytes file = ReadFile(name);
    ASSERT_GT(file.size(), 18u);
    // The header size is a 4-byte field at offset 14; its low two bytes are enough for 40 and 124.
    EXPECT_EQ(file[14] | (file[15] << 8), int(headerSize)) << name;
    TDIBSurface s;
    ASSERT_TRUE(LoadBmp(s, name)) << name;
    ExpectPicture(s, p, name);
  }
}

TEST_F(ImageFileTest, BmpFormsFromOwnWriter) {
  struct Case {
    const char* name;
    // With the 40-byte header the loader must take the rows right behind the headers, whatever the
    // offset field says. With the 124-byte header the offset counts: in the gap case the rows
    // begin at 14 + 124 + 10 = 148.
    BmpLayout layout;
    bool topDown;
  } cases[] = {
      {"24-bit", {}, false},
      {"24-bit, pixel offset 1078 ignored", {.pixelOffset = 1078}, false},
      {"24-bit top-down", {.height = -3}, true},
      {"16-bit plain", {.width = 3, .bits = 16}, false},
      {"16-bit masks", {.width = 3, .bits = 16, .compression = 3, .masks = {0x7C00, 0x3E0, 0x1F}}, false},
      {"32-bit masks", {.bits = 32, .compression = 3, .masks = {0xFF0000, 0xFF00, 0xFF}}, false},
      {"32-bit v4 masks with alpha",
       {.bits = 32, .compression = 3, .infoSize = 108, .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}},
       false},
      {"24-bit v5 with a gap before the rows", {.infoSize = 124, .gap = 10}, false},
      {"24-bit v4 top-down", {.height = -3, .infoSize = 108}, true},
  };
  for (const Case& c : cases) {
    int height = c.layout.height < 0 ? -c.layout.height : c.layout.height;
    int bpp = c.layout.bits / 8;
    Bytes rows = BmpRows(c.layout.width, height, bpp, c.topDown);
    WriteFile("f.bmp", WriteBmp(c.layout, rows));
    TDIBSurface s;
    ASSERT_TRUE(LoadBmp(s, "f.bmp")) << c.name;
    EXPECT_EQ(s.BitsPerPixel(), c.layout.bits) << c.name;
    EXPECT_EQ(s.Width(), c.layout.width);
    EXPECT_EQ(s.Height(), height);
    // The file's rows may be in either order, but the surface must hold them bottom row first, so
    // the expected bytes are always built that way.
    ExpectRows(s, BmpRows(c.layout.width, height, bpp, false), c.name);
  }
}

TEST_F(ImageFileTest, BmpReadLeavesTheStreamAfterTheRows) {
  Bytes rows = BmpRows(4, 3, 3);
  Bytes file = WriteBmp({}, rows);
  file.push_back('Z');
  WriteFile("t.bmp", file);
  std::FILE* f = std::fopen(Path("t.bmp").c_str(), "rb");
  TDIBSurface s;
  ASSERT_TRUE(s.LoadBMP(f));
  // The rows are 36 bytes with no padding, so the next byte is Z only if the loader took exactly
  // the headers and the rows.
  EXPECT_EQ(std::fgetc(f), 'Z');
  std::fclose(f);
}

TEST_F(ImageFileTest, BadBmpsAreRefused) {
  // Each case gets the same 36 bytes of rows, enough for a 4 x 3 24-bit image, so such a case
  // fails by its header or by its cut.
  Bytes rows24 = BmpRows(4, 3, 3);
  struct Case {
    const char* name;
    // The most negative height is a case of its own because int32 has no positive value for it, so
    // it cannot simply be negated. The v5 offset of 100 lies before the end of the headers at 14 +
    // 124 = 138.
    BmpLayout layout;
    size_t keep;  // bytes of the file kept; 0 all
  } cases[] = {
      {"not BM", {.fileMagic = false}, 0},
      {"8-bit palette", {.bits = 8, .paletteEntries = 256}, 0},
      {"1-bit", {.bits = 1, .paletteEntries = 2}, 0},
      {"4-bit", {.bits = 4, .paletteEntries = 16}, 0},
      {"core header", {.infoSize = 12}, 0},
      {"odd header size", {.infoSize = 64}, 0},
      {"huge header size", {.infoSize = 0xFFFFFFF0u}, 0},
      {"zero width", {.width = 0}, 0},
      {"negative width", {.width = -4}, 0},
      {"zero height", {.height = 0}, 0},
      {"too wide", {.width = kMaxImageSide + 1}, 0},
      {"too high", {.height = kMaxImageSide + 1}, 0},
      {"too high top-down", {.height = -(kMaxImageSide + 1)}, 0},
      {"most negative height", {.height = INT32_MIN}, 0},
      {"run-length", {.compression = 1}, 0},
      {"jpeg", {.compression = 4}, 0},
      {"24-bit bit fields", {.compression = 3, .masks = {0xFF0000, 0xFF00, 0xFF}}, 0},
      {"16-bit 5-6-5", {.bits = 16, .compression = 3, .masks = {0xF800, 0x7E0, 0x1F}}, 0},
      {"32-bit other order", {.bits = 32, .compression = 3, .masks = {0xFF, 0xFF00, 0xFF0000}}, 0},
      {"v5 pixel offset inside the header", {.infoSize = 124, .pixelOffset = 100}, 0},
      {"v5 pixel offset past the end", {.infoSize = 124, .pixelOffset = 100000}, 0},
      {"file header cut", {}, 10},
      {"info header cut", {}, 30},
      {"masks cut", {.bits = 32, .compression = 3, .masks = {0xFF0000, 0xFF00, 0xFF}}, 60},
      {"rows cut", {}, 54 + 20},
  };
  for (const Case& c : cases) {
    Bytes file = WriteBmp(c.layout, rows24);
    // The cuts fall inside the 14-byte file header (10), the info header that ends at 54 (30), the
    // masks that end at 66 (60), and the 36 bytes of rows (74).
    if (c.keep) file.resize(c.keep);
    WriteFile("bad.bmp", file);
    TDIBSurface s;
    // The surface already holds an image, so success cannot be confused with an old state. Only
    // the result is checked, not what the surface holds after the refusal.
    ASSERT_TRUE(s.Create(2, 2, 24));
    EXPECT_FALSE(LoadBmp(s, "bad.bmp")) << c.name;
  }
}

}  // namespace
