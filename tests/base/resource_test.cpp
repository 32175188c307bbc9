/*
 * Checks where scripts, images and sounds are looked for, which candidate wins, and what a failed
 * search shows or leaves open. Most tests are tables: each row builds a fresh Game, writes loose
 * files and packs, makes one load and compares the result, the log of the fake loaders and the
 * first message box. The loaders under test reach their surroundings through globals and
 * replaceable hooks, so Game sets the globals up and its destructor puts them back. Fakes must be
 * installed before the load and log into state shared by the process, which is why each row starts
 * them afresh.
 */
#include "base/resource.h"
#include "script/script_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/message_box.h"
#include "base/pack.h"
#include "base/startup_config.h"
#include "file_fixture.h"
#include "headless/headless.h"
#include "platform/encoding.h"
#include "qsb_assembler.h"
#include "script/qsb_machine.h"
#include "sound/sound_manager.h"
#include "sound_fixtures.h"

namespace {

// A game folder with the globals that lookups use: gConfig, gPacks, gScript, the headless boxes.
class Game {
 public:
  Game() {
    platform_.boxes.SetEcho(false);
    // The folder becomes the program folder before the configuration is built and before a lookup
    // can run.
    folder_ = dir_.UseAsProgramFolder();
    config_ = std::make_unique<TStartupConfig>();
    // gConfig and gScript only borrow members of this object, so two Games must not be alive at
    // once.
    gConfig = config_.get();
    gScript = &machine_;
  }
  // Runs before the members are destroyed, so no global is left pointing at them. The image
  // readers, sound loaders and window lookup are reset too, or the fakes of one row would serve
  // the next test.
  ~Game() {
    // The loop variable is a reference to the slot itself; a copy would delete the pack but leave
    // its address in gPacks.
    for (TPack*& pack : gPacks) {
      delete pack;
      pack = nullptr;
    }
    gConfig = nullptr;
    gScript = nullptr;
    SetImageReaders({});
    SetSoundLoaders(DefaultSoundLoaders());
    SetMainWindowLookup(nullptr);
  }

  void Write(const std::string& relative, std::string_view bytes) { dir_.Write(relative, bytes); }
  // Builds pack `index` (0..2) of the given files, first written under "src/" with their content.
  void MakeMainPack(int index, const std::vector<std::pair<std::string, std::string>>& files) {
    std::string name = "crvnbody" + std::to_string(index + 1);
    // Index 0 gives "crvnbody1". Ownership passes to gPacks and ends in the destructor, so fill
    // each slot only once per Game: a second pack would overwrite the first without deleting it.
    gPacks[index] = MakePack(name, files).release();
  }
  // Builds a real pack file and opens it with its list loaded. The caller owns the result. Entries
  // keep the order of the given files, which the sound tests rely on, since the first match in the
  // list wins.
  std::unique_ptr<TPack> MakePack(const std::string& name,
                                  const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<std::pair<std::string, int>> entries;
    for (const auto& [file, content] : files) {
      // The sources go into a folder of their own, such as "voice.pak-src/", so that they are not
      // found as loose files and only the pack can supply them.
      dir_.Write(name + "-src/" + file, content);
      int32_t type = TPackWriter::TypeFromName(TString(file));
      entries.emplace_back(name + "-src\\" + file, type == 0 ? kPackTypeScript : type);  // ".QSI"

    }
    EXPECT_TRUE(BuildPack(name, entries));
    auto pack = std::make_unique<TPack>(TString(folder_ + name));
    EXPECT_TRUE(pack->LoadList());
    return pack;
  }
  // The boxes shown, as "caption|text|owner" in UTF-8.
  std::vector<std::string> Boxes() const {
    // The owner is the window handle as a number: 0 when no window is known, 1 for the first
    // window a Game makes.
    std::vector<std::string> out;
    for (const auto& b : platform_.boxes.Boxes()) {
      out.push_back(plat::SjisToUtf8(b.caption) + "|" + plat::SjisToUtf8(b.text) + "|" + std::to_string(b.owner));
    }
    return out;
  }

