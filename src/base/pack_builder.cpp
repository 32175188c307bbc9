// The pack builder behind the crvnpack tool: packs files named on a command line.
#include "base/pack_builder.h"

#include <filesystem>
#include <string>
#include <vector>

#include "base/pack.h"
#include "platform/encoding.h"
#include "platform/paths.h"

namespace {

struct Input {
  const char* arg;
  TString path;  // engine form
  TString name;
  int32_t type;
};

// Native command-line paths become engine paths below the root folder, which the tool makes its
// program folder.
TString EnginePathOf(const char* arg) {
  // The error_code overload reports failure in ec instead of throwing, and then the argument is
  // used as typed. lexically_normal works on the text alone, so "a/../b.BMP" becomes "b.BMP"
  // without a look at the disk.
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(arg, ec);
  return TString(plat::EngineForm((ec ? std::filesystem::path(arg) : p).lexically_normal().string()));
}

int32_t TypeOf(const TString& path) {
  int32_t type = TPackWriter::TypeFromName(path);
  // TypeFromName does not know ".QSI", so it is added here as type 1, which means its bytes are
  // stored scrambled like a compiled script's. Find gives 0 when the text is absent.
  if (type == 0 && path.Find(".QSI") != 0) type = kPackTypeScript;
  return type;
}

bool HasLowerCase(const TString& name) { return name.ToUpper() != name; }

}  // namespace

int RunPackBuilder(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  if (argc < 2) {
    std::fprintf(err, "usage: crvnpack DATAFILE FILE...\n");
    return 2;
  }
  if (argc < 3) {
    std::fprintf(err, "crvnpack: no files to pack: the list would be empty\n");
    return 2;
  }
  // Set before the first path is converted or opened, because engine paths are taken relative to
  // this root.
  plat::SetProgramLocation(plat::ProgramLocation{"/", "crvnpack"});

  // Every input is checked before the data file is created, so a bad argument ends the run while
  // an existing DATAFILE is still untouched.
  std::vector<Input> inputs;
  for (int i = 2; i < argc; ++i) {
    Input in{argv[i], EnginePathOf(argv[i]), TString(), 0};
    in.name = TPackWriter::EntryName(in.path);
    in.type = TypeOf(in.path);
    if (in.type == 0) {
      std::fprintf(err, "crvnpack: %s: unknown type (expected .QSB, .QSI, .BMP, .PNG, .WAV or .OGG)\n", argv[i]);
      return 1;
    }
    // The 64-byte name field needs one byte for the terminator: 63 bytes pass, 64 are refused.
    if (in.name.IsEmpty() || static_cast<size_t>(in.name.Length()) >= kPackEntryNameSize) {
      std::fprintf(err, "crvnpack: %s: the name without extension must be 1 to %zu bytes\n", argv[i],
                   kPackEntryNameSize - 1);
      return 1;
    }
    plat::FileHandle h = plat::OpenFileHandle(in.path.View());
    if (h == plat::kNoFile) {
      std::fprintf(err, "crvnpack: %s: cannot read\n", argv[i]);
      return 1;
    }
    plat::CloseFileHandle(h);
    if (HasLowerCase(in.name)) {
      std::fprintf(err, "crvnpack: warning: %s: lookups compare upper-case names, so %s is never found\n",
                   argv[i], plat::SjisToUtf8(in.name.View()).c_str());
    }
    inputs.push_back(in);
  }

  TPackWriter writer;
  if (!writer.Create(EnginePathOf(argv[1]))) {
    std::fprintf(err, "crvnpack: %s: cannot create\n", argv[1]);
    return 1;
  }
  // The count must be fixed before the first AddFile, since each call fills the next of these
  // entries.
  writer.SetCount(static_cast<int32_t>(inputs.size()));
  uint64_t total = 0;
  for (const Input& in : inputs) {
    int32_t before = writer.AddedCount();
    uint32_t bytes = writer.AddFile(in.path, in.type);
    // Success is judged by the entry count, not by the byte count, because a return of 0 is also
    // how AddFile reports failure.
    if (writer.AddedCount() == before) {
      std::fprintf(err, "crvnpack: %s: cannot pack (unreadable, or the pack would pass 2 GiB)\n", in.arg);
      return 1;
    }
    total += bytes;
    std::fprintf(out, "%-24s type %d  %10u bytes\n", plat::SjisToUtf8(in.name.View()).c_str(), in.type, bytes);
  }
  // The list is written only after every file went in, so a failed AddFile leaves any earlier list
  // file as it was.
  if (!writer.WriteList()) {
    std::fprintf(err, "crvnpack: %s.lst: cannot write\n", argv[1]);
    return 1;
  }
  writer.Close();
  std::fprintf(out, "packed %zu files, %llu bytes, into %s and %s.lst\n", inputs.size(),
               static_cast<unsigned long long>(total), argv[1], argv[1]);
  return 0;
}
