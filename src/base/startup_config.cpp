// What the engine knows about its installation before anything else runs.
#include "base/startup_config.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/resource.h"
#include "platform/paths.h"

#if defined(__i386__)
#include <cpuid.h>
#endif

TStartupConfig* gConfig = nullptr;

namespace {

ProcessorCheck& Check() {
  static ProcessorCheck check = &HasMMX;
  return check;
}

// The value of `key` in `text`: after the key, one character is skipped (normally the opening
// quote) and the value runs up to the next double quote. False when the key is absent, ends the
// text, or its value has no closing quote.
bool FindValue(const TString& text, const char* key, TString& value) {
  int32_t at = text.Find(key);
  if (at == 0) return false;
  std::string_view rest = text.View();
  size_t start = static_cast<size_t>(at - 1) + std::strlen(key) + 1;
  if (start >= rest.size()) return false;
  rest.remove_prefix(start);
  size_t quote = rest.find('"');
  if (quote == std::string_view::npos) return false;
  value = TString(rest.substr(0, quote));
  return true;
}

}  // namespace

bool HasMMX() {
#if defined(__i386__)
  // The identification instruction exists when the ID flag (bit 21) can be flipped;
  // __get_cpuid checks that and the highest function.
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  return (edx & (1u << 23)) != 0;
#else
  return true;
#endif
}

void SetProcessorCheck(ProcessorCheck check) { Check() = check ? check : &HasMMX; }

TStartupConfig::TStartupConfig() {
  ReadModulePath();
  mmx = Check()() ? 1 : 0;
}

void TStartupConfig::ReadModulePath() {
  programFolder = TString(plat::ProgramFolder());
  programStem = TString(plat::ProgramStem());
}

void TStartupConfig::LoadINF() {
  packPath.Clear();
  saveDataVerStr.Clear();
  saveDirName.Clear();
  TString path = programFolder.Concat(programStem).ConcatText(".INF");
  if (!FileExists(path)) return;
  int32_t size = GetFileSizeByName(path);
  std::FILE* file = plat::OpenFile(path.View(), "rb");
  if (size <= 0 || !file) {
    if (file) std::fclose(file);
    return;
  }
  std::vector<char> bytes(static_cast<size_t>(size));
  size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  if (got < bytes.size()) return;
  // The text ends at the first NUL byte.
  TString text(std::string_view(bytes.data(), bytes.size()));
  ParsePackFileName(text);
  ParseSaveDataVerStr(text);
  ParseSaveDirName(text);
}

void TStartupConfig::ParsePackFileName(const TString& text) {
  TString value;
  if (FindValue(text, "PACKFILENAME:", value)) packPath = programFolder.Concat(value);
}

void TStartupConfig::ParseSaveDataVerStr(const TString& text) {
  TString value;
  if (FindValue(text, "SAVEDATAVERSTR:", value)) saveDataVerStr = value;
}

void TStartupConfig::ParseSaveDirName(const TString& text) {
  TString value;
  if (FindValue(text, "SAVEDIRNAME:", value)) saveDirName = value.ConcatText("\\");
}
