// Feeds arbitrary bytes to the BMP reader, then draws the result onto a small image.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "graphics/dib_surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> file(data, data + size);
  std::FILE* stream = fmemopen(file.data(), file.size(), "rb");
  if (!stream) return 0;
  TDIBSurface surface;
  if (surface.LoadBMP(stream)) {
    TDIBSurface target;
    if (target.Create(16, 16, 24)) {
      target.CopyRectFrom(surface, -3, -3, 20, 20, 1, 1);
      target.StretchFrom(surface, 0, 0, 16, 16, 0, 0, surface.Width(), surface.Height());
      target.MaskBlend(surface, 0, 0, 16, 16, 0, 0, surface);
    }
  }
  std::fclose(stream);
  return 0;
}
