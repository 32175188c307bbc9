// The save/load slot screen: a list of slots laid out by a script, each a save slot that shows its
// slot file's thumbnail, title and date, or a plain button drawn from an image.
#include "save/slot_screen.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/message_box.h"
#include "graphics/layer_set.h"
#include "graphics/msg_box.h"
#include "scenes/message_windows.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "save/save_body.h"
#include "save/save_slot.h"
#include "scenes/pointing.h"
#include "script/system_state.h"
#include "shell/window.h"
#include "script/sound_channels.h"

TSaveLoadClickableMap gSaveLoadMap;

namespace {

// The first read of a slot file; a thumbnail that does not end inside it asks for more.
constexpr size_t kFirstRead = size_t{64} << 10;
constexpr size_t kMaxThumbnailBytes = size_t{64} << 20;

enum class HeadRead { kRead, kMissing, kOpenFailed, kBadThumbnail, kShortHeader };

// Reads a slot file up to the end of its header: the thumbnail's bytes (found by content) and
// the 84 header bytes, unscrambled into `header`. The thumbnail is decoded only when asked.
HeadRead ReadSlotHead(const TString& path, bool decodeThumbnail, std::unique_ptr<TDIBSurface>& thumbnail,
                      uint8_t (&header)[kSaveHeaderSize]) {
  std::vector<uint8_t> bytes;
  std::string error;
  size_t bodyOffset = 0;
  // Starts with 65536 bytes and reads a longer prefix while the head is incomplete. When the body
  // is found but fewer than 84 bytes of it were read, the next size is exact; when a chunk runs
  // past the read, the size grows fourfold, up to kMaxThumbnailBytes.
  for (size_t want = kFirstRead;;) {
    switch (plat::ReadFilePrefix(path.View(), want, bytes, error)) {
      case plat::ReadOutcome::kRead: break;
      case plat::ReadOutcome::kMissing: return HeadRead::kMissing;
      case plat::ReadOutcome::kOpenFailed: return HeadRead::kOpenFailed;
      // A failed read shares the short-header result, so the player sees the header box for both.
      case plat::ReadOutcome::kReadFailed: return HeadRead::kShortHeader;
    }
    // Fewer bytes than asked for means the file has ended; a longer read would bring nothing new,
    // so the loop must not ask again.
    bool whole = bytes.size() < want;
    if (FindSlotBody(bytes.data(), bytes.size(), bodyOffset)) {
      if (whole || bytes.size() - bodyOffset >= kSaveHeaderSize) break;
      want = bodyOffset + kSaveHeaderSize;
    } else {
      // The thumbnail's chunks run past what was read: past the file's end, or past this read.
      if (whole || want >= kMaxThumbnailBytes) return HeadRead::kBadThumbnail;
      want = std::min(want * 4, kMaxThumbnailBytes);
    }
  }
  // Decoding comes before the header check, so a file with both a bad picture and a short header
  // is reported as kBadThumbnail. Without a picture the caller's pointer stays as it was.
  if (decodeThumbnail && bodyOffset > 0) {
    auto image = std::make_unique<TDIBSurface>();
    if (!image->LoadPNG(bytes.data(), bodyOffset)) return HeadRead::kBadThumbnail;
    thumbnail = std::move(image);
  }
  // This cannot wrap: the loop is left only after FindSlotBody gave an offset within the bytes.
  if (bytes.size() - bodyOffset < kSaveHeaderSize) return HeadRead::kShortHeader;
  std::memcpy(header, bytes.data() + bodyOffset, kSaveHeaderSize);
  // The header opens the body, so the default offset 0 is the right key phase.
  ScrambleSlotBody(header, kSaveHeaderSize);
  return HeadRead::kRead;
}

// A text field up to its zero byte, or the whole field when it has none.
TString FieldText(const char* field, size_t size) { return TString(std::string_view(field, strnlen(field, size))); }

void SlotBox(const char* textUtf8) {
  ShowBox(plat::kNoWindow, std::string(SJ(textUtf8)).append(" in SetSaveInfoOne()"), "error");
}

// "No:" and the number with a leading 0 below 10.
std::string SlotNumberText(int32_t number) {
  std::string text = "No:";
  if (number < 10) text += '0';
  return text.append(TString::CreateFromInt(number).View());
}

}  // namespace

// ---- TSaveLoadClickableMap ---------------------------------------------------------------------

void TSaveLoadClickableMap::Clear() {
  slots.reset();
  count = 0;
  labelWindow = -1;
  thumbnailPlacement = 0;
  labelFormat = 0;
  imageLayer = -1;
  scene = nullptr;
  hoverChannel = -1;
  clickChannel = -1;
  hoverFile.Clear();
  clickFile.Clear();
  emptySelectable = 0;
  pointed = -1;
}

void TSaveLoadClickableMap::SetCount(int32_t n) {
  slots.reset();
  // The count and the array must change together, because Slot() checks an index against count
  // alone.
  count = n > 0 ? n : 0;
  if (count > 0) slots = std::make_unique<TSaveSlot[]>(static_cast<size_t>(count));
}