  const std::string& Folder() const { return folder_; }
  std::string Native(const std::string& relative) const { return dir_.Native(relative); }
  TQSBMachine& Machine() { return machine_; }
  plat::WindowHandle MakeWindow() {
    // The class has to be registered before a window of that name can be created.
    platform_.windows.RegisterClass(plat::WindowClass{"CRVN", "", 0, "", plat::Cursor::kArrow, 0});
    return platform_.windows.CreateWindow("CRVN", "", 0, 0, 0, 100, 100);
  }

 private:
  // Members are destroyed in reverse order, so the platform and the folder outlast the
  // configuration and the machine.
  plat::headless::Platform platform_;
  TempFolder dir_;
  std::string folder_;
  std::unique_ptr<TStartupConfig> config_;
  TQSBMachine machine_;
};

// ---- scripts ------------------------------------------------------------------------------------

// A script image whose instruction count tells where it came from.
std::string Script(int instructions) {
  qsb::Assembler a;
  // One push per count: Script(2) pushes 0 and 1 and loads with an instructionCount of 2, which
  // marks it as the copy from pack 1 in the table below.
  for (int i = 0; i < instructions; ++i) a.Push(qsb::Int(i));
  std::vector<uint8_t> image = a.Image();
  return std::string(image.begin(), image.end());
}

// The same idea for the memory layout: the number of int variables tells which copy was loaded.
std::string Info(int intVars) {
  qsb::QsiSpec spec;
  spec.intVars = intVars;
  std::vector<uint8_t> image = qsb::BuildQsi(spec);
  return std::string(image.begin(), image.end());
}

// The order is loose file, pack 1, then the qsb folder. The first place that exists decides: a
// broken loose file or a pack 1 without the script ends the search with no box, and only a script
// found nowhere is reported.
TEST(LoadQSBFile, CandidateOrder) {
  struct Case {
    const char* what;
    std::string loose, pack1, sub;  // "" for absent, "other" for a pack 1 without the script
    bool ok;
    int instructions;  // of the loaded script
    // Failing rows need this too: once a place has been chosen, the name and folder are set even
    // if the load then fails.
    const char* folder;  // script folder below the program folder, "-" for unchanged
    const char* box;
  };
  const std::string one = Script(1), two = Script(2), three = Script(3);
  const Case cases[] = {
      {"loose beats pack and sub folder", one, two, three, true, 1, "", ""},
      {"pack 1 beats the sub folder", "", two, three, true, 2, "", ""},
      {"pack 1 decides: not in it", "", "other", three, false, 0, "", ""},
      {"sub folder without pack 1", "", "", three, true, 3, "qsb\\", ""},
      {"found nowhere", "", "", "", false, 0, "-", "error|start.QSBが見つかりません|0"},
      {"empty loose file", "empty", two, three, false, 0, "", ""},
      {"loose file shorter than its header", "\x01\x00\x00\x00", two, three, false, 0, "", ""},
      {"pack entry shorter than its header", "", "\x01\x00", three, false, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Game game;
    // A known old name, so that a search that finds nothing can be shown to leave it alone.
    game.Machine().scriptName = TString("PREV");
    // An empty string already means that there is no file, so a file of zero bytes needs a marker
    // word. The spelling differs from the request to show that case does not matter.
    if (c.loose == "empty") {
      game.Write("Start.qsb", "");
    } else if (!c.loose.empty()) {
      game.Write("START.QSB", c.loose);
    }
    if (c.pack1 == "other") {
      // The pack has to exist and hold something else; without any pack 1 the search would go on
      // to the qsb folder.
      game.MakeMainPack(0, {{"OTHER.QSB", one}});
    } else if (!c.pack1.empty()) {
      game.MakeMainPack(0, {{"START.QSB", c.pack1}});
    }
    if (!c.sub.empty()) game.Write("qsb/START.QSB", c.sub);
    EXPECT_EQ(LoadQSBFile(TString("start")), c.ok);
    EXPECT_EQ(game.Machine().instructionCount, c.instructions);
    if (std::string(c.folder) == "-") {
      EXPECT_EQ(std::string(game.Machine().scriptName.View()), "PREV");
    } else {
      EXPECT_EQ(std::string(game.Machine().scriptName.View()), "start");
      EXPECT_EQ(std::string(game.Machine().scriptFolder.View()), game.Folder() + c.folder);
    }
    std::vector<std::string> boxes = game.Boxes();
    // Only the first box is compared, and no box at all counts as the empty string.
    EXPECT_EQ(boxes.empty() ? "" : boxes[0], c.box);
  }
}

// The same order as for scripts, but the file name is fixed and the current script's name must not
// change, whatever the outcome.
TEST(LoadVOLAMEMFile, CandidateOrder) {
  struct Case {
    const char* what;
    std::string loose, pack1, sub;
    bool ok;
    int intVars;
    const char* box;
  };
  const Case cases[] = {
      {"loose beats pack", Info(1), Info(2), Info(3), true, 1, ""},
      {"pack 1 beats the sub folder", "", Info(2), Info(3), true, 2, ""},
      {"pack 1 decides", "", "other", Info(3), false, 0, ""},
      {"sub folder", "", "", Info(3), true, 3, ""},
      {"found nowhere", "", "", "", false, 0, "error|VOLAMEM.QSIが見つかりません|0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Game game;
    game.Machine().scriptName = TString("KEEP");
    if (!c.loose.empty()) game.Write("volamem.qsi", c.loose);
    if (c.pack1 == "other") {
      game.MakeMainPack(0, {{"INIT.QSB", Script(1)}});
    } else if (!c.pack1.empty()) {
      game.MakeMainPack(0, {{"VOLAMEM.QSI", c.pack1}});
    }
    if (!c.sub.empty()) game.Write("QSB/VOLAMEM.QSI", c.sub);
    EXPECT_EQ(LoadVOLAMEMFile(), c.ok);
    // The failing rows expect 0, the count of a machine that has loaded nothing.
    EXPECT_EQ(game.Machine().counts[kTableIntVars], c.intVars);
    EXPECT_EQ(std::string(game.Machine().scriptName.View()), "KEEP");
    std::vector<std::string> boxes = game.Boxes();
    EXPECT_EQ(boxes.empty() ? "" : boxes[0], c.box);
  }
}

// ---- images -------------------------------------------------------------------------------------

// Fake readers: an image is 8 bytes; "BAD" at its start makes the read fail. Each read is logged as
// "PNG:bytes" or "BMP:bytes".
std::vector<std::string>& ImageLog() {
  // Shared by the whole process because the fake readers capture nothing. It keeps its entries
  // until InstallFakeImageReaders clears it.
  static std::vector<std::string> log;
  return log;
}

bool FakeRead(const char* kind, std::FILE* stream) {
  char bytes[8] = {};
  // Reads from wherever the loader left the stream, so the log proves that it stood at the right
  // entry. Contents that get read are exactly 8 bytes long; a shorter one inside a pack could pull
  // in bytes of the next entry.
  size_t n = std::fread(bytes, 1, sizeof bytes, stream);
  std::string content(bytes, n);
  // Logged before the verdict, so that failed attempts appear in the order of tries.
  ImageLog().push_back(std::string(kind) + ":" + content);
  // "BADpack1" starts with the marker and fails; "pack2png" does not and succeeds. Content shorter
  // than the marker counts as a success.
  return content.compare(0, 3, "BAD") != 0;
}

void InstallFakeImageReaders() {
  ImageLog().clear();
  TImageReaders readers;
  readers.loadPNG = [](std::FILE* s, TDIBSurface*) { return FakeRead("PNG", s); };
  readers.loadBMP = [](std::FILE* s, TDIBSurface*) { return FakeRead("BMP", s); };
  SetImageReaders(readers);
}

// A loose file decides even when it is corrupt, whereas a pack whose image fails passes the search
// on to the next pack and at last to the grp folder. Packs are searched only if pack 1 is there.
// The box appears when nothing is left to try.
TEST(LoadImageFile, CandidateOrder) {
  using Files = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* what;
    Files loose;                // below the program folder
    std::vector<Files> packs;  // gPacks 1..3; an empty list leaves the pack out
    bool ok;
    std::vector<std::string> reads;
    const char* box;
  };
  // Stands for a pack to be left out, so that a row can supply pack 2 without pack 1.
  const Files none;
  const Case cases[] = {
      {"PNG before BMP", {{"BG.PNG", "loosepng"}, {"BG.BMP", "loosebmp"}}, {}, true, {"PNG:loosepng"}, ""},
      {"loose BMP", {{"bg.bmp", "loosebmp"}}, {{{"BG.PNG", "pack1png"}}}, true, {"BMP:loosebmp"}, ""},
      {"a corrupt loose PNG decides",
       {{"BG.PNG", "BADloose"}, {"BG.BMP", "loosebmp"}, {"grp/BG.PNG", "grp--png"}},
       {{{"BG.PNG", "pack1png"}}}, false, {"PNG:BADloose"}, ""},
      {"loose beats packs", {{"BG.PNG", "loosepng"}}, {{{"BG.PNG", "pack1png"}}}, true, {"PNG:loosepng"}, ""},
      {"pack 1 before grp", {{"grp/BG.PNG", "grp--png"}}, {{{"BG.PNG", "pack1png"}}}, true, {"PNG:pack1png"}, ""},
      {"a BMP entry", {}, {{{"BG.BMP", "pack1bmp"}}}, true, {"BMP:pack1bmp"}, ""},
      {"pack 3 only", {}, {{{"X.PNG", "xxxxxxxx"}}, {{"Y.PNG", "yyyyyyyy"}}, {{"BG.PNG", "pack3png"}}}, true,
       {"PNG:pack3png"}, ""},
      {"without pack 1 no pack is searched", {{"GRP/bg.png", "grp--png"}}, {none, {{"BG.PNG", "pack2png"}}}, true,
       {"PNG:grp--png"}, ""},
      {"a pack that fails passes on", {}, {{{"BG.PNG", "BADpack1"}}, {{"BG.PNG", "pack2png"}}}, true,
       {"PNG:BADpack1", "PNG:pack2png"}, ""},
      {"every pack fails: grp", {{"grp/BG.BMP", "grp--bmp"}}, {{{"BG.PNG", "BADpack1"}}, {{"BG.BMP", "BADpack2"}}},
       true, {"PNG:BADpack1", "BMP:BADpack2", "BMP:grp--bmp"}, ""},
      {"every pack fails and no grp", {}, {{{"BG.PNG", "BADpack1"}}}, false, {"PNG:BADpack1"},
       "error|bg.PNG&BMPが見つかりません|0"},
      {"found nowhere", {{"grp/BG.JPG", "jpg"}}, {}, false, {}, "error|bg.PNG&BMPが見つかりません|0"},
      {"a folder is no image", {{"BG.PNG/x", "x"}}, {}, false, {}, "error|bg.PNG&BMPが見つかりません|0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Game game;
    // Needed for each row, since the destructor of the previous Game removed the readers and the
    // log still holds its reads.
    InstallFakeImageReaders();
    for (const auto& [file, content] : c.loose) game.Write(file, content);
    for (size_t i = 0; i < c.packs.size(); ++i) {
      // The position in the list is the slot in gPacks; a skipped slot stays null.
      if (!c.packs[i].empty()) game.MakeMainPack(static_cast<int>(i), c.packs[i]);
    }
    // The null surface is enough because the fake readers never touch it.
    EXPECT_EQ(LoadImageFile(TString("bg"), nullptr), c.ok);
    EXPECT_EQ(ImageLog(), c.reads);
    std::vector<std::string> boxes = game.Boxes();
    EXPECT_EQ(boxes.empty() ? "" : boxes[0], c.box);
    // Packs keep no stream after an image load.
    for (TPack* pack : gPacks) {
      if (pack) {
        EXPECT_EQ(pack->Stream(), nullptr);
      }
    }
  }
}

// ---- sounds -------------------------------------------------------------------------------------

struct FakeChannels {
  // Below zero means that the channel has no sound pack.
  int32_t packIndex = -1;
  bool streaming = false;
  bool streamOpens = true;
  // Borrowed from the test, which keeps the pack alive for as long as loads are made.
  TPack* pack = nullptr;
  std::vector<std::string> calls;
  // Set only when the fake accepts the stream. From then on the handle belongs to the channel
  // side, and the test has to close it.
  plat::FileHandle handedOver = plat::kNoFile;
  // Set on each attempt, accepted or not, so that a refused handle can be checked afterwards.
  plat::FileHandle offered = plat::kNoFile;
};

// The fakes reach their state through this pointer. It must name a live FakeChannels whenever a
// sound is loaded.
FakeChannels* gFake = nullptr;
plat::WindowHandle gFakeWindow = plat::kNoWindow;

std::string BaseOf(const TString& path) {
  std::string p(path.View());
  // For a path ending in "\se.OGG" this gives "se.OGG". Without a backslash, npos + 1 wraps to 0
  // and the whole text is returned.
  return p.substr(p.rfind('\\') + 1);
}

std::string ReadAt(plat::FileHandle h, uint32_t offset, size_t size) {
  std::string bytes(size, '\0');
  if (!plat::SeekFileHandle(h, offset)) return "<seek>";
  // A read error gives a negative count, which is clamped to 0; a short read trims the string to
  // the bytes that arrived.
  bytes.resize(static_cast<size_t>(std::max<int64_t>(plat::ReadFileHandle(h, bytes.data(), size), 0)));
  return bytes;
}

void InstallFakeSound(FakeChannels& fake) {
  gFake = &fake;
  TSoundLoaders s;
  s.soundPackIndex = [](int32_t) { return gFake->packIndex; };
  s.isStreaming = [](int32_t) { return gFake->streaming; };
  // Only index 0 has a pack, so the row with index 3 gets null and falls back to the snd folder.
  s.soundPack = [](int32_t index) { return index == 0 ? gFake->pack : nullptr; };
  // Makes one fake for each loader that takes a path. The inner lambda copies the pointer to the
  // literal, which stays valid after this function returns.
  auto file = [](const char* what) {
    return [what](int32_t, const TString& path) {
      gFake->calls.push_back(std::string(what) + ":" + BaseOf(path));
      return true;
    };
  };
  s.loadOggFile = file("loadOgg");
  s.openOggStreamFile = file("streamOgg");
  s.loadWaveFile = file("loadWave");
  s.openWaveStreamFile = file("streamWave");
  s.loadOggHandle = [](int32_t, std::FILE* stream, int32_t size) {
    std::string bytes(static_cast<size_t>(size), '\0');
    // The stream must already stand at the entry. With "xxxxxx" stored in front, a load from the
    // wrong place would log those letters instead of "packog".
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), stream));
    gFake->calls.push_back("loadOggHandle:" + bytes);
    return true;
  };
  s.loadWaveHandle = [](int32_t, plat::FileHandle h, uint32_t offset, int32_t) {
    // Here the position comes as an offset, and 6 bytes cover the whole of "packwv".
    gFake->calls.push_back("loadWaveHandle:" + ReadAt(h, offset, 6));
    return true;
  };
  s.openWaveStreamHandle = [](int32_t, plat::FileHandle h, uint32_t offset, int32_t) {
    gFake->calls.push_back("streamWaveHandle:" + ReadAt(h, offset, 6));
    gFake->offered = h;
    // A refusal leaves handedOver alone, because the handle then stays with the caller.
    if (gFake->streamOpens) gFake->handedOver = h;
    return gFake->streamOpens;
  };
  SetSoundLoaders(s);
  // The window is looked up at the time of the call, so a test may set gFakeWindow after this.
  SetMainWindowLookup([] { return gFakeWindow; });
}

