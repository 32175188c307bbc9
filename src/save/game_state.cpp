// Capture and restore of the whole game state: between the live objects and the three objects of a
// save body (save/save_body.h).
#include "save/game_state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/startup_config.h"
#include "base/tstring.h"
#include "graphics/layer_set.h"
#include "graphics/msg_box.h"
#include "platform/audio.h"
#include "platform/platform.h"
#include "save/rcmenu_snapshot.h"
#include "scenes/choice_menu.h"
#include "scenes/message_windows.h"
#include "scenes/system_buttons.h"
#include "sound/sound_manager.h"

namespace {

// ---- Texts. A live text longer than its field is cut at a character boundary; a field read
// back is zero-terminated within its width.

template <size_t N>
void PutText(char (&field)[N], std::string_view text) {
  // The zero fill ends the text and also keeps stale bytes out of the save. It runs before the
  // copy, so `text` must not point into `field`. One byte is held back for the terminator: in a
  // field of 8, four double-byte characters are cut to three, 6 bytes, since the limit is 7.
  std::memset(field, 0, N);
  if (!text.empty()) std::memcpy(field, text.data(), SJISPrefixLength(text, N - 1));
}

template <size_t N>
std::string_view FieldText(const char (&field)[N]) {
  // Reads at most N - 1 bytes, so a field filled to its end without a zero still gives a bounded
  // text. The view points into the field and must not outlive it.
  return std::string_view(field, strnlen(field, N - 1));
}

// Empties the string for an empty field, else assigns it.
template <size_t N>
void TakeText(TString& to, const char (&field)[N]) {
  std::string_view text = FieldText(field);
  if (text.empty()) {
    to.Clear();
  } else {
    to.Assign(text);
  }
}

// Counts can come from a file; a negative one cast straight to size_t would become a huge size, so
// it is taken as zero here.
size_t Positive(int32_t count) { return count > 0 ? static_cast<size_t>(count) : 0; }

// Gives null for zero elements, which the restoring functions test for. The elements are
// value-initialised, so entries a capture leaves unfilled hold zeros or their type's defaults, not
// stray memory.
template <class T>
std::unique_ptr<T[]> MakeArray(size_t n) {
  return n > 0 ? std::make_unique<T[]>(n) : nullptr;
}

// ---- System state and setting slots.

void CaptureSystemState(TSaveRecord& r) {
  // The head goes through its serialised form and back, so exactly the fields that the format
  // carries are copied. The setting slots are then filled one by one.
  r.system = TSystemState{};
  uint8_t head[kSystemStateHeadSize];
  SerializeSystemStateHead(gSystemState, head);
  DeserializeSystemStateHead(head, r.system);
  TSettingSlots& saved = r.system.settings;
  const TSettingSlots& live = gSystemState.settings;
  // Taken from the menu snapshot, unlike the slots below, which come from the live settings.
  saved.rclickEnabled = gRCMenuSnapshot.rclickEnabled;
  saved.skipMode = live.skipMode;
  saved.voicedMsgBox = live.voicedMsgBox;
  PutText(saved.thumbnailName, FieldText(live.thumbnailName));
}

void RestoreSystemState(const TSaveRecord& r) {
  // The channels and sound packs stay those of the running game; they are not rebuilt.
  const int32_t channels = gSystemState.channelCount;
  // Set aside with the channel count before the head is read over the live state, and put back
  // after it.
  const int32_t packs = gSystemState.soundPackCount;
  uint8_t head[kSystemStateHeadSize];
  SerializeSystemStateHead(r.system, head);
  DeserializeSystemStateHead(head, gSystemState);
  gSystemState.channelCount = channels;
  gSystemState.soundPackCount = packs;

  TSettingSlots& live = gSystemState.settings;
  const TSettingSlots& saved = r.system.settings;
  live.rclickEnabled = saved.rclickEnabled;
  live.skipMode = saved.skipMode;
  // An empty saved name leaves the running game's thumbnail name as it is.
  if (saved.thumbnailName[0] != '\0') PutText(live.thumbnailName, FieldText(saved.thumbnailName));
}

// ---- Layers and the normal scene.

void CaptureLayer(const TLayer& l, TSavedLayer& s) {
  s.chip = l.chip;
  s.x = l.x;
  s.y = l.y;
  s.sourceX = l.sourceX;
  s.sourceY = l.sourceY;
  s.width = l.width;
  s.height = l.height;
  PutText(s.name, l.name.View());
  s.blendMode = l.blendMode;
  s.blendParameter = l.blendParameter;
  s.visible = l.visible;
  s.hideWithWindows = l.hideWithWindows;
  s.animating = l.animating;
  s.animationMode = l.animationMode;
  // The count is also the length of the two copies below, so it is held to the size of the frame
  // tables.
  s.frameCount = std::clamp(l.frameCount, 0, kMaxAnimationFrames);
  s.currentFrame = l.currentFrame;
  // Of the timer only the interval is kept. The cast to signed is undone in RestoreLayer, so large
  // values survive the round trip.
  s.frameInterval = static_cast<int32_t>(l.animationTimer.interval);
  std::copy_n(l.frameSourceX, s.frameCount, s.frameSourceX);
  std::copy_n(l.frameSourceY, s.frameCount, s.frameSourceY);
  s.frameChanged = l.frameChanged;
}

// Counterpart of CaptureLayer: a field added to one has to be added to the other. The saved layer
// is treated as unchecked where it sets a copy length or an index.
void RestoreLayer(const TSavedLayer& s, TLayer& l) {
  l.chip = s.chip;
  l.x = s.x;
  l.y = s.y;
  l.sourceX = s.sourceX;
  l.sourceY = s.sourceY;
  l.width = s.width;
  l.height = s.height;
  TakeText(l.name, s.name);
  l.blendMode = s.blendMode;
  l.blendParameter = s.blendParameter;
  l.visible = s.visible;
  l.hideWithWindows = s.hideWithWindows;
  l.animating = s.animating;
  l.animationMode = s.animationMode;
  // Clamped first, because the current frame and both table copies depend on it. With 4 frames a
  // saved frame 9 becomes 3; with no frames it becomes 0.
  l.frameCount = std::clamp(s.frameCount, 0, kMaxAnimationFrames);
  // The animation indexes the frame tables with it.
  l.currentFrame = std::clamp(s.currentFrame, 0, std::max(l.frameCount - 1, 0));
  l.animationTimer.SetInterval(static_cast<uint32_t>(s.frameInterval));
  std::copy_n(s.frameSourceX, l.frameCount, l.frameSourceX);
  std::copy_n(s.frameSourceY, l.frameCount, l.frameSourceY);
  l.frameChanged = s.frameChanged;
}

// The scalars go into the record and the layers into four arrays of the set: the current and the
// shown state, once for layers and once for chips. A change not yet shown therefore survives the
// save. gNormalScene must exist.
void CaptureScene(TSaveRecord& r, TSaveBufferSet& set) {
  const TLayerSet& scene = *gNormalScene;
  TSavedScene& s = r.scene;
  s.layerCount = scene.layerCount;
  s.chipCount = scene.chipCount;
  const size_t layers = Positive(scene.layerCount);
  const size_t chips = Positive(scene.chipCount);
  set.currentLayers = MakeArray<TSavedLayer>(layers);
  set.shownLayers = MakeArray<TSavedLayer>(layers);
  set.currentChips = MakeArray<TSavedLayer>(chips);
  set.shownChips = MakeArray<TSavedLayer>(chips);
  for (size_t i = 0; i < layers; ++i) {
    CaptureLayer(scene.currentLayers[i], set.currentLayers[i]);
    CaptureLayer(scene.shownLayers[i], set.shownLayers[i]);
  }
  for (size_t i = 0; i < chips; ++i) {
    CaptureLayer(scene.currentChips[i], set.currentChips[i]);
    CaptureLayer(scene.shownChips[i], set.shownChips[i]);
  }
  s.brightnessFlag = scene.brightnessFlag;
  s.brightnessDelta = scene.brightnessDelta;
  s.shownBrightnessFlag = scene.shownBrightnessFlag;
  s.shownBrightnessDelta = scene.shownBrightnessDelta;
  s.effectInterval = static_cast<int32_t>(scene.effectTimer.interval);
}

// Rebuilds the existing scene object in place. Layers and chips are handled apart, so one group
// can be absent while the other comes back.
void RestoreScene(const TSaveRecord& r, const TSaveBufferSet& set) {
  TLayerSet& scene = *gNormalScene;
  const TSavedScene& s = r.scene;
  // The old layers go first, and the scene is then bound to the surfaces of the running game,
  // which are not part of the record.
  scene.FreeAll();
  scene.Attach(gScreen, gWorkSurface, gOldScreen);
  // Both the current and the shown array are needed; if either is missing the scene is left
  // without layers, not half restored.
  if (s.layerCount > 0 && set.currentLayers && set.shownLayers) {
    scene.CreateLayers(s.layerCount, false);
    for (int32_t i = 0; i < s.layerCount; ++i) {
      RestoreLayer(set.currentLayers[i], scene.currentLayers[i]);
      RestoreLayer(set.shownLayers[i], scene.shownLayers[i]);
    }
  }
  if (s.chipCount > 0 && set.currentChips && set.shownChips) {
    // The flag picks the group: true makes the chip arrays filled below, false the layer arrays
    // above.
    scene.CreateLayers(s.chipCount, true);
    for (int32_t i = 0; i < s.chipCount; ++i) {
      RestoreLayer(set.currentChips[i], scene.currentChips[i]);
      RestoreLayer(set.shownChips[i], scene.shownChips[i]);
    }
  }
  scene.brightnessFlag = s.brightnessFlag;
  scene.brightnessDelta = s.brightnessDelta;
  scene.shownBrightnessFlag = s.shownBrightnessFlag;
  scene.shownBrightnessDelta = s.shownBrightnessDelta;
  scene.effectTimer.SetInterval(static_cast<uint32_t>(s.effectInterval));
}

// ---- Sound channel records.

// Looping only for a sound that loops: a stream's ring buffer always plays looping, and a
// one-shot stream would replay for ever after a load.
uint8_t ChannelLoops(int32_t i) {
  // Gives 0 without a sound system or a buffer on the channel, and also for a buffer marked as
  // looping whose status does not report it at this moment.
  TDSBuffer* buffer = gSound ? gSound->Channel(i) : nullptr;
  if (!buffer || !buffer->loop) return 0;
  return (buffer->GetStatus() & plat::buffer_status::kLooping) != 0 ? 1 : 0;
}

// Takes its count from the record, so CaptureSystemState has to have run before; on a fresh record
// the count would not be the live one.
void CaptureChannels(const TSaveRecord& r, TSaveBufferSet& set) {
  const size_t n = Positive(r.system.channelCount);
  set.channels = MakeArray<TSoundChannelInfo>(n);
  for (size_t i = 0; i < n; ++i) {
    TSoundChannelInfo& saved = set.channels[i];
    // A channel without a live record is saved in this empty form, except for `looping`, which is
    // asked of the buffer below.
    saved = TSoundChannelInfo{0, 0, {}, 0, 0};
    if (const TSoundChannelInfo* live = gSoundChannels.Info(static_cast<int32_t>(i))) {
      saved.pack = live->pack;
      saved.volumePercent = live->volumePercent;
      saved.streaming = live->streaming;
      std::memcpy(saved.file, live->file, sizeof saved.file);
      // The name was copied at full width, so the last byte is forced to zero to keep it
      // terminated.
      saved.file[sizeof saved.file - 1] = '\0';
    }
    saved.looping = ChannelLoops(static_cast<int32_t>(i));
  }
}

void RestoreChannels(const TSaveRecord& r, const TSaveBufferSet& set) {
  // The records are rewritten in place, so the fades and the volume and pan bindings stay.
  const int32_t saved = set.channels ? std::max(r.system.channelCount, 0) : 0;
  // Runs over the running game's channels, not the saved ones. With 4 saved and 6 running,
  // channels 0 to 3 take their records from the save and 4 and 5 are emptied; saved records beyond
  // the running count are dropped.
  for (int32_t i = 0; i < gSoundChannels.Count(); ++i) {
    TSoundChannelInfo* live = gSoundChannels.Info(i);
    // Set aside because the assignment replaces the whole record; the live flag goes back in, and
    // the saved one is not applied here.
    const uint8_t looping = live->looping;
    *live = i < saved ? set.channels[i] : TSoundChannelInfo{};
    live->looping = looping;
  }
}

// ---- The script machine, from the menu snapshot.

bool CaptureMachine(TSaveRecord& r, TSaveBufferSet& set) {
  // Reads the script's state from the menu snapshot and not from gScript, so the snapshot must
  // have been taken before a save. This is the one capture that can fail.
  const TRCMenuSnapshot& snap = gRCMenuSnapshot;
  TSavedMachine& m = r.machine;
  // A name too long for its field refuses the save. Cutting it as PutText does would record the
  // name of a different script.
  if (snap.scriptName.View().size() > kSavedNameSize - 1) return false;
  PutText(m.scriptName, snap.scriptName.View());
  std::copy(std::begin(snap.operandStack), std::end(snap.operandStack), m.operandStack);
  m.operandTop = snap.operandTop;
  std::copy(std::begin(snap.callFrames), std::end(snap.callFrames), m.callFrames);
  m.callTop = snap.callTop;
  m.pc = snap.pc;
  std::copy(std::begin(snap.counts), std::end(snap.counts), m.counts);
  // The arrays hold exactly the counts, whatever the snapshot's arrays hold.
  const size_t ints = Positive(m.counts[kTableIntVars]);
  const size_t flags = Positive(m.counts[kTableFlags]);
  const size_t strings = Positive(m.counts[kTableStringVars]);
  set.intVars = MakeArray<int32_t>(ints);
  set.flags = MakeArray<uint8_t>(flags);
  set.stringVars = MakeArray<TByteBuffer>(strings);
  // Copies only what both sides have. With a count of 100 and 80 values in the snapshot, the last
  // 20 stay zero; an empty table copies nothing and its array stays null.
  std::copy_n(snap.intVars.begin(), std::min(ints, snap.intVars.size()), set.intVars.get());
  std::copy_n(snap.flags.begin(), std::min(flags, snap.flags.size()), set.flags.get());
  for (size_t i = 0; i < std::min(strings, snap.stringVars.size()); ++i) set.stringVars[i] = snap.stringVars[i];
  return true;
}

// Writes into the running machine without resizing its tables. The script name in the record is
// not acted on here; only the position in the script and the stacks, variables and title are.
void RestoreMachine(const TSaveHeader& h, const TSaveRecord& r, const TSaveBufferSet& set) {
  TQSBMachine& live = *gScript;
  const TSavedMachine& m = r.machine;
  std::copy(std::begin(m.operandStack), std::end(m.operandStack), live.operandStack.begin());
  // A top of -1 means an empty stack, and the highest valid one is the last index. Clamping keeps
  // a bad record from indexing outside the stack, and the same goes for the call stack.
  live.operandTop = std::clamp(m.operandTop, -1, TQSBMachine::kOperandStackSize - 1);
  std::copy(std::begin(m.callFrames), std::end(m.callFrames), live.callStack.begin());
  live.callTop = std::clamp(m.callTop, -1, TQSBMachine::kCallStackSize - 1);
  live.pc = m.pc;
  // The tables keep the running game's sizes: the overlap comes back, the rest is zero or empty.
  const size_t ints = Positive(live.counts[kTableIntVars]);
  const size_t flags = Positive(live.counts[kTableFlags]);
  const size_t strings = Positive(live.counts[kTableStringVars]);
  // A missing array counts as no saved entries, whatever the record's count says, so the whole
  // live table is then cleared.
  const size_t savedInts = set.intVars ? Positive(m.counts[kTableIntVars]) : 0;
  const size_t savedFlags = set.flags ? Positive(m.counts[kTableFlags]) : 0;
  const size_t savedStrings = set.stringVars ? Positive(m.counts[kTableStringVars]) : 0;
  for (size_t i = 0; i < ints; ++i) live.intVars[i] = i < savedInts ? set.intVars[i] : 0;
  for (size_t i = 0; i < flags; ++i) live.flags[i] = i < savedFlags ? set.flags[i] : 0;
  for (size_t i = 0; i < strings; ++i) {
    if (i < savedStrings) {
      live.stringVars[i] = set.stringVars[i];
    } else {
      live.stringVars[i].Clear();
    }
  }
  // The title is kept in the header, the only part of it that a restore uses.
  TakeText(live.saveTitle, h.title);
}

// ---- Message windows.

void CaptureMsgBox(const TMsgBox& b, TSavedMsgBox& s) {
  // Rectangles are stored as x, y, width, height; RestoreMsgBox reads them back by the same
  // indexes.
  s.layerRect[0] = b.layerRect.x;
  s.layerRect[1] = b.layerRect.y;
  s.layerRect[2] = b.layerRect.w;
  s.layerRect[3] = b.layerRect.h;
  s.textArea[0] = b.textArea.x;
  s.textArea[1] = b.textArea.y;
  s.textArea[2] = b.textArea.w;
  s.textArea[3] = b.textArea.h;
  s.penX = b.penX;
  s.penY = b.penY;
  s.readPosition = b.readPosition;
  s.textLength = b.textLength;
  s.lineGap = b.lineGap;
  s.charGap = b.charGap;
  PutText(s.pageText, b.pageText.View());
  PutText(s.textBuffer, FieldText(b.textBuffer));
  PutText(s.voiceFile, b.voiceFileName.View());
  s.voiceChannel = b.voiceChannel;
  s.shadowDx = b.shadowDx;
  s.shadowDy = b.shadowDy;
  s.singleByte = b.singleByte;
  s.shadowOn = b.shadowOn;
  s.bracketIndent = b.bracketIndent;
  s.bracketDepth = b.bracketDepth;
  s.kinsoku = b.kinsoku;
  s.backlogRecording = b.backlogRecording;
  s.instant = b.instant;
  std::copy_n(b.textColor, 3, s.textColor);
  std::copy_n(b.shadowColor, 3, s.shadowColor);
  s.keepCallbacks = b.keepCallbacks;
  const TLogFont& font = b.glyph.font;
  s.fontHeight = font.height;
  s.fontWeight = font.weight;
  PutText(s.faceName, FieldText(font.faceName));
  // The glyph format is reduced to one bit: 8-bit gray or not. Any other format comes back as
  // kGgoBitmap.
  s.grayLevels = b.glyph.glyphFormat == kGgoGray8Bitmap ? 1 : 0;
  s.placement = b.glyph.placement;
  // Only a value of exactly 1 counts as set for the three style flags. RestoreMsgBox tests them
  // the same way, so other values in a record turn into 0.
  s.italic = font.italic == 1 ? 1 : 0;
  s.underline = font.underline == 1 ? 1 : 0;
  s.strikeOut = font.strikeOut == 1 ? 1 : 0;
}

// Fills the box in dependent steps: text before the positions that index it, and geometry and font
// before the surfaces.
void RestoreMsgBox(const TSavedMsgBox& s, TMsgBox& b) {
  b.layerRect = TSurfaceRect{s.layerRect[0], s.layerRect[1], s.layerRect[2], s.layerRect[3]};
  b.textArea = TSurfaceRect{s.textArea[0], s.textArea[1], s.textArea[2], s.textArea[3]};
  b.penX = s.penX;
  b.penY = s.penY;
  b.lineGap = s.lineGap;
  b.charGap = s.charGap;
  TakeText(b.pageText, s.pageText);
  // The length of this view also limits the text positions further down, so it has to be the text
  // actually put in the buffer.
  const std::string_view text = FieldText(s.textBuffer);
  if (text.empty()) {
    std::memset(b.textBuffer, 0, sizeof b.textBuffer);
  } else {
    // SetText is handed a copy that is sure to end in a zero, as the view itself carries no
    // terminator.
    char buffer[kSavedPageSize] = {};
    std::memcpy(buffer, text.data(), text.size());
    b.SetText(buffer);
  }
  // The layout reads the buffer at these: keep them inside its text.
  b.textLength = std::clamp(s.textLength, 0, static_cast<int32_t>(text.size()));
  // Uses the length just clamped, so the order matters. With 40 bytes of text, a saved length of
  // 60 and position of 55 both become 40; -1 is the lowest position let through.
  b.readPosition = std::clamp(s.readPosition, -1, b.textLength);
  TakeText(b.voiceFileName, s.voiceFile);
  b.voiceChannel = s.voiceChannel;
  b.shadowDx = s.shadowDx;
  b.shadowDy = s.shadowDy;
  b.singleByte = s.singleByte;
  b.shadowOn = s.shadowOn;
  b.bracketIndent = s.bracketIndent;
  b.bracketDepth = s.bracketDepth;
  b.kinsoku = s.kinsoku;
  b.backlogRecording = s.backlogRecording;
  b.instant = s.instant;
  std::copy_n(s.textColor, 3, b.textColor);
  std::copy_n(s.shadowColor, 3, b.shadowColor);
  b.keepCallbacks = s.keepCallbacks;
  b.OnBegin();
  TLogFont& font = b.glyph.font;
  font.height = s.fontHeight;
  font.weight = s.fontWeight;
  char face[kSavedNameSize] = {};
  // The face name is bounded and terminated in the same way as the text above before it is handed
  // on.
  std::memcpy(face, s.faceName, strnlen(s.faceName, sizeof s.faceName - 1));
  b.glyph.SetFaceName(face);
  b.glyph.glyphFormat = s.grayLevels == 1 ? kGgoGray8Bitmap : kGgoBitmap;
  b.glyph.placement = s.placement;
  font.italic = s.italic == 1 ? 1 : 0;
  font.underline = s.underline == 1 ? 1 : 0;
  font.strikeOut = s.strikeOut == 1 ? 1 : 0;
  // Stays last, so that the surfaces are made with the restored rectangles and font in place.
  b.CreateSurfaces();
}

// The array has the recorded count of entries even if fewer boxes exist, because the restore goes
// by that count. With a count of 4 and 3 live boxes, the fourth entry stays blank.
// CaptureSystemState has to run first, as it supplies the count.
void CaptureMsgBoxes(const TSaveRecord& r, TSaveBufferSet& set) {
  const size_t n = std::min(Positive(r.system.msgBoxCount), gMsgBoxes.size());
  set.msgBoxes = MakeArray<TSavedMsgBox>(Positive(r.system.msgBoxCount));
  for (size_t i = 0; i < n; ++i) CaptureMsgBox(gMsgBoxes[i], set.msgBoxes[i]);
}

void RestoreMsgBoxes(const TSaveRecord& r, const TSaveBufferSet& set) {
  // Without saved boxes zero are asked for, so the loop below does not touch the null array. It
  // indexes the array by the number of live boxes, which therefore must not exceed the count
  // passed here.
  MakeMsgBoxes(set.msgBoxes ? r.system.msgBoxCount : 0);
  for (size_t i = 0; i < gMsgBoxes.size(); ++i) RestoreMsgBox(set.msgBoxes[i], gMsgBoxes[i]);
}

// ---- Backlog.

void CaptureBackLog(TSaveRecord& r, TSaveBufferSet& set) {
  TSavedBackLog& s = r.backLog;
  s.count = gBackLog.Count();
  set.backLog = MakeArray<TSavedBackLogEntry>(Positive(s.count));
  for (int32_t i = 0; i < s.count; ++i) {
    // The live log is walked with its own cursor, so a capture moves it and leaves it on the last
    // entry visited.
    gBackLog.SeekTo(i);
    const TBackLogEntry* e = gBackLog.Cursor();
    TSavedBackLogEntry& saved = set.backLog[i];
    saved.window = e->window;
    PutText(saved.text, FieldText(e->text));
    saved.voices = e->voices;
  }
  s.displayWindow = gBackLog.displayWindow;
  s.backgroundLayer = gBackLog.backgroundLayer;
  s.iconLayer = gBackLog.iconLayer;
  s.iconRect[0] = gBackLog.iconSourceX;
  s.iconRect[1] = gBackLog.iconSourceY;
  s.iconRect[2] = gBackLog.iconWidth;
  s.iconRect[3] = gBackLog.iconHeight;
  s.pending = gBackLog.pending;
}

// Empties the log and adds the saved entries again instead of writing them in place.
void RestoreBackLog(const TSaveRecord& r, const TSaveBufferSet& set) {
  const TSavedBackLog& s = r.backLog;
  gBackLog.Clear();
  const int32_t n = set.backLog ? s.count : 0;
  // Goes from the last index down to 0, so the entry captured at 0 is added last: three entries go
  // in as 2, 1, 0. Turning the loop round would reverse the log.
  for (int32_t i = n - 1; i >= 0; --i) {
    const TSavedBackLogEntry& e = set.backLog[i];
    // `pending` carries the entry's voices into Add, so it has to be set before the call for each
    // entry.
    gBackLog.pending = e.voices;
    gBackLog.Add(e.window, TString(FieldText(e.text)));
  }
  gBackLog.displayWindow = s.displayWindow;
  gBackLog.backgroundLayer = s.backgroundLayer;
  gBackLog.iconLayer = s.iconLayer;
  gBackLog.iconSourceX = s.iconRect[0];
  gBackLog.iconSourceY = s.iconRect[1];
  gBackLog.iconWidth = s.iconRect[2];
  gBackLog.iconHeight = s.iconRect[3];
  // Must come after the loop, which used `pending` for the voices of the entries; set earlier, the
  // saved value would be overwritten.
  gBackLog.pending = s.pending;
}

// ---- System buttons, from the button snapshot.

void CaptureSystemButtons(TSaveRecord& r, TSaveBufferSet& set) {
  const TRCMenuButtonSnapshot& snap = gRCMenuButtonSnapshot;
  // Limited by the number of buttons the snapshot really holds, so that the copy below cannot run
  // past its end.
  r.buttons.count = static_cast<int32_t>(std::min<size_t>(Positive(snap.count), snap.buttons.size()));
  r.buttons.sourceLayer = snap.sourceLayer;
  r.buttons.spaceButton = snap.spaceButton;
  r.buttons.wheelButton = snap.wheelButton;
  set.systemButtons = MakeArray<TSavedSystemButton>(Positive(r.buttons.count));
  // The snapshot's buttons are already in the saved form, so they are copied without conversion.
  std::copy_n(snap.buttons.begin(), Positive(r.buttons.count), set.systemButtons.get());
}

// Builds the list anew from the record. It is given the address of gNormalScene itself, not of the
// scene it points to, so it follows the pointer if that is set to another scene.
void RestoreSystemButtons(const TSaveRecord& r, const TSaveBufferSet& set) {
  TSystemButtonList& list = gSystemButtons;
  const TSavedSystemButtons& s = r.buttons;
  list.Clear();
  list.SetCount(set.systemButtons ? s.count : 0);
  list.sourceLayer = s.sourceLayer;
  list.spaceButton = s.spaceButton;
  list.wheelButton = s.wheelButton;
  // The looks layer belongs to the normal scene.
  list.scene = &gNormalScene;
  // Bounded by the list's own count, which is zero when no saved buttons came with the record.
  for (int32_t i = 0; i < list.count; ++i) {
    const TSavedSystemButton& saved = set.systemButtons[static_cast<size_t>(i)];
    TSystemButton& b = list.buttons[i];
    b.x = saved.x;
    b.y = saved.y;
    b.sourceX = saved.source[0];
    b.sourceY = saved.source[1];
    b.width = saved.source[2];
    b.height = saved.source[3];
    b.hitX = saved.hit[0];
    b.hitY = saved.hit[1];
    b.hitWidth = saved.hit[2];
    b.hitHeight = saved.hit[3];
    b.enabled = saved.enabled;
    b.visible = saved.visible;
    b.hotkey = saved.hotkey;
    TakeText(b.script, saved.script);
    b.hoverChannel = saved.hoverChannel;
    b.clickChannel = saved.clickChannel;
    // A file is kept only for a channel that ever loads one.
    b.hoverFile.Clear();
    b.clickFile.Clear();
    // Only channels above 0 keep a file name; for 0 or a negative channel the name in the record
    // is dropped.
    if (b.hoverChannel > 0) TakeText(b.hoverFile, saved.hoverFile);
    if (b.clickChannel > 0) TakeText(b.clickFile, saved.clickFile);
  }
}

// ---- The normal scene's clickable map.

void CaptureClickableMap(TSaveRecord& r, TSaveBufferSet& set) {
  const TClickableMap& map = gNormalClickableMap;
  TSavedClickableMap& s = r.map;
  // A map without regions is saved as empty whatever its count says. The other fields then keep
  // the blank values of the fresh record.
  s.count = map.regions ? map.count : 0;
  if (s.count <= 0) return;
  s.imageLayer = map.imageLayer;
  s.hoverChannel = map.hoverChannel;
  s.clickChannel = map.clickChannel;
  PutText(s.hoverFile, map.hoverFile.View());
  PutText(s.clickFile, map.clickFile.View());
  set.mapEntries = MakeArray<TClickableMapEntry>(Positive(s.count));
  std::copy_n(map.regions.get(), s.count, set.mapEntries.get());
}

void RestoreClickableMap(const TSaveRecord& r, const TSaveBufferSet& set) {
  TClickableMap& map = gNormalClickableMap;
  const TSavedClickableMap& s = r.map;
  // Cleared before anything else, so no region or sound of the running game's map is left when the
  // saved map is empty.
  map.Clear();
  map.imageLayer = s.imageLayer;
  map.hoverChannel = s.hoverChannel;
  map.clickChannel = s.clickChannel;
  TakeText(map.hoverFile, s.hoverFile);
  TakeText(map.clickFile, s.clickFile);
  if (s.count > 0 && set.mapEntries) {
    // Makes room for the regions before they are copied; the saved entries and the live regions
    // line up one to one.
    map.SetCount(s.count);
    std::copy_n(set.mapEntries.get(), s.count, map.regions.get());
    // The map's image layer belongs to the normal scene.
    map.scene = &gNormalScene;
  }
}

// ---- The choice menu.

void CaptureChoiceMenu(TSaveRecord& r, TSaveBufferSet& set) {
  const TChoiceMenu& menu = gChoiceMenu;
  TSavedChoiceMenu& s = r.choices;
  s.count = static_cast<int32_t>(std::min(Positive(menu.count), menu.items.size()));
  // With no choices the question stays blank and the array null, and the restore then does no more
  // than clear the menu.
  if (s.count <= 0) return;
  PutText(s.question, menu.question.View());
  set.choices = MakeArray<TSavedChoiceItem>(Positive(s.count));
  for (int32_t i = 0; i < s.count; ++i) {
    const TChoiceItem& item = menu.items[static_cast<size_t>(i)];
    TSavedChoiceItem& saved = set.choices[i];
    saved.x = item.x;
    saved.y = item.y;
    saved.width = item.width;
    saved.height = item.height;
    PutText(saved.text, item.text.View());
  }
}

// The window a restored menu draws in is not in the record: the choice command keeps it in its
// step data (word 2), which came back with the command states. The load resumes the bottom
// entry of the stack, else the live command.
int32_t RestoredChoiceWindow() {
  constexpr int32_t kChoiceCommand = 79, kTimedChoiceCommand = 141, kWindowWord = 2;
  auto isChoice = [](const TCommandState& c) {
    return c.commandNumber == kChoiceCommand || c.commandNumber == kTimedChoiceCommand;
  };
  // Searched from the bottom up, and the first choice command found wins; the live command is
  // asked only if the stack holds none. A top of -1 skips the loop, and -1 is the result when
  // neither place has a choice command.
  for (int32_t i = 0; i <= gSystemState.commandStackTop; ++i) {
    if (isChoice(gCommandStack[i])) return gCommandStack[i].data[kWindowWord];
  }
  return isChoice(gCommand) ? gCommand.data[kWindowWord] : -1;
}

void RestoreChoiceMenu(const TSaveRecord& r, const TSaveBufferSet& set) {
  TChoiceMenu& menu = gChoiceMenu;
  const TSavedChoiceMenu& s = r.choices;
  menu.Clear();
  // The menu is already cleared here, so a record without choices also removes a menu that was
  // open before the load.
  if (s.count <= 0 || !set.choices) return;
  menu.SetCount(s.count);
  // Reads the command stack and its top, so the system state has to be restored before the menu
  // is.
  menu.window = RestoredChoiceWindow();
  TakeText(menu.question, s.question);
  for (int32_t i = 0; i < s.count; ++i) {
    TChoiceItem& item = menu.items[static_cast<size_t>(i)];
    const TSavedChoiceItem& saved = set.choices[i];
    item.x = saved.x;
    item.y = saved.y;
    item.width = saved.width;
    item.height = saved.height;
    TakeText(item.text, saved.text);
  }
}

// ---- Wait icons.

void CaptureWaitIcons(TSaveRecord& r) {
  // The number of icons is fixed, so they sit in the record itself and need neither a count nor an
  // array of the set.
  for (int32_t i = 0; i < kWaitIconCount; ++i) {
    const TWaitIcon& live = gWaitIcons[i];
    TSavedWaitIcon& s = r.waitIcons[i];
    s.layer = live.layer;
    s.x = live.x;
    s.y = live.y;
    s.sourceX = live.sourceX;
    s.sourceY = live.sourceY;
    s.width = live.width;
    s.height = live.height;
    s.frameCount = live.frameCount;
    s.interval = static_cast<int32_t>(live.timer.interval);
    s.enabled = live.enabled;
  }
}

void RestoreWaitIcons(const TSaveRecord& r) {
  for (int32_t i = 0; i < kWaitIconCount; ++i) {
    TWaitIcon& live = gWaitIcons[i];
    const TSavedWaitIcon& s = r.waitIcons[i];
    live.layer = s.layer;
    live.x = s.x;
    live.y = s.y;
    live.sourceX = s.sourceX;
    live.sourceY = s.sourceY;
    live.width = s.width;
    live.height = s.height;
    live.frameCount = s.frameCount;
    // Only the interval was saved, so the timer is set through SetInterval and not copied as a
    // whole.
    live.timer.SetInterval(static_cast<uint32_t>(s.interval));
    live.enabled = s.enabled;
  }
}

// ---- Header.

void CaptureHeader(TSaveHeader& h) {
  // Without a configuration the version field is made from an empty text, so the header can still
  // be filled.
  h.version = MakeVersionField(gConfig ? gConfig->saveDataVerStr : TString());
  PutText(h.title, gScript->saveTitle.View());
  const plat::LocalTime now = plat::clock().Now();
  FormatSaveDate(now.month, now.day, now.hour, now.minute, h.date);
}

}  // namespace

