// The message-window commands: creation of the windows, their one-frame setters, redrawing a
// window, asking which window spoke last and replaying a window's voice. Each pops its operands,
// changes the window and finishes with 0; an index outside the current windows changes nothing.
#pragma once
#include <cstdint>

#include "scenes/message_windows.h"

int32_t CreateMsgBoxes();            // 29: n
int32_t SetMsgBoxFont();             // 30: w, face, height, weight
int32_t SetMsgBoxFontStyle();        // 31: w, italic, underline, strikeout
int32_t SetMsgBoxAntialias();        // 32: w, flag
int32_t SetMsgBoxGlyphPlacement();   // 33: w, flag
int32_t SetMsgBoxShadow();           // 34: w, flag
int32_t SetMsgBoxTextColor();        // 35: w, r, g, b
int32_t SetMsgBoxShadowColor();      // 36: w, r, g, b
int32_t SetMsgBoxShadowOffset();     // 37: w, dx, dy
int32_t SetMsgBoxRects();            // 38: w, lx, ly, lw, lh, ax, ay, aw, ah
int32_t SetMsgBoxCallbackFlag();     // 39: w, value
int32_t SetMsgBoxKinsoku();          // 40: w, flag
int32_t SetMsgBoxBracketIndent();    // 41: w, flag
int32_t SetMsgBoxBackLog();          // 42: w, flag
int32_t SetMsgBoxSpeed();            // 43: w, ms
int32_t SetMsgBoxVoiceChannel();     // 52: w, channel
int32_t SetMsgBoxInstant();          // 53: w, flag
int32_t SetMsgBoxSpacing();          // 75: w, charGap, lineGap
int32_t RedrawMsgBox();              // 128: w, ignored
int32_t UpdateMsgBoxColors();        // 129: w
int32_t ReplayMsgBoxSound();         // 112: w
int32_t GetVoicedMsgBox();           // 133: var