// Loose Ogg, loose WAV, then the sound pack or, without one, the snd folder. A sound pack decides
// alone: a name it lacks is not looked for in snd. Inside the pack the list order counts, not the
// type, so a WAV listed before an Ogg wins.
TEST(LoadSoundFile, CandidateOrder) {
  using Files = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* what;
    Files loose;
    Files soundPack;  // empty: no pack
    int32_t packIndex;
    bool streaming;
    bool ok;
    std::string call;
    const char* box;
  };
  const Files snd = {{"snd/SE.OGG", "sndogg"}, {"snd/SE.WAV", "sndwav"}};
  const Case cases[] = {
      {"Ogg before WAV", {{"SE.OGG", "o"}, {"se.wav", "w"}}, {}, -1, false, true, "loadOgg:se.OGG", ""},
      {"streaming Ogg", {{"SE.OGG", "o"}}, {}, -1, true, true, "streamOgg:se.OGG", ""},
      {"streaming WAV", {{"SE.WAV", "w"}}, {}, -1, true, true, "streamWave:se.WAV", ""},
      {"no pack: snd folder", snd, {}, -1, false, true, "loadOgg:se.OGG", ""},
      {"pack index out of range: snd folder", snd, {{"SE.WAV", "packwv"}}, 3, false, true, "loadOgg:se.OGG", ""},
      {"the sound pack beats snd", snd, {{"SE.WAV", "packwv"}}, 0, false, true, "loadWaveHandle:packwv", ""},
      {"the sound pack decides", snd, {{"OTHER.WAV", "packwv"}}, 0, false, false, "", ""},
      {"WAV then Ogg in list order", {}, {{"X.OGG", "xxxxxx"}, {"SE.WAV", "packwv"}, {"SE.OGG", "packog"}}, 0,
       false, true, "loadWaveHandle:packwv", ""},
      {"Ogg entry", {}, {{"X.WAV", "xxxxxx"}, {"SE.OGG", "packog"}}, 0, false, true, "loadOggHandle:packog", ""},
      {"Ogg entry on a streaming channel", {}, {{"SE.OGG", "packog"}}, 0, true, false, "",
       "err|Packfile中のOggのストリーミング再生はできません|1"},
      {"found nowhere", {}, {}, -1, false, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Game game;
    FakeChannels fake;
    InstallFakeSound(fake);
    // The window becomes the owner of the streaming error box, hence the "|1" at the end of that
    // row's text.
    gFakeWindow = game.MakeWindow();
    for (const auto& [file, content] : c.loose) game.Write(file, content);
    std::unique_ptr<TPack> pack;
    if (!c.soundPack.empty()) pack = game.MakePack("voice.pak", c.soundPack);
    fake.pack = pack.get();
    fake.packIndex = c.packIndex;
    fake.streaming = c.streaming;
    EXPECT_EQ(LoadSoundFile(TString("se"), 2), c.ok);
    // The logged name has the spelling of the request with the loader's own extension, "se.OGG",
    // even where the file on disk is "SE.OGG".
    EXPECT_EQ(fake.calls.empty() ? "" : fake.calls[0], c.call);
    // No second loader may be tried after the first.
    EXPECT_LE(fake.calls.size(), 1u);
    std::vector<std::string> boxes = game.Boxes();
    EXPECT_EQ(boxes.empty() ? "" : boxes[0], c.box);
    // None of these rows streams from the pack, so neither a stream nor a handle may stay open in
    // it.
    if (pack) {
      EXPECT_EQ(pack->Stream(), nullptr);
      EXPECT_EQ(pack->Handle(), plat::kNoFile);
    }
  }
}

