// The engine-wide state block: window title, screen size, transition flags, object counts, the
// running host command with the stack of interrupted ones, and the setting slots.
#include "script/system_state.h"

#include <cstring>

#include "base/little_endian.h"

// Holds the state block, converts its head to and from a little-endian byte image, and keeps
// interrupted commands on a stack. gCommand and gCommandStack are references into the block, so a
// reset or a restored head shows through them at once. An empty stack has commandStackTop -1,
// which ResetSystemState sets. SerializeSystemStateHead and DeserializeSystemStateHead must walk
// the same fields in the same order, because the image carries no tags.
TSystemState gSystemState{};
TCommandState& gCommand = gSystemState.command;
TCommandState (&gCommandStack)[kCommandStackSize] = gSystemState.commandStack;

// Called by both TSoundChannelTable::Release and ResetSystemState; the nulls make the later call
// harmless, as delete[] on null does nothing.
void FreeChannelSettings() {
  delete[] gSystemState.settings.channelVolumeVars;
  delete[] gSystemState.settings.channelPanVars;
  gSystemState.settings.channelVolumeVars = nullptr;
  gSystemState.settings.channelPanVars = nullptr;
}

void ResetSystemState() {
  // Must come first: the assignment below overwrites the only pointers to these arrays.
  FreeChannelSettings();
  gSystemState = TSystemState{};
  gSystemState.screenWidth = 800;
  gSystemState.screenHeight = 600;
  gSystemState.commandStackTop = -1;
}

namespace {

// Appends fields at a moving pointer without checking for the end, so the buffer must hold
// everything that is written.
class Writer {
 public:
  explicit Writer(uint8_t* out) : p_(out) {}
  void Bytes(const void* data, size_t n) {
    std::memcpy(p_, data, n);
    p_ += n;
  }
  void I32(int32_t v) {
    StoreLE32(p_, static_cast<uint32_t>(v));
    p_ += 4;
  }
  void U8(uint8_t v) { *p_++ = v; }
  void Zeros(size_t n) {
    std::memset(p_, 0, n);
    p_ += n;
  }
  void Command(const TCommandState& c) {
    I32(c.commandNumber);
    I32(c.step);
    for (int32_t word : c.data) I32(word);
    U8(c.overEffect);
    // Fills the flag byte up to four with zeros, so the image does not depend on what the struct's
    // padding holds.
    Zeros(3);
  }

 private:
  uint8_t* p_;
};

// Counterpart of Writer: each read advances by as many bytes as the matching write, and here too
// nothing checks for the end.
class Reader {
 public:
  explicit Reader(const uint8_t* in) : p_(in) {}
  void Bytes(void* data, size_t n) {
    std::memcpy(data, p_, n);
    p_ += n;
  }
  int32_t I32() {
    int32_t v = LoadLE32(p_);
    p_ += 4;
    return v;
  }
  uint8_t U8() { return *p_++; }
  void Skip(size_t n) { p_ += n; }
  void Command(TCommandState& c) {
    c.commandNumber = I32();
    c.step = I32();
    for (int32_t& word : c.data) word = I32();
    c.overEffect = U8();
    Skip(3);
    std::memset(c.padding, 0, sizeof c.padding);
  }

 private:
  const uint8_t* p_;
};

}  // namespace

void SerializeSystemStateHead(const TSystemState& s, uint8_t out[kSystemStateHeadSize]) {
  Writer w(out);
  w.Bytes(s.windowTitle, sizeof s.windowTitle);
  w.Bytes(s.titleSuffix, sizeof s.titleSuffix);
  w.I32(s.screenWidth);
  w.I32(s.screenHeight);
  w.I32(s.reserved);
  w.U8(s.transitionRunning);
  w.U8(s.scriptRunsDuringTransition);
  // Rounds the two flag bytes up to four; the reader skips the same two.
  w.Zeros(2);
  w.I32(s.msgBoxCount);
  w.I32(s.channelCount);
  w.I32(s.soundPackCount);
  w.Command(s.command);
  w.I32(s.commandStackTop);
  for (const TCommandState& c : s.commandStack) w.Command(c);
}

// Fills just the head's fields: the setting pointers in `s` stay as they were, and the restored
// channel and pack counts create no tables.
void DeserializeSystemStateHead(const uint8_t in[kSystemStateHeadSize], TSystemState& s) {
  Reader r(in);
  r.Bytes(s.windowTitle, sizeof s.windowTitle);
  r.Bytes(s.titleSuffix, sizeof s.titleSuffix);
  // Saved texts are outside data: keep them terminated.
  s.windowTitle[sizeof s.windowTitle - 1] = '\0';
  s.titleSuffix[sizeof s.titleSuffix - 1] = '\0';
  s.screenWidth = r.I32();
  s.screenHeight = r.I32();
  s.reserved = r.I32();
  s.transitionRunning = r.U8();
  s.scriptRunsDuringTransition = r.U8();
  r.Skip(2);
  s.msgBoxCount = r.I32();
  s.channelCount = r.I32();
  s.soundPackCount = r.I32();
  r.Command(s.command);
  s.commandStackTop = r.I32();
  for (TCommandState& c : s.commandStack) r.Command(c);
}

// Copies the running command and leaves gCommand itself unchanged. From top -1 the first push
// fills entry 0; with the last entry in use it returns false and stores nothing.
bool PushCommandState() {
  if (gSystemState.commandStackTop >= kCommandStackSize - 1) return false;
  ++gSystemState.commandStackTop;
  gCommandStack[gSystemState.commandStackTop] = gCommand;
  return true;
}

bool PopCommandState() {
  // On an empty stack, or a top past the array, gCommand stays as it is.
  if (gSystemState.commandStackTop < 0 || gSystemState.commandStackTop >= kCommandStackSize) return false;
  gCommand = gCommandStack[gSystemState.commandStackTop];
  --gSystemState.commandStackTop;
  return true;
}
