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

// A compiled script (or, with `info`, the script information) from a loose file into `machine`.
bool LoadScriptFile(TQSBMachine* machine, const TString& path, bool info) {
  int32_t size = GetFileSizeByName(path);
  if (!machine || size <= 0) return false;
  std::FILE* stream = plat::OpenFile(path.View(), "rb");
  if (!stream) return false;
  bool ok = info ? machine->ReadQSI(stream, size) : machine->ReadQSB(stream, size);
  std::fclose(stream);
  return ok;
}

bool LoadScriptFromPack(TQSBMachine* machine, const TString& name, bool info) {
  TPack* pack = MainPack(0);
  if (!machine || !pack || !pack->Find(name, kPackTypeScript)) return false;
  int32_t size = pack->GetSize();
  if (size < 0) return false;
  std::vector<uint8_t> image(static_cast<size_t>(size));
  if (!pack->Read(image.data())) return false;
  return info ? machine->SetQSI(image.data(), image.size()) : machine->SetQSB(image.data(), image.size());
}

// The compiled script `name` into `machine`, from the first place that has it; `scriptFolder`
// receives the folder it came from, `found` whether any place had it (no box is shown here).
bool FindAndLoadQSB(TQSBMachine* machine, const TString& name, TString& scriptFolder, bool& found) {
  TString folder = ResourceFolder();
  TString path = folder.Concat(name).ConcatText(".QSB");
  scriptFolder = folder;
  found = true;
  if (FileExists(path)) return LoadScriptFile(machine, path, false);
  // The first pack decides: a script missing from it is not looked for in the sub folder.
  if (MainPack(0)) return LoadScriptFromPack(machine, name, false);
  scriptFolder = folder.ConcatText("qsb\\");
  path = scriptFolder.Concat(name).ConcatText(".QSB");
  found = FileExists(path);
  return found && LoadScriptFile(machine, path, false);
}

}  // namespace

bool LoadQSBFromFile(const TString& path) { return LoadScriptFile(gScript, path, false); }
bool LoadQSBFromPack(const TString& name) { return LoadScriptFromPack(gScript, name, false); }
bool LoadVOLAMEMFromFile(const TString& path) { return LoadScriptFile(gScript, path, true); }
bool LoadVOLAMEMFromPack() { return LoadScriptFromPack(gScript, TString(plat::StripExtension(kInfoFile)), true); }

bool LoadQSBFile(const TString& name) {
  if (!gScript) return false;
  TString scriptFolder;
  bool found = false;
  bool ok = FindAndLoadQSB(gScript, name, scriptFolder, found);
  if (!found) {
    ShowNotFound(name.ConcatText(SJ(u8".QSBが見つかりません")));
    return false;
  }
  gScript->scriptFolder = scriptFolder;
  gScript->scriptName = name;
  return ok;
}

bool LoadQSBQuietly(TQSBMachine& machine, const TString& name) {
  TString scriptFolder;
  bool found = false;
  return FindAndLoadQSB(&machine, name, scriptFolder, found);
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
