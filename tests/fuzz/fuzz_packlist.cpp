// Feeds arbitrary list files (and data files of varying length) to the pack reader.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/pack.h"
#include "platform/paths.h"

namespace {

std::string& Folder() {
  static std::string folder = [] {
    // Below the working folder, which the fuzz runner removes afterwards.
    std::string pattern = std::filesystem::current_path().string() + "/fuzz-packlist-XXXXXX";
    std::string path = std::string(mkdtemp(pattern.data())) + "/";
    plat::SetProgramLocation(plat::ProgramLocation{path, "fuzz"});
    return path;
  }();
  return folder;
}

// A size of 0 still creates or truncates the file, so nothing from the previous input is left in
// it.
void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string& folder = Folder();
  // The first byte sets the data file's length, 0 to 1020 bytes in steps of four (3 gives 12),
  // independently of what the list claims.
  std::vector<uint8_t> content(static_cast<size_t>(data[0]) * 4, 0x5A);
  WriteFile(folder + "pack", content.data(), content.size());
  WriteFile(folder + "pack.lst", data + 1, size - 1);

  TPack pack(TString(plat::ProgramFolder() + "pack"));
  if (!pack.IsValid() || !pack.LoadList()) return 0;
  for (const TPackEntry& e : pack.Entries()) {
    // The lookup has to come first: GetSize, Read and Open take no name and work on the entry
    // found here.
    if (!pack.FindEither(TString(e.name), e.type, kPackTypeBMP)) continue;
    int32_t n = pack.GetSize();
    if (n < 0) continue;
    // The extra byte gives Read a real buffer even when the entry's size is 0.
    std::vector<uint8_t> buffer(static_cast<size_t>(n) + 1);
    (void)pack.Read(buffer.data());
    if (pack.Open(TPack::kStdioStream)) {
      (void)pack.Seek();
      // Close is paired with a successful Open, before the next entry is looked up.
      pack.Close();
    }
  }
  (void)pack.Find(TString("INIT"), kPackTypeScript);
  return 0;
}
