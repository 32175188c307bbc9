/*
 * Gives tests a real folder on disk, points the program location at it, and packs files found
 * there. BuildPack resolves its names through plat::ProgramFolder(), so UseAsProgramFolder must
 * come first for a pack to land in the test's folder.
 */
#include "file_fixture.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/pack.h"
#include "platform/paths.h"

TempFolder::TempFolder() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp replaces the X's in place, so the pattern must be a
  // writable string.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/corvane-test-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern + "/";
}

TempFolder::~TempFolder() {
  // With an error code remove_all reports a failure there instead of throwing, which a destructor
  // must not do.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  plat::ForgetDirectoryListings();
}

void TempFolder::Write(const std::string& relative, std::string_view bytes) const {
  std::filesystem::path p(path_ + relative);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

void TempFolder::MakeFolder(const std::string& relative) const {
  std::filesystem::create_directories(path_ + relative);
}

std::string TempFolder::Read(const std::string& relative) const {
  // A file that can't be opened reads as an empty string, just like an empty file.
  std::ifstream in(path_ + relative, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string TempFolder::UseAsProgramFolder(const std::string& stem) const {
  plat::SetProgramLocation(plat::ProgramLocation{path_, stem});
  return plat::ProgramFolder();
}

bool BuildPack(const std::string& name, const std::vector<std::pair<std::string, int>>& files) {
  std::string folder = plat::ProgramFolder();
  TPackWriter writer;
  if (!writer.Create(TString(folder + name))) return false;
  writer.SetCount(static_cast<int32_t>(files.size()));
  for (const auto& [file, type] : files) {
    // Whether a file was added is judged by the count: if AddFile leaves it unchanged, the build
    // stops and the list is not written.
    int32_t before = writer.AddedCount();
    writer.AddFile(TString(folder + file), type);
    if (writer.AddedCount() == before) return false;
  }
  return writer.WriteList();
}

int OpenDescriptorCount() {
  // The count includes the entries "." and ".." and the descriptor opendir itself uses, so only
  // the difference between two calls has meaning. It is 0 when the folder can't be opened.
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (::readdir(d)) ++n;
    ::closedir(d);
  }
  return n;
}
