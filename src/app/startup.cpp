// The program itself: the single-instance guard, start-up of every global object in a fixed order,
// the main loop, and the release of everything in a fixed order.
#include "app/startup.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "base/message_box.h"
#include "base/pack.h"
#include "base/random.h"
#include "base/resource.h"
#include "script/script_files.h"
#include "base/startup_config.h"
#include "base/tstring.h"
#include "forms/message_form.h"
#include "graphics/image_readers.h"
#include "graphics/layer_set.h"
#include "graphics/msg_box.h"
#include "scenes/message_windows.h"
#include "platform/instance_lock.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "save/common_data.h"
#include "commands/save_commands.h"
#include "save/save_folder.h"
#include "save/slot_screen.h"
#include "scenes/backlog.h"
#include "scenes/choice_menu.h"
#include "scenes/clickable_map.h"
#include "scenes/system_buttons.h"
#include "script/frame_driver.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "shell/display_mode.h"
#include "shell/input_manager.h"
#include "shell/window.h"
#include "sound/movie.h"
#include "script/sound_channels.h"
#include "sound/sound_manager.h"

// Points at the lock on ProgramMain's stack, so it is set only while that function runs and is
// cleared before it returns.
plat::InstanceLock* gInstanceMutex = nullptr;

namespace {

constexpr const char* kMutexName = "Pelmar Corvane";
constexpr const char* kInitialTitle = "Corvane ver1.0";
constexpr const char* kWindowClass = "CRVN";
const char* const kDefaultPacks[3] = {"crvnbody1", "crvnbody2", "crvnbody3"};

std::vector<std::string>* gTrace = nullptr;
int gFailingSurface = -1;

void Trace(const char* what) {
  if (gTrace) gTrace->push_back(what);
}

bool Fail(const char* textSjis) {
  ShowBox(plat::kNoWindow, textSjis, "error");
  return false;
}

// Frees one object and nulls its pointer. A null pointer is skipped without a trace entry, so the
// shutdown can run after a start-up that stopped partway.
template <typename T>
void Release(T*& object, const char* name) {
  if (!object) return;
  delete object;
  object = nullptr;
  Trace(name);
}

// Releases a group of objects under one trace entry.
template <typename T>
void ReleaseEach(std::initializer_list<T**> objects, const char* name) {
  // One entry stands for the group if at least one member existed; deleting the null ones does
  // nothing.
  bool any = false;
  for (T** object : objects) {
    any = any || *object;
    delete *object;
    *object = nullptr;
  }
  if (any) Trace(name);
}

// Fills the three pack slots. Without a configured path they are the default packs in the program
// folder, and one that is not valid stays in its slot with no list loaded and does not stop the
// start. A configured path must exist, or the start ends with a box.
bool OpenPacks() {
  if (gConfig->packPath.IsEmpty()) {
    for (int i = 0; i < 3; ++i) {
      gPacks[i] = new TPack(TString(gConfig->programFolder.ConcatText(kDefaultPacks[i])));
      if (gPacks[i]->IsValid()) gPacks[i]->LoadList();
    }
    return true;
  }
  if (!FileExists(gConfig->packPath)) {
    std::string text(SJ("パックファイル"));
    text.append(gConfig->packPath.View()).append(SJ("がみつかりません"));
    return Fail(text.c_str());
  }
  // All three slots open the same file, but each has its own TPack and so its own current entry
  // and stream.
  for (TPack*& pack : gPacks) {
    pack = new TPack(gConfig->packPath);
    if (pack->IsValid()) pack->LoadList();
  }
  return true;
}

// The scenes and the screen images, attached to each other and to the window's paint handler.
bool CreateScenes() {
  gNormalScene = new TLayerSet;
  Trace("gNormalScene");
  gRClickScene = new TLayerSet;
  Trace("gRClickScene");
  TDIBSurface** surfaces[] = {&gScreen, &gWorkSurface, &gOldScreen, &gCleanSurface, &gThumbnailSurface};
  // The objects all exist before the first Create, so a failure below leaves no pointer unset.
  // gThumbnailSurface gets no size here.
  for (TDIBSurface** s : surfaces) *s = new TDIBSurface;
  int index = 0;
  for (TDIBSurface* s : {gScreen, gWorkSurface, gOldScreen, gCleanSurface}) {
    // The index counts up on each turn: a gFailingSurface of 2 stops at gOldScreen, the third,
    // before its Create is called.
    if (index++ == gFailingSurface || !s->Create(gSystemState.screenWidth, gSystemState.screenHeight, 24)) {
      return Fail(SJ("画面サーフェス生成に失敗"));
    }
  }
  Trace("surfaces");
  gNormalScene->Attach(gScreen, gWorkSurface, gOldScreen);
  gRClickScene->Attach(gScreen, gWorkSurface, gOldScreen);
  gMainWindow->screenSurface = gScreen;
  return true;
}

}  // namespace

