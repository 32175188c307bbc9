/*
 * Checks how TStartupConfig takes its settings from an information file next to the program, and
 * what its constructor finds out about folder, stem and processor. ReadInf runs one complete load
 * in a temporary folder and returns plain strings, which the tables compare with the expected
 * values.
 */
#include "base/startup_config.h"

#include <gtest/gtest.h>

#include <string>

#include "file_fixture.h"

namespace {

struct Settings {
  std::string packPath;
  std::string version;
  std::string saveDir;
};

// The settings read from an information file holding `text` ("-" for no file).
Settings ReadInf(const std::string& text, const std::string& fileName = "crvnbody.INF") {
  TempFolder dir;
  // Must come before the config is constructed, since that is when folder and stem are taken over.
  dir.UseAsProgramFolder("crvnbody");
  if (text != "-") dir.Write(fileName, text);
  TStartupConfig config;
  // Shows that LoadINF clears an old path even when there is no file to read.
  config.packPath = TString("stale");
  config.LoadINF();
  std::string folder(config.programFolder.View());
  std::string pack(config.packPath.View());
  // The temporary folder's path is not known to the tables, so it is replaced by a fixed mark.
  if (pack.compare(0, folder.size(), folder) == 0) pack = "<folder>" + pack.substr(folder.size());
  return Settings{pack, std::string(config.saveDataVerStr.View()), std::string(config.saveDirName.View())};
}

TEST(LoadINF, Entries) {
  struct Case {
    const char* what;
    std::string text;
    Settings expected;
  };
  // One character after the colon is skipped and the value runs to the next quote. With a space
  // before the quote, the space is skipped and the value ends at once, leaving the bare folder or
  // "\\". Without a closing quote the setting stays empty. In the Shift-JIS row 0x5C is the second
  // byte of a character, not a separator. The length 32 is 15 + 1 + 16, which keeps the NUL inside
  // the string.
  const Case cases[] = {
      {"no file", "-", {"", "", ""}},
      {"empty file", "", {"", "", ""}},
      {"all three, CRLF and spaces",
       "PACKFILENAME:\"data.pak\"\r\nSAVEDATAVERSTR:\"ver 1.00\"\r\n  SAVEDIRNAME:\"save\"\r\n",
       {"<folder>data.pak", "ver 1.00", "save\\"}},
      {"any order, one line, text between", "x SAVEDIRNAME:\"s\" y PACKFILENAME:\"p q.pak\"z",
       {"<folder>p q.pak", "", "s\\"}},
      {"Shift-JIS value", "PACKFILENAME:\"\x83\x5C\x95\x5C.pak\"", {"<folder>\x83\x5C\x95\x5C.pak", "", ""}},
      {"first entry wins", "SAVEDATAVERSTR:\"a\"SAVEDATAVERSTR:\"b\"", {"", "a", ""}},
      {"keys are case-sensitive", "packfilename:\"x\"", {"", "", ""}},
      {"space before the quote gives an empty value", "PACKFILENAME: \"x\"SAVEDIRNAME: \"y\"",
       {"<folder>", "", "\\"}},
      {"empty quoted value", "SAVEDIRNAME:\"\"", {"", "", "\\"}},
      {"any character after the colon is skipped", "SAVEDATAVERSTR:'v2\"", {"", "v2", ""}},
      {"key at the very end", "SAVEDATAVERSTR:\"v\" SAVEDIRNAME:", {"", "v", ""}},
      {"key and one character at the end", "SAVEDIRNAME:\"", {"", "", ""}},
      {"value without its closing quote", "PACKFILENAME:\"data.pak\r\n", {"", "", ""}},
      {"text ends at a NUL", std::string("SAVEDIRNAME:\"a\"\0PACKFILENAME:\"b\"", 32), {"", "", "a\\"}},
  };
  for (const Case& c : cases) {
    Settings s = ReadInf(c.text);
    EXPECT_EQ(s.packPath, c.expected.packPath) << c.what;
    EXPECT_EQ(s.version, c.expected.version) << c.what;
    EXPECT_EQ(s.saveDir, c.expected.saveDir) << c.what;
  }
}

TEST(LoadINF, FileNamedAfterTheStemInAnyCase) {
  EXPECT_EQ(ReadInf("SAVEDIRNAME:\"s\"", "CRVNBODY.inf").saveDir, "s\\");
  EXPECT_EQ(ReadInf("SAVEDIRNAME:\"s\"", "other.INF").saveDir, "");
}

TEST(StartupConfig, ProgramFolderStemAndProcessorCheck) {
  TempFolder dir;
  std::string folder = dir.UseAsProgramFolder("game");
  TStartupConfig config;
  EXPECT_EQ(std::string(config.programFolder.View()), folder);
  EXPECT_EQ(std::string(config.programStem.View()), "game");
#if defined(__x86_64__)
  EXPECT_TRUE(HasMMX());
#endif
  EXPECT_EQ(config.mmx, HasMMX() ? 1 : 0);
  // The check is consulted during construction, so a new config is needed to see the replacement.
  // Passing nullptr later brings back the built-in check for other tests.
  SetProcessorCheck([] { return false; });
  TStartupConfig refused;
  EXPECT_EQ(refused.mmx, 0);
  SetProcessorCheck(nullptr);
  EXPECT_EQ(TStartupConfig().mmx, HasMMX() ? 1 : 0);
}

}  // namespace
