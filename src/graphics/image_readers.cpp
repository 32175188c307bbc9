// Plugs the PNG and BMP readers of TDIBSurface into resource lookup (base/resource.h), which opens
// the file or pack entry and hands the stream over.
#include "graphics/image_readers.h"

#include <utility>

#include "base/resource.h"
#include "graphics/dib_surface.h"

void InstallImageReaders() {
  TImageReaders readers;
  readers.loadPNG = [](std::FILE* stream, TDIBSurface* surface) {
    return surface && surface->LoadPNG(stream);
  };
  readers.loadBMP = [](std::FILE* stream, TDIBSurface* surface) {
    return surface && surface->LoadBMP(stream);
  };
  SetImageReaders(std::move(readers));
}