// The remainders hold the numbers to two digits, so the layout keeps its width: month 3, day 7,
// 9:05 gives "03/07 09:05", 11 characters. Year and seconds are not recorded. PutText fits the
// result to the field.
void FormatSaveDate(int month, int day, int hour, int minute, char (&date)[kSaveDateSize]) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d %02d:%02d", month % 100, day % 100, hour % 100, minute % 100);
  PutText(date, text);
}

// Turns a live button into the form that RestoreSystemButtons reads: `source` and `hit` hold x, y,
// width and height in that order. File names are stored here even for a channel of 0; the restore
// decides whether to use them.
TSavedSystemButton SavedSystemButton(const TSystemButton& b) {
  TSavedSystemButton s;
  s.x = b.x;
  s.y = b.y;
  s.source[0] = b.sourceX;
  s.source[1] = b.sourceY;
  s.source[2] = b.width;
  s.source[3] = b.height;
  s.hit[0] = b.hitX;
  s.hit[1] = b.hitY;
  s.hit[2] = b.hitWidth;
  s.hit[3] = b.hitHeight;
  s.enabled = b.enabled;
  s.visible = b.visible;
  s.hotkey = b.hotkey;
  PutText(s.script, b.script.View());
  s.hoverChannel = b.hoverChannel;
  s.clickChannel = b.clickChannel;
  PutText(s.hoverFile, b.hoverFile.View());
  PutText(s.clickFile, b.clickFile.View());
  return s;
}

