// Showing a message of the script in a message window (44), and hiding the windows until a click
// (60).
#include "scenes/message_flow.h"

#include <algorithm>

#include "base/message_box.h"
#include "graphics/layer_set.h"
#include "graphics/msg_box.h"
#include "scenes/message_windows.h"
#include "scenes/screen_redraw.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "scenes/backlog.h"
#include "scenes/rclick.h"
#include "scenes/system_buttons.h"
#include "scenes/wait_icons.h"
#include "script/command_table.h"
#include "script/frame_driver.h"
#include "script/int_operand.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "script/text_expansion.h"
#include "shell/input_manager.h"
#include "shell/window.h"
#include "scenes/voice.h"

namespace {

// Words of gCommand.data while 44 runs.
constexpr int kWindowWord = 0;
constexpr int kVoiceModeWord = 1;
constexpr int kMessageWord = 2;
constexpr int kReadWord = 3;
// Tick counts are unsigned; this word and the next hold them as signed values and are cast back
// before use.
constexpr int kAutoDeadlineWord = 4;
constexpr int kVoiceStartWord = 5;
constexpr int kVolumeVariableWord = 6;

// The mode also goes to StartVoice as it is, so these values cannot be renumbered here alone.
constexpr int32_t kNoVoice = 0;
constexpr int32_t kVoice = 1;
constexpr int32_t kVoiceWithVariable = 2;

// Shares its switches with the kNextChar codes, so it must differ from all of them.
constexpr int32_t kPageWaitCode = 2;
constexpr size_t kExpandBufferSize = 1024;

// ---- the screen ----

// The window's layer rectangle of the screen image to the main window.
void ShowWindowRect(const TMsgBox& box) {
  if (gScreen) gScreen->BltRectToDC(MainWindowHandle(), box.layerRect);
}

// Puts the composed scene back under the window's layer rectangle.
void RestoreWindowRect(const TMsgBox& box) {
  if (gScreen && gWorkSurface) gScreen->CopySameRectFrom(*gWorkSurface, box.layerRect);
}

// ---- settings and input ----

int32_t SettingValue(int32_t TSettingSlots::*slot) {
  // The slot holds the number of a persistent variable, not the setting itself, so the value takes
  // a second lookup.
  return gScript->GetPersistentInt(gSystemState.settings.*slot);
}

bool IsSkipping() {
  return (gInput && IsSkipHeld()) || gSystemState.settings.skipMode != 0;
}

// Taken once when the message starts, so the answer stays the same until the message ends.
bool IsRead() { return gCommand.data[kReadWord] != 0; }

bool MayBeSkipped() {
  // With the skip key held, an unread message and the unread setting at 0, this is false and the
  // text runs at its normal pace.
  return IsSkipping() && (SettingValue(&TSettingSlots::skipUnreadVar) != 0 || IsRead());
}

// An unread message stops skipping unless unread messages may be skipped too.
void StopSkippingIfUnread() {
  if (!IsRead() && SettingValue(&TSettingSlots::skipUnreadVar) == 0) {
    // Only the mode can be switched off; a held key stays held, and MayBeSkipped turns it down for
    // such a message.
    gSystemState.settings.skipMode = 0;
  }
}

// A negative wheel value counts the same as releasing the decide button.
bool IsAdvance() { return gInput && (IsDecideReleased() || gInput->currentWheel < 0); }

// ---- the message ----

// The message's window; null when the index names none, also when the windows were made anew
// while the message was suspended.
TMsgBox* Window() { return MsgBoxAt(gCommand.data[kWindowWord]); }

bool HasVoice() { return gCommand.data[kVoiceModeWord] != kNoVoice; }

// The voice channel is known only through the window, so without one no voice is stopped, but the
// message is still marked as read.
int32_t FinishMessage() {
  const TMsgBox* box = Window();
  if (box && HasVoice()) {
    StopVoiceAtEnd(box->voiceChannel, SettingValue(&TSettingSlots::voiceStopVar));
  }
  gScript->SetPersistentFlag(gCommand.data[kMessageWord], 1);
  return FinishCommand(0);
}

// The page wait: the auto-mode deadline when auto mode is on now, then step 2.
int32_t EnterPageWait(const TMsgBox& box) {
  if (gSystemState.settings.autoMode) {
    // The time grows with the text: 40 characters at a setting of 50 give 2000 ms. The product is
    // made in 64 bits and clamped, so neither a negative setting nor a huge one wraps in the cast.
    int64_t charTime = int64_t{box.drawnCount} * SettingValue(&TSettingSlots::autoWaitVar);
    charTime = std::clamp<int64_t>(charTime, 0, UINT32_MAX);
    uint32_t voiceStart = static_cast<uint32_t>(gCommand.data[kVoiceStartWord]);
    gCommand.data[kAutoDeadlineWord] = static_cast<int32_t>(AutoDeadline(
        plat::TickCount(), static_cast<uint32_t>(charTime), box.voiceChannel, voiceStart));
  }
  gCommand.step = kMessageFlowWaitClick;
  return 0;
}

// A page turned by a new-page code or a full page: it goes to the backlog and the window's
// rectangle gets the scene back. The flush shows the full page before the restore.
void TurnPage(TMsgBox& box, bool showFirst) {
  // The page's text must go to the backlog before OnNewPage starts the next page.
  if (box.backlogRecording) gBackLog.Add(gCommand.data[kWindowWord], box.pageText);
  box.OnNewPage();
  // In the output step the finished page is already on screen, so there the scene is restored
  // first and then the emptied rectangle is shown.
  if (showFirst) ShowWindowRect(box);
  RestoreWindowRect(box);
  if (!showFirst) ShowWindowRect(box);
}

// A new line; when it leaves no room, the window starts the next page by itself, and that page
// turns like any other.
void NewLine(TMsgBox& box, bool showFirst) {
  // Copied beforehand because OnNewLine may already start the next page; it returns 0 when the
  // line still fits, and then nothing turns.
  TString page = box.backlogRecording ? box.pageText : TString();
  if (box.OnNewLine() == 0) return;
  if (box.backlogRecording) gBackLog.Add(gCommand.data[kWindowWord], page);
  if (showFirst) ShowWindowRect(box);
  RestoreWindowRect(box);
  if (!showFirst) ShowWindowRect(box);
}

// Lays the text out without delay up to a page wait or its end.
int32_t MessageFlowFlush() {
  TMsgBox* box = Window();
  if (!box) return FinishMessage();
  // The whole page is laid out within one call and shown once at its end. The loop is left only by
  // the page-wait and end codes.
  for (;;) {
    switch (int32_t code = box->OnNextChar()) {
      case kNextCharDrawn: break;
      case kNextCharNewLine: NewLine(*box, true); break;
      case kNextCharNewPage: TurnPage(*box, true); break;
      case kPageWaitCode: ShowWindowRect(*box); return EnterPageWait(*box);
      case kNextCharEnd: ShowWindowRect(*box); return FinishMessage();
      default: (void)code; break;
    }
  }
}

int32_t BadOperands() {
  ShowBox(MainWindowHandle(), SJ("引数が不正です in MessageFlowReady()"), "error");
  return FailCommand();
}

}  // namespace

