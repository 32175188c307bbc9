// Writes the demo game into a folder: the script information and the compiled scripts, built
// with the project's script assembler.
//   make_demo <game folder>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qsb_assembler.h"

namespace {

using qsb::Assembler;
using qsb::Int;
using qsb::PersistentInt;

constexpr int32_t kFullScreenSetting = 0;  // persistent int 0 holds the full-screen setting

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// Persistent int `index` = value.
void SetPersistent(Assembler& a, int32_t index, int32_t value) {
  a.PushRef(kKindPersistentInt, index).Push(Int(value)).Assign().Pop();
}

void Wait(Assembler& a, int32_t ms) {
  a.Call(13, {}).Pop();
  a.Call(14, {Int(ms)}).Pop();
}

Assembler InitScript() {
  Assembler a;
  a.LineMarker(1);
  a.Call(126, {}).Pop();  // keyboard and mouse
  a.Call(62, {PersistentInt(kFullScreenSetting)}).Pop();
  a.LineMarker(2);
  Wait(a, 1000);
  // Full screen for a moment, then back to the window.
  a.LineMarker(3);
  SetPersistent(a, kFullScreenSetting, 1);
  a.Call(66, {}).Pop();
  Wait(a, 1000);
  a.LineMarker(4);
  SetPersistent(a, kFullScreenSetting, 0);
  a.Call(66, {}).Pop();
  Wait(a, 1000);
  a.End();
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo <game folder>\n");
    return 2;
  }
  std::string folder = argv[1];
  mkdir(folder.c_str(), 0755);
  if (!folder.empty() && folder.back() != '/') folder += '/';

  qsb::QsiSpec info;
  info.intVars = 16;
  info.flags = 16;
  info.stringVars = 8;
  info.persistentInts = 16;
  info.persistentFlags = 64;
  bool ok = WriteBytes(folder + "VOLAMEM.QSI", qsb::BuildQsi(info)) &&
            WriteBytes(folder + "INIT.QSB", InitScript().Image());
  if (!ok) {
    std::fprintf(stderr, "make_demo: cannot write into %s\n", folder.c_str());
    return 1;
  }
  std::printf("demo game written to %s\n", folder.c_str());
  return 0;
}
