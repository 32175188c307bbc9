// The message-window commands: creation of the windows, their one-frame setters, redrawing a window
// and asking which window spoke last, and the replay of a window's voice.
#include "commands/msgbox_commands.h"

#include "base/message_box.h"
#include "graphics/layer_set.h"
#include "scenes/message_redraw.h"
#include "graphics/msg_box.h"
#include "script/command_table.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "script/text_expansion.h"
#include "scenes/voice.h"
#include "shell/window.h"

namespace {

// Operands come off in the reverse of their push order, so the order of the pops in each command
// below is part of its contract with the script.
int32_t PopInt() { return gScript->Pop().value; }
// Folds every non-zero operand, negative ones included, to 1.
uint8_t PopFlag() { return PopInt() != 0 ? 1 : 0; }
// The window operand, popped last since it is pushed first.
TMsgBox* PopBox() { return MsgBoxAt(PopInt()); }

// A window's one-byte switch.
int32_t SetFlag(uint8_t TMsgBox::*field) {
  // The flag is popped before the window, and both are popped even when the window does not exist,
  // so the operand stack stays balanced.
  uint8_t on = PopFlag();
  if (TMsgBox* box = PopBox()) box->*field = on;
  return FinishCommand();
}

// The member pointer picks which of the window's colours is written. Each component keeps its low
// 8 bits: 256 is stored as 0 and -1 as 255.
int32_t SetColor(uint8_t (TMsgBox::*color)[3]) {
  uint8_t b = static_cast<uint8_t>(PopInt());
  uint8_t g = static_cast<uint8_t>(PopInt());
  uint8_t r = static_cast<uint8_t>(PopInt());
  if (TMsgBox* box = PopBox()) {
    (box->*color)[0] = r;
    (box->*color)[1] = g;
    (box->*color)[2] = b;
  }
  return FinishCommand();
}

// Pushed as x, y, w, h and therefore read backwards. The pops are separate statements because
// their order must be fixed.
TSurfaceRect PopRect() {
  TSurfaceRect r;
  r.h = PopInt();
  r.w = PopInt();
  r.y = PopInt();
  r.x = PopInt();
  return r;
}

}  // namespace

int32_t CreateMsgBoxes() {
  MakeMsgBoxes(PopInt());
  return FinishCommand();
}

int32_t SetMsgBoxFont() {
  int32_t weight = PopInt();
  int32_t height = PopInt();
  // A face longer than the font record takes is cut there.
  char face[TMsgBox::kTextBufferSize] = {};
  // The face lies between the window and the height on the stack, so it is expanded before the
  // window is known and even if there is none.
  ExpandStringOperand(gScript->Pop(), face, sizeof face);
  if (TMsgBox* box = PopBox()) {
    box->glyph.SetFaceName(face);
    box->glyph.font.height = height;
    box->glyph.font.weight = weight;
  }
  return FinishCommand();
}

int32_t SetMsgBoxFontStyle() {
  uint8_t strikeOut = PopFlag();
  uint8_t underline = PopFlag();
  uint8_t italic = PopFlag();
  if (TMsgBox* box = PopBox()) {
    box->glyph.font.italic = italic;
    box->glyph.font.underline = underline;
    box->glyph.font.strikeOut = strikeOut;
  }
  return FinishCommand();
}

int32_t SetMsgBoxAntialias() {
  uint8_t grey = PopFlag();
  if (TMsgBox* box = PopBox()) box->glyph.glyphFormat = grey ? kGgoGray8Bitmap : kGgoBitmap;
  return FinishCommand();
}

int32_t SetMsgBoxGlyphPlacement() {
  uint8_t placement = PopFlag();
  if (TMsgBox* box = PopBox()) box->glyph.placement = placement;
  return FinishCommand();
}

