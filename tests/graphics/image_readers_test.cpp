// The readers behind resource lookup: a loose PNG and a BMP in "grp\" load by name.
#include "graphics/image_readers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/resource.h"
#include "base/tstring.h"
#include "file_fixture.h"
#include "graphics/dib_surface.h"
#include "headless/headless.h"

namespace {

// Lets the PNG writer write into memory through fmemopen. The buffer is 64 KiB, so this suits
// small pictures only.
std::string PngBytes(const TDIBSurface& s) {
  std::vector<char> buffer(1 << 16);
  std::FILE* f = fmemopen(buffer.data(), buffer.size(), "wb");
  EXPECT_TRUE(s.SavePNG(f));
  // The position is the length of the PNG and has to be read before the stream is closed.
  long size = std::ftell(f);
  std::fclose(f);
  return std::string(buffer.data(), static_cast<size_t>(size));
}

TEST(ImageReaders, LookupLoadsPngAndBmpByName) {
  plat::headless::Platform platform;
  platform.boxes.SetEcho(false);
  TempFolder dir;
  dir.UseAsProgramFolder();
  TDIBSurface picture;
  ASSERT_TRUE(picture.Create(3, 2, 24));
  picture.FillRect(0, 0, 3, 2, 10, 20, 30);
  picture.FillRect(1, 1, 1, 1, 200, 100, 50);
  dir.Write("BG.PNG", PngBytes(picture));
  // A 1 x 1 24-bit BMP: file header, info header, one padded row (blue, green, red, pad).
  std::string bmp("BM\x3A\0\0\0\0\0\0\0\x36\0\0\0", 14);
  // The 16 bytes and the 24 zeros make up the 40-byte header; with 14 before and 4 after, the file
  // has 58 = 0x3A bytes. The explicit lengths keep the zero bytes inside the literals.
  bmp += std::string("\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0", 16) + std::string(24, '\0');
  bmp += std::string("\x07\x08\x09\0", 4);
  dir.Write("grp/CHIP.BMP", bmp);

  InstallImageReaders();
  TDIBSurface loaded;
  ASSERT_TRUE(LoadImageFile(TString("BG"), &loaded));
  ASSERT_EQ(loaded.Width(), 3);
  EXPECT_EQ(std::vector<uint8_t>(loaded.Bits(), loaded.Bits() + loaded.Header().sizeImage),
            std::vector<uint8_t>(picture.Bits(), picture.Bits() + picture.Header().sizeImage));
  // Loads into the surface that still holds the 3 x 2 picture, so the size must change as well.
  ASSERT_TRUE(LoadImageFile(TString("CHIP"), &loaded));
  ASSERT_EQ(loaded.Width(), 1);
  EXPECT_EQ(loaded.PixelAt(0, 0)[2], 9);
  // Takes the readers out again so that later tests do not find them installed.
  SetImageReaders({});
}

}  // namespace