void SetLifecycleTrace(std::vector<std::string>* trace) { gTrace = trace; }

void SetFailingScreenSurface(int index) { gFailingSurface = index; }

// Creates the global objects in order of need: the packs take their path from gConfig, the window
// its size from gSystemState, and the sound manager the window's handle. A false return leaves
// what was made in place, and the caller has to run ReleaseSystem.
bool InitSystem() {
  InstallImageReaders();
  gDisplayMode = new TDisplayMode;
  Trace("gDisplayMode");
  gConfig = new TStartupConfig;
  gConfig->LoadINF();
  Trace("gConfig");
  if (gConfig->mmx == 0) return Fail(SJ("MMX機能が搭載されていません。起動を中止します"));
  if (!OpenPacks()) return false;
  Trace("gPacks");
  ResetSystemState();
  ResetFrameDriver();
  gChoiceMenu.Clear();
  Trace("gSystemState");
  gMainWindow = new TMainWindow;
  // From here on boxes show in the game window, once it exists.
  SetInWindowBoxes(ShowMessageForm);
  if (!CreateMainWindow()) return false;
  Trace("gMainWindow");
  if (!CreateSoundManager(gMainWindow->handle)) return false;
  Trace("gSound");
  if (!CreateScenes()) return false;
  gSystemButtons.Reset();
  gBackLog.Create();
  Trace("gBackLog");
  gScene = gNormalScene;
  ResetClickableMaps();
  gSaveLoadMap = TSaveLoadClickableMap();
  InstallSceneServices();
  SeedRandomGenerator(static_cast<uint64_t>(plat::clock().UnixTime()));
  return true;
}

bool CreateMainWindow() {
  std::strcpy(gSystemState.windowTitle, kInitialTitle);
  // Horizontal and vertical redraw, byte-aligned client area.
  constexpr uint32_t kClassStyle = 0x0002 | 0x0001 | 0x1000;
  if (!RegisterBaseWindowClass(kWindowClass, nullptr, kClassStyle, "MAINICON", plat::Cursor::kArrow, 0)) {
    return Fail(SJ("WindowClassレジストに失敗"));
  }
  plat::WindowSystem& ws = plat::windows();
  plat::Rect outer = ws.AdjustForFrame(
      plat::Rect{0, 0, gSystemState.screenWidth, gSystemState.screenHeight}, kWindowedStyle);
  // Centres the outer frame, not the client area: an outer width of 806 on a screen 1280 wide
  // gives x = 237.
  int32_t x = (ws.ScreenWidth() - outer.Width()) / 2;
  int32_t y = (ws.ScreenHeight() - outer.Height()) / 2;
  if (!gMainWindow->Create(kWindowClass, gSystemState.windowTitle, kWindowedStyle, x, y,
                           outer.Width(), outer.Height())) {
    return Fail(SJ("Window生成に失敗"));
  }
  ws.Show(gMainWindow->handle, plat::ShowCommand::kShow);
  return true;
}

// Needs gConfig from InitSystem for the save data version. gScript is made first and stays
// allocated when a later step fails; ReleaseSystem then frees it.
bool StartScript() {
  gScript = new TQSBMachine;
  Trace("gScript");
  if (!LoadVOLAMEMFile()) return Fail(SJ("VOLAMEM.QSIセットに失敗"));
  if (!LoadQSBFile(TString("INIT"))) return Fail(SJ("INIT.QSBの読み込みに失敗"));
  gScript->scriptName.Assign("INIT");
  gScript->saveFolder = SaveFolder();
  if (!gScript->LoadCommonData(gConfig->saveDataVerStr)) {
    return Fail(SJ("SAVE__.CRVの読み込みに失敗。メモリ情報が不正です。"));
  }
  return true;
}