// Operands come off in the reverse of their push order, and n tells which of the optional ones are
// there, so it must be read before the voice and its variable.
int32_t MessageFlowReady() {
  int32_t* data = gCommand.data;
  data[kMessageWord] = gScript->Pop().value;
  // Read before FinishMessage sets the same flag, so a first showing counts as unread throughout.
  data[kReadWord] = gScript->GetPersistentFlag(data[kMessageWord]) != 0 ? 1 : 0;
  int32_t n = gScript->Pop().value;
  data[kVoiceModeWord] = n == 4 ? kVoiceWithVariable : n == 3 ? kVoice : kNoVoice;
  TQSBValue text = gScript->Pop();
  TQSBValue voice{};
  if (HasVoice()) voice = gScript->Pop();
  data[kVolumeVariableWord] = -1;
  if (data[kVoiceModeWord] == kVoiceWithVariable) {
    TQSBValue variable = gScript->Pop();
    // The operand has to be a reference, because its value is kept as the number of the variable,
    // not as a volume.
    if (variable.type != kValPersistentIntRef) return BadOperands();
    data[kVolumeVariableWord] = variable.value;
  }
  if (!PopIntValue(data[kWindowWord])) return BadOperands();

  TMsgBox* box = Window();
  int32_t channel = box ? box->voiceChannel : -1;
  if (HasVoice()) {
    char name[kExpandBufferSize] = {};
    ExpandStringOperand(voice, name, sizeof name);
    TVoiceRegistration registration;
    LoadVoice(channel, name, data[kVolumeVariableWord], registration);
    // Tells which window spoke last; a message without voice sets it to -1.
    gSystemState.settings.voicedMsgBox = data[kWindowWord];
    if (box) {
      box->voiceFileName = TString(name);  // an empty name clears the last one
      // The pen is read before any character of this message is laid out, so it marks where the
      // message begins, with y counted from the top of the text area.
      gBackLog.AddVoice(box->penX, box->penY - box->textArea.y, registration);
    }
  } else {
    gSystemState.settings.voicedMsgBox = -1;
    if (box) box->voiceFileName.Clear();
  }
  // Without its window the message has nothing to show: it counts as shown at once.
  if (!box) return FinishMessage();

  char expanded[kExpandBufferSize] = {};
  ExpandStringOperand(text, expanded, sizeof expanded);
  box->SetText(expanded);
  ResetWaitIconFrame(kPageWaitIcon);
  // MayBeSkipped asks about the skip key, so the input must be fresh here.
  ReadInputIfActive();

  // Tested before StartVoice, so a skipped message has its voice loaded and listed but not
  // started.
  if (MayBeSkipped()) {
    gCommand.step = kMessageFlowSkip;
    return 0;
  }
  if (HasVoice()) {
    data[kVoiceStartWord] = static_cast<int32_t>(
        StartVoice(channel, SettingValue(&TSettingSlots::voiceStopVar), data[kVoiceModeWord],
                   data[kVolumeVariableWord]));
  }
  // Comes after StartVoice, so text shown at once is still spoken.
  if (box->instant || SettingValue(&TSettingSlots::instantTextVar) != 0) {
    gCommand.step = kMessageFlowSkip;
    return 0;
  }
  RedrawAnimatedLayers(false);
  gCommand.step = kMessageFlowOutput;
  return 0;
}