// A streaming channel goes on reading after the load returns, so it takes over the file handle
// instead of sharing the pack's.
TEST(LoadSoundFile, StreamingWaveFromAPackHandsTheHandleOver) {
  Game game;
  FakeChannels fake;
  InstallFakeSound(fake);
  std::unique_ptr<TPack> pack = game.MakePack("voice.pak", {{"X.WAV", "xxxxxx"}, {"SE.WAV", "packwv"}});
  fake.pack = pack.get();
  fake.packIndex = 0;
  fake.streaming = true;

  ASSERT_TRUE(LoadSoundFile(TString("SE"), 0));
  EXPECT_EQ(fake.calls.at(0), "streamWaveHandle:packwv");
  // The pack forgot the handle at once, so a second stream gets one of its own.
  EXPECT_EQ(pack->Handle(), plat::kNoFile);
  plat::FileHandle first = fake.handedOver;
  ASSERT_TRUE(LoadSoundFile(TString("X"), 1));
  // Both handles are open at the same time, so equal numbers would mean that the two streams share
  // one file position.
  EXPECT_NE(fake.handedOver, first);
  // F_GETFD fails on a closed descriptor, so this shows that the second load did not close the
  // first stream's handle.
  EXPECT_NE(::fcntl(first, F_GETFD), -1);
  plat::CloseFileHandle(first);  // the channels close their own
  plat::CloseFileHandle(fake.handedOver);
  // From here on the fake refuses the stream, and closing the handle falls to the loading side.
  fake.streamOpens = false;
  EXPECT_FALSE(LoadSoundFile(TString("X"), 1));
  // The failed hand-over closed the handle: the pack holds none and a new one can be opened.
  EXPECT_EQ(::fcntl(fake.offered, F_GETFD), -1);
  EXPECT_EQ(pack->Handle(), plat::kNoFile);
  ASSERT_TRUE(pack->Open(TPack::kHandleStream));
  pack->Close();
}