int32_t SetMsgBoxShadow() { return SetFlag(&TMsgBox::shadowOn); }
// The colours reach the images when command 129 makes them again.
int32_t SetMsgBoxTextColor() { return SetColor(&TMsgBox::textColor); }
int32_t SetMsgBoxShadowColor() { return SetColor(&TMsgBox::shadowColor); }

int32_t SetMsgBoxShadowOffset() {
  int32_t dy = PopInt();
  int32_t dx = PopInt();
  if (TMsgBox* box = PopBox()) {
    box->shadowDx = dx;
    box->shadowDy = dy;
  }
  return FinishCommand();
}

// The text area is pushed after the layer rectangle, so it comes off first; swapping the two
// PopRect calls would exchange the rectangles without any error.
int32_t SetMsgBoxRects() {
  TSurfaceRect area = PopRect();
  TSurfaceRect layer = PopRect();
  if (TMsgBox* box = PopBox()) {
    box->layerRect = layer;
    box->textArea = area;
  }
  return FinishCommand();
}

int32_t SetMsgBoxCallbackFlag() {
  int32_t value = PopInt();
  if (TMsgBox* box = PopBox()) {
    // OnEnd runs while keepCallbacks still holds the old value and OnBegin once the new one is
    // stored, so the assignment has to stay between them.
    box->OnEnd();
    box->keepCallbacks = value;
    box->OnBegin();
  }
  return FinishCommand();
}

int32_t SetMsgBoxKinsoku() { return SetFlag(&TMsgBox::kinsoku); }
int32_t SetMsgBoxBracketIndent() { return SetFlag(&TMsgBox::bracketIndent); }
int32_t SetMsgBoxBackLog() { return SetFlag(&TMsgBox::backlogRecording); }

int32_t SetMsgBoxSpeed() {
  int32_t ms = PopInt();
  // The cast makes a negative operand a very long interval: -1 becomes 4294967295.
  if (TMsgBox* box = PopBox()) box->textSpeedTimer.SetInterval(static_cast<uint32_t>(ms));
  return FinishCommand();
}

int32_t SetMsgBoxVoiceChannel() {
  int32_t channel = PopInt();
  if (TMsgBox* box = PopBox()) box->voiceChannel = channel;
  return FinishCommand();
}

int32_t SetMsgBoxInstant() { return SetFlag(&TMsgBox::instant); }

int32_t SetMsgBoxSpacing() {
  int32_t lineGap = PopInt();
  int32_t charGap = PopInt();
  if (TMsgBox* box = PopBox()) {
    box->charGap = charGap;
    box->lineGap = lineGap;
  }
  return FinishCommand();
}

int32_t RedrawMsgBox() {
  // Popped all the same, since the window index lies beneath it.
  PopInt();  // not used
  int32_t w = PopInt();
  TMsgBox* box = MsgBoxAt(w);
  // A missing window or one with an empty page is not drawn, but the screen is presented in either
  // case.
  if (box && !box->pageText.IsEmpty()) DrawMessageLayer(w);
  PresentScreen();
  return FinishCommand();
}

int32_t UpdateMsgBoxColors() {
  if (TMsgBox* box = PopBox()) box->CreateSurfaces();
  return FinishCommand();
}

int32_t GetVoicedMsgBox() {
  // The operand is the number of the script variable that receives the answer, not a window.
  gScript->SetIntVar(PopInt(), gSystemState.settings.voicedMsgBox);
  return FinishCommand();
}

int32_t ReplayMsgBoxSound() {
  int32_t window = gScript->Pop().value;
  // An index outside the windows ends quietly; the error box is kept for a replay that fails on an
  // existing window, and the command finishes after it too.
  if (window < 0 || static_cast<size_t>(window) >= gMsgBoxes.size()) return FinishCommand();
  if (!ReplayMsgBoxVoice(gMsgBoxes[static_cast<size_t>(window)])) {
    ShowBox(MainWindowHandle(), SJ("Voice再生に失敗 in ReplayMsgBoxSound()"), "error");
  }
  return FinishCommand();
}