TSaveSlot* TSaveLoadClickableMap::Slot(int32_t i) { return i >= 0 && i < count ? &slots[i] : nullptr; }

const TSaveSlot* TSaveLoadClickableMap::Slot(int32_t i) const {
  return i >= 0 && i < count ? &slots[i] : nullptr;
}

void TSaveLoadClickableMap::SetSaveInfoOne(int32_t i) {
  TSaveSlot* slot = Slot(i);
  if (!slot || slot->IsButton()) return;
  std::unique_ptr<TDIBSurface> thumbnail;
  uint8_t bytes[kSaveHeaderSize] = {};
  HeadRead read = ReadSlotHead(SlotFilePath(slot->saveNumber), ThumbnailsSized(), thumbnail, bytes);
  if (read == HeadRead::kRead) {
    TSaveHeader header;
    ReadSaveHeader(bytes, header);
    // This also drops an earlier picture when the file holds none, since the pointer moved in is
    // then null.
    slot->thumbnail = std::move(thumbnail);
    slot->comment = FieldText(header.title, kSaveTitleSize);
    slot->date = FieldText(header.date, kSaveDateSize);
    // A readable file makes the slot selectable, whatever the script's operand said.
    slot->selectable = 1;
    return;
  }
  // A damaged file is shown like a missing one, so that a save menu can write over it.
  if (read == HeadRead::kOpenFailed) SlotBox("SaveFileOpenに失敗");
  if (read == HeadRead::kBadThumbnail) SlotBox("ThumbnailLoadに失敗");
  if (read == HeadRead::kShortHeader) SlotBox("SaveHeader情報Loadに失敗");
  slot->thumbnail.reset();
  slot->comment.Clear();
  slot->date = TString(kNoSlotDate);
  slot->selectable = emptySelectable;
}

void TSaveLoadClickableMap::SetSaveInfo(int32_t i) {
  if (i != -1) {
    SetSaveInfoOne(i);
    return;
  }
  for (int32_t k = 0; k < count; ++k) SetSaveInfoOne(k);
}

void TSaveLoadClickableMap::DrawAll(TDIBSurface& image) const {
  for (int32_t i = 0; i < count; ++i) {
    if (slots[i].IsButton()) {
      DrawSlotButton(image, i, slots[i].selectable ? kSlotAtRest : kSlotUnselectable);
    } else {
      DrawSlot(image, i, kSlotAtRest, thumbnailPlacement == 1);
    }
  }
}

void TSaveLoadClickableMap::DrawSlotState(TDIBSurface& image, int32_t i, int32_t state, bool withThumbnail) const {
  const TSaveSlot* slot = Slot(i);
  if (!slot) return;
  if (slot->IsButton()) {
    DrawSlotButton(image, i, state);
  } else {
    DrawSlot(image, i, state, withThumbnail);
  }
}

void TSaveLoadClickableMap::DrawSlotButton(TDIBSurface& image, int32_t i, int32_t column) const {
  const TSaveSlot* slot = Slot(i);
  const TLayerSet* s = scene ? *scene : nullptr;
  if (!slot || !s) return;
  // The button's states lie side by side in the image: with sourceX 100 and width 50, the pointed
  // state (2) starts at 200. The sum is made in 64 bits because script values can push it out of
  // the 32-bit range, and then nothing is drawn.
  int64_t sourceX = int64_t{slot->sourceX} + int64_t{column} * slot->width;
  if (sourceX > std::numeric_limits<int32_t>::max() || sourceX < std::numeric_limits<int32_t>::min()) return;
  s->DrawLayerPiece(image, imageLayer, slot->x, slot->y, slot->width, slot->height, static_cast<int32_t>(sourceX),
                    slot->sourceY);
}

void TSaveLoadClickableMap::DrawSlot(TDIBSurface& image, int32_t i, int32_t state, bool withThumbnail) const {
  const TSaveSlot* slot = Slot(i);
  if (!slot) return;
  // Tints the slot blue, as 24-bit pixels are stored blue, green, red: (100, 200, 50) becomes
  // (228, 72, 0). A second pass would shift the colours further, so the caller must put the
  // untinted pixels back before drawing this state again. Other pixel depths get no tint.
  if (state == kSlotPointed && image.BitsPerPixel() == 24) {
    TBlitRect r{slot->x, slot->y, 0, 0, slot->width, slot->height};
    // The rectangle is cut to the image first, because the loops below write through raw pixel
    // pointers.
    if (ClipBlit(r, image.Extent(), {})) {
      for (int32_t row = 0; row < r.h; ++row) {
        uint8_t* p = image.PixelAt(r.dx, r.dy + row);
        for (int32_t col = 0; col < r.w; ++col, p += 3) {
          p[0] = static_cast<uint8_t>(std::min(p[0] + 128, 255));
          p[1] = static_cast<uint8_t>(std::max(p[1] - 128, 0));
          p[2] = static_cast<uint8_t>(std::max(p[2] - 128, 0));
        }
      }
    }
  }
  if (withThumbnail && ThumbnailsSized() && slot->thumbnail && !slot->thumbnail->Empty()) {
    const TDIBSurface& t = *slot->thumbnail;
    // With placement 1 the thumbnail position is an offset from the slot: slot x 200 and
    // thumbnailX 10 draw at 210. Otherwise it is a fixed spot in the image that the slots share.
    int64_t x = thumbnailX, y = thumbnailY;
    if (thumbnailPlacement == 1) {
      x += slot->x;
      y += slot->y;
    }
    image.CopyRectFrom(t, Clamp32(x), Clamp32(y), t.Width(), t.Height(), 0, 0);
  }
  // The label is drawn last so that neither the tint nor the thumbnail covers it.
  DrawSlotLabel(image, i);
}