// Uses the real sound manager in place of the fakes, first with a file in the snd folder and then
// with a pack entry.
TEST(LoadSoundFile, DefaultLoadersFillTheChannelsOfGSound) {
  Game game;
  ASSERT_TRUE(CreateSoundManager(game.MakeWindow()));
  ASSERT_TRUE(gSound->CreateChannels(2));
  plat::WaveFormat format = fixtures::PcmFormat(1, 16, 22050);
  // 2205 frames at 22050 per second last 0.1 s, the length of 100 expected of both channels.
  std::vector<uint8_t> wave = fixtures::WaveFile(format, fixtures::Tone(format, 2205, 1000));  // 100 ms
  game.Write("snd/SE.WAV", std::string(wave.begin(), wave.end()));
  EXPECT_TRUE(LoadSoundFile(TString("se"), 0));
  EXPECT_EQ(gSound->Channel(0)->length, 100u);

  std::unique_ptr<TPack> pack =
      game.MakePack("voice.pak", {{"X.WAV", "xxxxxx"}, {"VOICE.WAV", std::string(wave.begin(), wave.end())}});
  // Starts from the real loaders and replaces only the two pack lookups, so the WAV data still
  // goes through the production path.
  TSoundLoaders loaders = DefaultSoundLoaders();
  loaders.soundPackIndex = [](int32_t) { return 0; };
  // Static, so that the lambda stored in the loaders can use it without a capture.
  static TPack* soundPack;
  soundPack = pack.get();
  loaders.soundPack = [](int32_t) { return soundPack; };
  SetSoundLoaders(loaders);
  EXPECT_TRUE(LoadSoundFile(TString("voice"), 1));
  EXPECT_EQ(gSound->Channel(1)->length, 100u);
  EXPECT_EQ(pack->Handle(), plat::kNoFile);
  EXPECT_FALSE(LoadSoundFile(TString("voice"), 5));  // no such channel
  // Released while the window it was created with still exists; the Game goes only at the end of
  // the test.
  ReleaseSoundManager();
}

