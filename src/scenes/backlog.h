// The backlog: the last pages that message windows showed, each with the voices that started on
// it, and the viewer that draws them again through a window of its own and replays their voices.
//
// The message flow registers each voice as pending when its message starts (AddVoice) and hands
// every finished page over (Add), which takes the pending voices along. The viewer (82) draws as
// many recent pages as its display window's text area holds, bottom-up from the newest one the
// scroll position leaves, with a replay button beside each voice.
//
// The voice sets and entries keep fixed-width fields, as the saved game stores them. Main thread
// only.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "base/tstring.h"
#include "graphics/clip.h"
#include "scenes/voice.h"

constexpr int32_t kBackLogVoiceCount = 8;
constexpr int32_t kBackLogEntryCount = 50;
constexpr size_t kBackLogTextSize = 1024;
constexpr size_t kBackLogFileSize = 64;

struct TBackLogPosition {
  int32_t x = -1;
  int32_t y = -1;  // relative to the top of the window's text area
};

// The voices of one page: up to eight, with the channel's levels when each was registered.
struct TBackLogVoices {
  int32_t count = 0;
  int32_t channel[kBackLogVoiceCount] = {};
  int32_t volume[kBackLogVoiceCount] = {};  // hundredths of a decibel
  int32_t pan[kBackLogVoiceCount] = {};
  int32_t volumeVariable[kBackLogVoiceCount] = {};  // a persistent int, -1 none
  TBackLogPosition position[kBackLogVoiceCount];    // the window's pen when the message started
  char file[kBackLogVoiceCount][kBackLogFileSize] = {};
};

// One page: the window that showed it and the text it recorded, ending with the new-page code.
struct TBackLogEntry {
  int32_t window = 0;
  char text[kBackLogTextSize] = {};
  TBackLogVoices voices;
};

struct TBackLogVoiceButton {
  TSurfaceRect rect;
  int32_t channel = -1;
  int32_t volume = 0;
  int32_t pan = 0;
  int32_t volumeVariable = -1;
  char file[kBackLogFileSize] = {};
};

// The replay buttons of the page on screen.
class TBackLogVoiceButtons {
 public:
  // A null file gives a button that replays nothing (channel -1, no variable, empty name).
  void Add(const TSurfaceRect& rect, const char* file, int32_t channel, int32_t volume, int32_t pan,
           int32_t volumeVariable);
  // No buttons, none selected.
  void Clear();
  // Button n, or null when n is not below the count.
  const TBackLogVoiceButton* GetAt(int32_t n) const;
  int32_t Count() const { return static_cast<int32_t>(buttons_.size()); }

  int32_t selected = -1;

 private:
  std::vector<TBackLogVoiceButton> buttons_;
};

class TBackLog {
 public:
  // Made empty at start-up, with the viewer's settings at their defaults; released at shutdown.
  void Create();
  void Release();
  bool Exists() const { return exists_; }

  // Registers the voice of a message whose window's pen was at (x, y) of its text area; false,
  // keeping nothing, when eight voices are already pending.
  bool AddVoice(int32_t x, int32_t y, const TVoiceRegistration& voice);
  // A finished page of window `window` becomes the newest entry with the pending voices, which
  // are then emptied; a page of only the new-page code is not kept. Past 50 entries the oldest
  // goes. The cursor is not moved.
  void Add(int32_t window, const TString& pageText);
  // No entries, the cursor reset and the pending voices emptied.
  void Clear();
  // Empties the pending voices.
  void ClearVoices();
  // Puts the cursor on the entry n steps older than the newest; false, changing nothing, when n
  // is not below the count.
  bool SeekTo(int32_t n);
  // The entry at the cursor; null when the backlog is empty.
  const TBackLogEntry* Cursor() const;
  // Entry n counted from the newest (0), or null when n is not below the count.
  const TBackLogEntry* GetAt(int32_t n) const;
  int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
  // Position of the cursor counted from the newest entry (1 = newest); 0 before any seek.
  int32_t CursorIndex() const { return cursorIndex_; }

  int32_t displayWindow = 0;    // the window the viewer draws through (80)
  int32_t backgroundLayer = 0;  // the layer under the viewer's page (80)
  TBackLogVoices pending;       // registered since the last page was added
  int32_t iconLayer = 0;        // the layer whose image holds the replay icon (81)
  int32_t iconSourceX = 0;      // the normal look; the highlighted one lies one icon width right
  int32_t iconSourceY = 0;
  int32_t iconWidth = 0;
  int32_t iconHeight = 0;
  TBackLogVoiceButtons buttons;

 private:
  std::deque<TBackLogEntry> entries_;  // newest first
  int32_t cursorIndex_ = 0;
  bool exists_ = false;
};

extern TBackLog gBackLog;

// The viewer's scroll position (the number of newest entries the page skips) and the index,
// counted from 0 at the newest entry, of the oldest entry on the page, or the count when the
// backlog's oldest entry is on it. Not saved.
extern int32_t gBackLogScroll;
extern int32_t gBackLogLastIndex;

// Draws the page at the scroll position onto the screen image and shows it.
void RenderBackLogPage();

// The page one entry newer or older, drawn again; nothing at either end.
void ScrollBackLogPageNewer();
void ScrollBackLogPageOlder();

// The viewer's steps (82): it opens on the newest page, holding the display window's page aside
// (nothing, and finishes, when the backlog is empty or the window is gone); it follows the
// buttons, the wheel and the keys until a right click or Escape; it closes, giving the window its
// page back and showing the game screen again.
int32_t BackLogReady();
int32_t BackLogProcess();
int32_t BackLogClose();