// Collects the live state into the three objects and returns the body size in bytes, or 0 when the
// script name does not fit. The earlier contents of the three are lost in either case.
int32_t SaveGameState(TSaveHeader& header, TSaveRecord& record, TSaveBufferSet& set) {
  set.FreeAll();
  header = TSaveHeader{};
  record = TSaveRecord{};
  // Run first, since it alone can refuse: on failure the caller gets the three objects blank and
  // not partly filled.
  if (!CaptureMachine(record, set)) return 0;
  // Has to come before the channels and the message boxes, which take their counts from the
  // record's system state.
  CaptureSystemState(record);
  CaptureScene(record, set);
  CaptureChannels(record, set);
  CaptureMsgBoxes(record, set);
  CaptureBackLog(record, set);
  CaptureSystemButtons(record, set);
  CaptureClickableMap(record, set);
  CaptureChoiceMenu(record, set);
  CaptureWaitIcons(record);
  CaptureHeader(header);
  // Measured after the captures, because the size depends on the arrays they made; a capture added
  // later than this would not be counted.
  const int64_t size = SaveBodySize(record, set);
  header.bodySize = static_cast<uint32_t>(size);
  return static_cast<int32_t>(size);
}

// Applies a record to the running game. It reports no failure: missing arrays are treated as
// empty, and the restoring functions fit the data to the live tables where the sizes differ.
void LoadGameState(const TSaveHeader& header, const TSaveRecord& record, const TSaveBufferSet& set) {
  // First, because the choice menu further down looks up its window through the command stack top
  // in gSystemState.
  RestoreSystemState(record);
  RestoreScene(record, set);
  RestoreChannels(record, set);
  RestoreMachine(header, record, set);
  RestoreMsgBoxes(record, set);
  RestoreBackLog(record, set);
  RestoreSystemButtons(record, set);
  RestoreClickableMap(record, set);
  RestoreChoiceMenu(record, set);
  RestoreWaitIcons(record);
}