int32_t MessageFlowOutput() {
  TMsgBox* box = Window();
  if (!box) return FinishMessage();
  // Line and page codes are handled within the same call; only a drawn character, a page wait or
  // the end gives the frame back.
  for (;;) {
    switch (int32_t code = box->OnNextChar()) {
      case kNextCharDrawn:
        ShowWindowRect(*box);
        gCommand.step = kMessageFlowWaitChar;
        return 0;
      case kNextCharNewLine: NewLine(*box, false); break;
      case kPageWaitCode: return EnterPageWait(*box);
      case kNextCharNewPage: TurnPage(*box, false); break;
      case kNextCharEnd: return FinishMessage();
      default: (void)code; break;
    }
  }
}

int32_t MessageFlowWaitChar() {
  RedrawAnimatedLayers(false);
  ReadInputIfActive();
  // The flush runs right here instead of through the skip step, so the page fills in the same
  // frame as the click.
  if (IsAdvance() || MayBeSkipped()) return MessageFlowFlush();
  StopSkippingIfUnread();
  TMsgBox* box = Window();
  if (!box) return FinishMessage();
  // The next character comes only when the window's speed timer ticks; until then the step
  // repeats.
  if (box->textSpeedTimer.Tick()) gCommand.step = kMessageFlowOutput;
  plat::Sleep(1);
  return 0;
}

int32_t MessageFlowWaitClick() {
  ReadInputIfActive();
  bool autoMode = gSystemState.settings.autoMode != 0;
  // In auto mode skipping, system buttons and the cancel button are all passed over, and only the
  // deadline ends the wait.
  if (!autoMode) {
    if (MayBeSkipped()) {
      gCommand.step = kMessageFlowSkip;
      return 0;
    }
    StopSkippingIfUnread();
    // The step stays at the click wait, so after the button's script returns the message waits on
    // the same page.
    if (ProcessSystemButton()) {
      RestoreWaitIcon(kPageWaitIcon);
      return 1;
    }
    if (IsCancelReleased()) {
      if (CancelOpensRClickMenu()) {
        // If the menu cannot be opened now, the wait simply goes on.
        if (ReadyToJumpRClickProcess(true)) return 1;
      } else {
        HideMessageLayers();
        gCommand.step = kMessageFlowHidden;
        return 0;
      }
    }
  }
  RedrawAnimatedLayers(false);
  int32_t icon = autoMode ? kAutoWaitIcon : kPageWaitIcon;
  AnimateWaitIcon(icon);
  // The unsigned difference read as signed survives the wrap of the tick count: a deadline of
  // 4294967290 and a present tick of 10 give 16, so the time is up.
  bool ends = autoMode ? static_cast<int32_t>(plat::TickCount() -
                                              static_cast<uint32_t>(gCommand.data[kAutoDeadlineWord])) >= 0
                       : IsAdvance();
  if (ends) {
    // The setting is read again here, so changing it during the wait affects the text that
    // follows.
    gCommand.step = SettingValue(&TSettingSlots::instantTextVar) != 0 ? kMessageFlowSkip
                                                                      : kMessageFlowOutput;
    RestoreWaitIcon(icon);
  }
  plat::Sleep(1);
  return 0;
}

int32_t MessageFlowSkip() { return MessageFlowFlush(); }

// Passes the step to go back to, as hiding is entered only from the click wait.
int32_t MessageFlowHidden() { return WaitForUnhide(kMessageFlowWaitClick); }
