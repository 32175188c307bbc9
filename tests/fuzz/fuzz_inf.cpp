// Feeds arbitrary information files to the start-up configuration.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/startup_config.h"
#include "platform/paths.h"

namespace {

// The folder is made and set as the program location on the first call only; later inputs reuse it
// and overwrite the same file.
std::string& Folder() {
  static std::string folder = [] {
    // Below the working folder, which the fuzz runner removes afterwards.
    std::string pattern = std::filesystem::current_path().string() + "/fuzz-inf-XXXXXX";
    // mkdtemp fills in the X's inside pattern itself, which must therefore be writable. The added
    // slash lets callers append a bare file name.
    std::string path = std::string(mkdtemp(pattern.data())) + "/";
    plat::SetProgramLocation(plat::ProgramLocation{path, "crvnbody"});
    return path;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = Folder() + "crvnbody.INF";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  // Closing flushes the buffered bytes, so LoadINF finds the complete file on disk.
  std::fclose(f);
  TStartupConfig config;
  config.LoadINF();
  (void)config.packPath.Length();
  (void)config.saveDataVerStr.Length();
  (void)config.saveDirName.Length();
  return 0;
}