void TSaveLoadClickableMap::DrawSlotLabel(TDIBSurface& image, int32_t i) const {
  const TMsgBox* window = MsgBoxAt(labelWindow);
  if (!window || !Slot(i)) return;
  // The label is laid out in a copy of the window (its font, colours and images), so that the
  // window's own page, mask and rectangles stay as they are.
  TMsgBox scratch;
  scratch.CopySettingsFrom(*window);
  scratch.target = &image;
  DrawLabel(scratch, i);
}

void TSaveLoadClickableMap::DrawLabel(TMsgBox& scratch, int32_t i) const {
  const TSaveSlot& slot = slots[i];
  std::string text = SlotNumberText(slot.saveNumber);
  // For slot 5, format 0 gives "No:05", the title and the date separated by spaces; format 1 puts
  // the date first and byte 1 between it and the title. With another format the slot has no label.
  if (labelFormat == 0) {
    text.append(" ").append(slot.comment.View()).append(" ").append(slot.date.View());
  } else if (labelFormat == 1) {
    text.append(" ").append(slot.date.View()).append(1, '\x01').append(slot.comment.View());
  } else {
    return;
  }
  // The window's own position inside its layer acts as the label's inset inside the slot.
  const TSurfaceRect inset = scratch.layerRect;
  // The inset moves the left and top edges only. A slot at x 100, 300 wide, with an inset of 20
  // gives a label area from 120, 280 wide, which still ends at the slot's right edge, 400.
  TSurfaceRect area{Clamp32(int64_t{slot.x} + inset.x), Clamp32(int64_t{slot.y} + inset.y),
                    Clamp32(int64_t{slot.width} - inset.x), Clamp32(int64_t{slot.height} - inset.y)};
  scratch.layerRect = area;
  scratch.textArea = area;
  scratch.OnNewPage();
  scratch.SetTextHead(text);
  // A label too long for its box asks for a new page: it ends there.
  for (;;) {
    int32_t code = scratch.OnNextChar();
    if (code == kNextCharEnd || code == kNextCharNewPage) break;
    if (code == kNextCharNewLine) scratch.OnNewLine();
  }
}

int32_t TSaveLoadClickableMap::HitTest(int32_t x, int32_t y) const {
  return FirstPointedAt(count, x, y, [this](int32_t i) {
    const TSaveSlot& s = slots[i];
    return TPointable{s.selectable != 0, s.x, s.y, s.width, s.height};
  });
}

int32_t TSaveLoadClickableMap::NextSelectable(int32_t from, int32_t direction) const {
  return NextPointable(from, direction, count, [this](int32_t i) { return slots[i].selectable != 0; });
}

void DrawSaveLoadMap(TDIBSurface& target) { gSaveLoadMap.DrawAll(target); }

// ---- pointing ----

namespace {

void RestoreFromClean(const TSaveSlot& slot) {
  gScreen->CopyRectFrom(*gCleanSurface, slot.x, slot.y, slot.width, slot.height, slot.x, slot.y);
}

}  // namespace

void MoveSaveLoadMapPointer(TSaveLoadClickableMap& map, int32_t to, bool thumbnailsOn) {
  bool spot = map.thumbnailPlacement == 0;
  if (const TSaveSlot* old = map.Slot(map.pointed)) {
    RestoreFromClean(*old);
    if (thumbnailsOn && spot && !old->IsButton() && old->thumbnail) {
      gScreen->CopyRectFrom(*gWorkSurface, map.thumbnailX, map.thumbnailY, old->thumbnail->Width(),
                            old->thumbnail->Height(), map.thumbnailX, map.thumbnailY);
    }
    map.DrawSlotState(*gScreen, map.pointed, kSlotAtRest, thumbnailsOn && !spot);
    PresentScreen();
  }
  if (const TSaveSlot* now = map.Slot(to)) {
    RestoreFromClean(*now);
    map.DrawSlotState(*gScreen, to, kSlotPointed, thumbnailsOn);
    PresentScreen();
    if (map.hoverChannel >= 0) PlayChannelOnce(map.hoverChannel);
  }
}
