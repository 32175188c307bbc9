// Loading the compiled scripts and the script information into gScript, from the file or pack
// entry that resource lookup finds.
#include "script/script_files.h"

#include <cstdio>
#include <vector>

#include "base/message_box.h"
#include "base/pack.h"
#include "base/resource.h"
#include "platform/paths.h"
#include "script/qsb_machine.h"

namespace {

constexpr const char kInfoFile[] = "VOLAMEM.QSI";

// A compiled script (or, with `info`, the script information) from a loose file into gScript.
bool LoadScriptFile(const TString& path, bool info) {
  int32_t size = GetFileSizeByName(path);
  if (!gScript || size <= 0) return false;
  std::FILE* stream = plat::OpenFile(path.View(), "rb");
  if (!stream) return false;
  bool ok = info ? gScript->ReadQSI(stream, size) : gScript->ReadQSB(stream, size);
  std::fclose(stream);
  return ok;
}

bool LoadScriptFromPack(const TString& name, bool info) {
  TPack* pack = MainPack(0);
  if (!gScript || !pack || !pack->Find(name, kPackTypeScript)) return false;
  int32_t size = pack->GetSize();
  if (size < 0) return false;
  std::vector<uint8_t> image(static_cast<size_t>(size));
  if (!pack->Read(image.data())) return false;
  return info ? gScript->SetQSI(image.data(), image.size()) : gScript->SetQSB(image.data(), image.size());
}

}  // namespace

bool LoadQSBFromFile(const TString& path) { return LoadScriptFile(path, false); }
bool LoadQSBFromPack(const TString& name) { return LoadScriptFromPack(name, false); }
bool LoadVOLAMEMFromFile(const TString& path) { return LoadScriptFile(path, true); }
bool LoadVOLAMEMFromPack() { return LoadScriptFromPack(TString(plat::StripExtension(kInfoFile)), true); }

bool LoadQSBFile(const TString& name) {
  if (!gScript) return false;
  TString folder = ResourceFolder();
  TString path = folder.Concat(name).ConcatText(".QSB");
  TString scriptFolder = folder;
  bool ok = false;
  if (FileExists(path)) {
    ok = LoadQSBFromFile(path);
  } else if (MainPack(0)) {
    // The first pack decides: a script missing from it is not looked for in the sub folder.
    ok = LoadQSBFromPack(name);
  } else {
    scriptFolder = folder.ConcatText("qsb\\");
    path = scriptFolder.Concat(name).ConcatText(".QSB");
    if (!FileExists(path)) {
      ShowNotFound(name.ConcatText(SJ(u8".QSBが見つかりません")));
      return false;
    }
    ok = LoadQSBFromFile(path);
  }
  gScript->scriptFolder = scriptFolder;
  gScript->scriptName = name;
  return ok;
}

bool LoadVOLAMEMFile() {
  TString folder = ResourceFolder();
  TString path = folder.ConcatText(kInfoFile);
  if (FileExists(path)) return LoadVOLAMEMFromFile(path);
  if (MainPack(0)) return LoadVOLAMEMFromPack();
  path = folder.ConcatText("qsb\\").ConcatText(kInfoFile);
  if (FileExists(path)) return LoadVOLAMEMFromFile(path);
  ShowNotFound(TString(kInfoFile).ConcatText(SJ(u8"が見つかりません")));
  return false;
}
