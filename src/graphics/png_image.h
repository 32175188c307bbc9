// The libpng holders of one PNG read or write. Each lives on the stack of one LoadPNG or SavePNG
// call (TDIBSurface, graphics/dib_surface.h); the libpng structures never outlive it.
#pragma once
#include <png.h>

class TPNGManager {
 public:
  virtual ~TPNGManager() = 0;
  TPNGManager(const TPNGManager&) = delete;
  TPNGManager& operator=(const TPNGManager&) = delete;

  png_structp Png() const { return png_; }
  png_infop Info() const { return info_; }
  bool Ok() const { return ok_; }

 protected:
  TPNGManager() = default;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  bool ok_ = false;
};

class TPNGReader final : public TPNGManager {
 public:
  TPNGReader();
  ~TPNGReader() override;
};

class TPNGWriter final : public TPNGManager {
 public:
  TPNGWriter();
  ~TPNGWriter() override;
};

// Write "libpng error:" or "libpng warning:" and the message to the debug output; the error
// handler then leaves libpng by a long jump to the call in progress, which fails.
[[noreturn]] void PNGErrorHandler(png_structp png, png_const_charp message);
void PNGWarningHandler(png_structp png, png_const_charp message);