// Also runs after a failed start, so objects are tested before their release. The order matters: a
// pointer to a shared object is cleared before that object is deleted.
void ReleaseSystem() {
  if (gMovie) {
    ReleaseMovie();
    Trace("gMovie");
  }
  // A load cut short between its two steps still holds its body.
  if (gSaveHeader) {
    FreeSaveHeader();
    Trace("gSaveHeader");
  }
  if (gSaveRecord) {
    FreeSaveRecord();
    Trace("gSaveRecord");
  }
  if (gSaveBuffers) {
    FreeSaveBuffers();
    Trace("gSaveBuffers");
  }
  if (gBackLog.Exists()) {
    gBackLog.Release();
    Trace("gBackLog");
  }
  if (gSoundPacks.Exists()) {
    ReleaseSoundPacks();
    Trace("gSoundPacks");
  }
  if (gSoundChannels.Exists()) {
    ReleaseSoundChannels();
    Trace("gSoundChannels");
    Trace("gSoundFades");
  }
  if (!gMsgBoxes.empty()) {
    ReleaseMsgBoxes();
    Trace("gMsgBoxes");
  }
  // The window outlives the surfaces, so it must not keep a pointer to a freed one.
  if (gMainWindow) gMainWindow->screenSurface = nullptr;
  ReleaseEach({&gScreen, &gWorkSurface, &gOldScreen, &gCleanSurface, &gThumbnailSurface}, "surfaces");
  Release(gScript, "gScript");
  // gScene owns nothing and can point at a scene deleted below, so it is cleared rather than
  // deleted.
  gScene = nullptr;
  Release(gRClickScene, "gRClickScene");
  Release(gNormalScene, "gNormalScene");
  if (gSound) {
    ReleaseSoundManager();
    Trace("gSound");
  }
  Release(gInput, "gInput");
  Release(gDisplayMode, "gDisplayMode");
  ReleaseEach({&gPacks[0], &gPacks[1], &gPacks[2]}, "gPacks");
  Release(gConfig, "gConfig");
  Release(gMainWindow, "gMainWindow");
  FreeChannelSettings();
}

bool RunMainLoopPass() {
  bool quit = false;
  plat::WindowSystem& ws = plat::windows();
  plat::Event event;
  while (ws.PollEvent(event)) {
    if (event.type == plat::EventType::kQuit) {
      // The quit is only noted here: the rest of the queue is still handled and a last frame runs
      // before the loop ends.
      quit = true;
      continue;
    }
    if (event.type == plat::EventType::kTerminate) {
      // Asked by the system: end on the normal path, without the close question.
      if (gMainWindow) gMainWindow->Destroy();
      continue;
    }
    if (TBaseWindow* window = TBaseWindow::FromHandle(event.window)) window->Dispatch(event);
  }
  RunFrame();
  // Asked for after the events and the frame, since the window may have been destroyed in between.
  plat::WindowHandle main = MainWindowHandle();
  if (main != plat::kNoWindow) ws.Present(main);
  return quit;
}

void RunMainLoop() {
  if (MainWindowHandle() != plat::kNoWindow) plat::windows().SetForeground(MainWindowHandle());
  while (!RunMainLoopPass()) {
  }
}

int ProgramMain(int argc, const char* const* argv) {
  plat::ProgramLocation location;
  std::string error;
  if (!plat::LocateProgram(argc, argv, location, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  plat::SetProgramLocation(location);

  plat::InstanceLock lock;
  // Only a lock held elsewhere ends the program here, without a box and before InitSystem makes
  // anything; other results let the start go on.
  if (lock.Acquire(kMutexName) == plat::LockResult::kHeldElsewhere) return 1;
  gInstanceMutex = &lock;

  if (!InitSystem() || !StartScript()) {
    // Nothing is written; everything made so far is released, the display mode restored.
    ReleaseSystem();
    gInstanceMutex = nullptr;
    return 1;
  }
  RunMainLoop();
  // Comes before ReleaseSystem, while gScript and gConfig still exist. The lock stays in scope
  // until the return, after everything is released.
  SaveCommonDataOrShowBox();
  ReleaseSystem();
  gInstanceMutex = nullptr;
  return 0;
}