TEST(FileHelpers, ExistsAndSize) {
  Game game;
  game.Write("A.DAT", "12345");
  game.Write("dir/x", "");
  TString folder(game.Folder());
  EXPECT_TRUE(FileExists(folder.ConcatText("a.dat")));
  EXPECT_EQ(GetFileSizeByName(folder.ConcatText("A.DAT")), 5);
  // The folder does exist on disk, but only a regular file counts.
  EXPECT_FALSE(FileExists(folder.ConcatText("dir")));
  EXPECT_EQ(GetFileSizeByName(folder.ConcatText("missing")), -1);
  EXPECT_FALSE(FileExists(folder.ConcatText("..\\A.DAT")));
}

TEST(FileHelpers, FilesOf2GiBAreRefused) {
  Game game;
  game.Write("BIG.QSB", "");
  // 1 << 31 is 2147483648, one more than a signed 32-bit size can hold. The shift is done in 64
  // bits because it would not fit an int.
  std::filesystem::resize_file(game.Native("BIG.QSB"), uint64_t{1} << 31);  // sparse
  TString big = TString(game.Folder()).ConcatText("BIG.QSB");
  EXPECT_TRUE(FileExists(big));
  // The same answer as for a missing file, so only FileExists tells the two apart.
  EXPECT_EQ(GetFileSizeByName(big), -1);
  EXPECT_FALSE(LoadQSBFile(TString("BIG")));
  // The file was found and then refused, so there is no message that it is missing.
  EXPECT_TRUE(game.Boxes().empty());
}

}  // namespace
