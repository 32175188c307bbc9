// Deterministic stand-ins for the platform services, for tests and tools.
#include "headless/headless.h"

#include "platform/blit_clip.h"

#include <algorithm>
#include <cstring>

namespace plat::headless {

// ---- clock ----------------------------------------------------------------------------------

bool VirtualClock::PerformanceFrequency(int64_t& countsPerSecond) {
  // The counter runs at 1 MHz, so one count is one virtual microsecond and a sleep of 5 ms moves
  // it by 5000. With the counter switched off, both calls answer false and write 0.
  countsPerSecond = counterAvailable_ ? 1000000 : 0;
  return counterAvailable_;
}

bool VirtualClock::PerformanceCounter(int64_t& count) {
  count = counterAvailable_ ? nowMicros_ : 0;
  return counterAvailable_;
}

void VirtualClock::Sleep(uint32_t milliseconds) {
  ++sleepCalls_;
  totalSleptMs_ += milliseconds;
  // Advance runs the hook before it returns, so whatever hangs on the passing of time is done when
  // the sleeper continues. A sleep of 0 moves no time but still counts as a call and runs the
  // hook.
  Advance(milliseconds);
}

// ---- boxes ----------------------------------------------------------------------------------

BoxAnswer BoxLog::MessageBox(WindowHandle owner, std::string_view textSjis,
                             std::string_view captionSjis, BoxButtons buttons) {
  if (echo_) LogBoxToStderr(textSjis, captionSjis);
  // An OK box takes nothing from the queue: a queued answer waits for the next Yes/No box, however
  // many OK boxes come between.
  BoxAnswer answer = BoxAnswer::kOk;
  if (buttons == BoxButtons::kYesNo) {
    answer = fallback_;
    if (!answers_.empty()) {
      answer = answers_.front();
      answers_.pop_front();
    }
  }
  boxes_.push_back(BoxRecord{owner, std::string(textSjis), std::string(captionSjis), buttons, answer});
  return answer;
}

// ---- windows --------------------------------------------------------------------------------

bool HeadlessWindows::RegisterClass(const WindowClass& windowClass) {
  if (failRegistration_) {
    // The failure is used up here, so a second attempt goes through.
    failRegistration_ = false;
    return false;
  }
  // A name already registered keeps its first class, and the call answers false.
  return classes_.emplace(windowClass.name, windowClass).second;
}

WindowHandle HeadlessWindows::CreateWindow(std::string_view className, std::string_view titleSjis,
                                           uint32_t style, int32_t x, int32_t y,
                                           int32_t outerWidth, int32_t outerHeight) {
  if (failCreation_) {
    failCreation_ = false;
    return kNoWindow;
  }
  if (classes_.count(std::string(className)) == 0) return kNoWindow;
  HeadlessWindow w;
  w.className = std::string(className);
  w.title = std::string(titleSjis);
  w.style = style;
  // Handles only count up and are not reused, so the handle of a destroyed window finds nothing
  // instead of a newer window.
  WindowHandle handle = nextHandle_++;
  windows_.emplace(handle, std::move(w));
  // The window must be in the map by now, since Place looks it up. Place also derives the client
  // size and allocates the framebuffer, which are empty until then.
  Place(handle, x, y, outerWidth, outerHeight, ZOrder::kKeep);
  return handle;
}

void HeadlessWindows::DestroyWindow(WindowHandle window) {
  // Only a window that existed posts the event. It is already gone from the map when the event is
  // polled.
  if (windows_.erase(window) == 0) return;
  Event e;
  e.type = EventType::kDestroy;
  e.window = window;
  events_.push_back(e);
}

void HeadlessWindows::Show(WindowHandle window, ShowCommand command) {
  auto it = windows_.find(window);
  if (it != windows_.end()) it->second.shown = command != ShowCommand::kHide;
}

void HeadlessWindows::SetForeground(WindowHandle window) {
  bool wasActive = false;
  // The old flags must be read before the next loop overwrites them. Moving the foreground from
  // one window to another therefore posts no activation, and an unknown handle just clears the
  // flag everywhere.
  for (auto& [handle, w] : windows_) wasActive = wasActive || w.foreground;
  for (auto& [handle, w] : windows_) w.foreground = handle == window;
  // Bringing a window of the program to the front activates the application, as a desktop does.
  if (!wasActive && windows_.count(window)) {
    Event e;
    e.type = EventType::kActivateApp;
    e.window = window;
    e.active = true;
    events_.push_back(e);
  }
}

void HeadlessWindows::SetTitle(WindowHandle window, std::string_view titleSjis) {
  auto it = windows_.find(window);
  if (it != windows_.end()) it->second.title = std::string(titleSjis);
}

void HeadlessWindows::SetStyle(WindowHandle window, uint32_t style) {
  auto it = windows_.find(window);
  // Only the style is stored. The client area keeps its size until the next Place, which works out
  // the frame from the new style.
  if (it != windows_.end()) it->second.style = style;
}

void HeadlessWindows::Place(WindowHandle window, int32_t x, int32_t y, int32_t outerWidth,
                            int32_t outerHeight, ZOrder zOrder) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  HeadlessWindow& w = it->second;
  w.x = x;
  w.y = y;
  w.outerWidth = outerWidth;
  w.outerHeight = outerHeight;
  if (zOrder != ZOrder::kKeep) w.zOrder = zOrder;
  // Framing an empty rectangle yields the thickness of the frame alone. With a caption that is 6
  // wide and 28 high (3 + 3 + 22), so an outer size of 646 x 508 leaves a client area of 640 x
  // 480.
  Rect frame = AdjustForFrame(Rect{0, 0, 0, 0}, w.style);
  int32_t cw = std::max(0, outerWidth - frame.Width());
  int32_t ch = std::max(0, outerHeight - frame.Height());
  // A pure move keeps the framebuffer as it is. On a new size the overlapping top-left part is
  // carried over and the rest is black; it goes row by row because the row length changes with the
  // width.
  if (cw != w.clientWidth || ch != w.clientHeight) {
    std::vector<uint8_t> resized(static_cast<size_t>(cw) * static_cast<size_t>(ch) * 3, 0);
    for (int32_t row = 0; row < std::min(ch, w.clientHeight); ++row) {
      std::memcpy(&resized[static_cast<size_t>(row) * static_cast<size_t>(cw) * 3],
                  &w.framebuffer[static_cast<size_t>(row) * static_cast<size_t>(w.clientWidth) * 3],
                  static_cast<size_t>(std::min(cw, w.clientWidth)) * 3);
    }
    w.framebuffer = std::move(resized);
    w.clientWidth = cw;
    w.clientHeight = ch;
  }
}

Rect HeadlessWindows::ClientRect(WindowHandle window) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return Rect{};
  return Rect{0, 0, it->second.clientWidth, it->second.clientHeight};
}

Rect HeadlessWindows::AdjustForFrame(const Rect& client, uint32_t style) {
  Rect r = client;
  // One bit of either style is enough for the border, while the caption below needs all bits of
  // kCaption. A captioned 640 x 480 client at (0, 0) becomes left -3, top -25, right 643, bottom
  // 483.
  bool framed = (style & (style::kCaption | style::kDialogFrame)) != 0;
  if (framed) {
    r.left -= kFrame;
    r.right += kFrame;
    r.bottom += kFrame;
    r.top -= kFrame;
  }
  if ((style & style::kCaption) == style::kCaption) r.top -= kCaption;
  return r;
}

int32_t HeadlessWindows::ChangeDisplayMode(int32_t width, int32_t height) {
  if (failDisplayChange_) {
    failDisplayChange_ = false;
    return -1;
  }
  // Only the first change saves the desktop size. Going from 1920 x 1080 to 640 x 480 and then to
  // 800 x 600 must still restore 1920 x 1080, not 640 x 480.
  if (!displayChanged_) {
    desktopWidth_ = screenWidth_;
    desktopHeight_ = screenHeight_;
  }
  displayChanged_ = true;
  screenWidth_ = width;
  screenHeight_ = height;
  return 0;
}

void HeadlessWindows::RestoreDisplayMode() {
  // Without a change in effect the saved size may be stale, and restoring it would undo a size set
  // through SetScreenSize.
  if (!displayChanged_) return;
  displayChanged_ = false;
  screenWidth_ = desktopWidth_;
  screenHeight_ = desktopHeight_;
}

void HeadlessWindows::Blit(WindowHandle window, int32_t x, int32_t y, int32_t width,
                           int32_t height, const ImageView& source, int32_t sourceX,
                           int32_t sourceY) {
  auto it = windows_.find(window);
  if (it == windows_.end() || !source.bits) return;
  HeadlessWindow& w = it->second;
  // Counted before clipping, so a blit that falls wholly outside the client area counts too.
  ++w.blits;
  BlitRect r{x, y, width, height, sourceX, sourceY};
  // The copy below indexes both pictures unchecked and relies on the clipped rectangle.
  if (!ClipBlit(r, source, w.clientWidth, w.clientHeight)) return;
  for (int32_t row = 0; row < r.height; ++row) {
    const uint8_t* src = PictureRow(source, r.sourceY + row) + static_cast<ptrdiff_t>(r.sourceX) * 3;
    uint8_t* dst = &w.framebuffer[(static_cast<size_t>(r.y + row) * static_cast<size_t>(w.clientWidth) +
                                   static_cast<size_t>(r.x)) * 3];
    std::memcpy(dst, src, static_cast<size_t>(r.width) * 3);
  }
}

void HeadlessWindows::Present(WindowHandle window) {
  auto it = windows_.find(window);
  if (it != windows_.end()) ++it->second.presents;
}

// The 64-bit FNV-1a hash: the order of the bytes matters, the product wraps modulo 2^64, and an
// empty input gives the start value.
uint64_t PictureHash(const uint8_t* bytes, size_t size) {
  uint64_t hash = 14695981039346656037ull;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

void HeadlessWindows::SetMovieOverlay(WindowHandle window, bool on) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  it->second.movieOverlay = on;
  // Cleared when switching on as well as off, so MovieOverlayFrame answers false until a new frame
  // is shown.
  it->second.movieFrame.clear();
}

void HeadlessWindows::ShowMovieFrame(WindowHandle window, const ImageView& frame) {
  auto it = windows_.find(window);
  if (it == windows_.end() || !it->second.movieOverlay || !frame.bits) return;
  HeadlessWindow& w = it->second;
  // Rows are stored without the padding of the source stride, so the hash depends on pixel bytes
  // alone. The stride is applied as a signed offset from the first row.
  const size_t row = static_cast<size_t>(frame.width) * 3;
  w.movieFrame.resize(row * static_cast<size_t>(frame.height));
  for (int32_t y = 0; y < frame.height; ++y) {
    std::memcpy(&w.movieFrame[row * static_cast<size_t>(y)],
                frame.bits + static_cast<ptrdiff_t>(frame.stride) * y, row);
  }
  w.movieWidth = frame.width;
  w.movieHeight = frame.height;
  w.movieFrames.push_back({TickCount(), PictureHash(w.movieFrame.data(), w.movieFrame.size())});
}

bool HeadlessWindows::MovieOverlayFrame(WindowHandle window, ImageView& frame) {
  const HeadlessWindow* w = Find(window);
  if (!w || !w->movieOverlay || w->movieFrame.empty()) return false;
  // The view points into the window's own buffer: the next ShowMovieFrame, SetMovieOverlay or
  // DestroyWindow for this window invalidates it.
  frame = ImageView{w->movieFrame.data(), w->movieWidth, w->movieHeight, w->movieWidth * 3};
  return true;
}

bool HeadlessWindows::PollEvent(Event& event) {
  if (events_.empty()) return false;
  event = events_.front();
  events_.pop_front();
  return true;
}

void HeadlessWindows::PostQuit(int32_t code) {
  Event e;
  e.type = EventType::kQuit;
  e.code = code;
  events_.push_back(e);
}

bool HeadlessWindows::WaitEvent(ModalEvent& event, uint32_t) {
  event = ModalEvent{};
  event.type = ModalEventType::kTerminate;
  if (!modalEvents_.empty()) {
    event = modalEvents_.front();
    modalEvents_.pop_front();
  }
  // A terminate that a test queued is passed on to the main loop just like the one made up for an
  // empty queue. The timeout is ignored, as the call never waits.
  if (event.type == ModalEventType::kTerminate) {
    Event terminate;
    terminate.type = EventType::kTerminate;
    events_.push_back(terminate);
  }
  return true;
}

void HeadlessWindows::SetTextInput(WindowHandle, bool on, const Rect& area) {
  textInput_ = on;
  if (on) textInputArea_ = area;
}

const HeadlessWindow* HeadlessWindows::Find(WindowHandle window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

std::array<uint8_t, 3> HeadlessWindows::Pixel(WindowHandle window, int32_t x, int32_t y) const {
  const HeadlessWindow* w = Find(window);
  // Outside the client area, or without a window, the answer is black, which looks the same as a
  // black pixel.
  if (!w || x < 0 || y < 0 || x >= w->clientWidth || y >= w->clientHeight) return {0, 0, 0};
  size_t at = (static_cast<size_t>(y) * static_cast<size_t>(w->clientWidth) + static_cast<size_t>(x)) * 3;
  return {w->framebuffer[at], w->framebuffer[at + 1], w->framebuffer[at + 2]};
}

// ---- input ----------------------------------------------------------------------------------

namespace {

// Counts every call and fails the one the test chose.
bool FailsNow(InputState& s) {
  ++s.calls;
  // Equality makes exactly one call fail: after FailCall(2) the first call succeeds, the second
  // fails and the third succeeds again.
  return s.failCall != 0 && s.calls == s.failCall;
}

// Devices hold a reference to the state of the ScriptedInput that created them and must not
// outlive it. Whether a device is acquired is kept per device; everything else is shared.
class ScriptedDevice final : public InputDevice {
 public:
  ScriptedDevice(DeviceKind kind, InputState& state) : kind_(kind), state_(state) {}

  int32_t SetDataFormat(DataFormat) override { return Result(); }
  int32_t SetCooperativeLevel(WindowHandle, uint32_t) override { return Result(); }
  int32_t SetProperty(DeviceProperty, uint32_t) override { return Result(); }
  int32_t Acquire() override {
    // FailsNow stands first so that the call is counted even in the background. Unacquire and
    // GetState are not counted and do not shift the number given to FailCall.
    if (FailsNow(state_) || !state_.foreground) return input_result::kFailed;
    if (acquired_) return input_result::kFalse;
    acquired_ = true;
    return input_result::kOk;
  }
  int32_t Unacquire() override {
    acquired_ = false;
    return input_result::kOk;
  }
  int32_t GetState(void* out, uint32_t size) override {
    if (!acquired_) return input_result::kNotAcquired;
    // The loss is reported once, by the first acquired device that reads, and clears the shared
    // flag. That device then answers kNotAcquired until it is acquired again.
    if (state_.lost) {
      state_.lost = false;
      acquired_ = false;
      return input_result::kInputLost;
    }
    if (kind_ == DeviceKind::kKeyboard) {
      // Checked before the queue is touched, so a buffer that is too small uses up no snapshot.
      if (size < 256) return input_result::kFailed;
      ++state_.keyboardReads;
      std::array<uint8_t, 256> keys = state_.keys;
      if (!state_.keyboardQueue.empty()) {
        keys = state_.keyboardQueue.front();
        state_.keyboardQueue.pop_front();
      }
      std::memcpy(out, keys.data(), 256);
      return input_result::kOk;
    }
    if (size < sizeof(MouseState)) return input_result::kFailed;
    ++state_.mouseReads;
    MouseState m;
    // A queued snapshot leaves the live movement alone; it is still there for the first read after
    // the queue runs empty.
    if (!state_.mouseQueue.empty()) {
      m = state_.mouseQueue.front();
      state_.mouseQueue.pop_front();
    } else {
      m.x = state_.dx;
      m.y = state_.dy;
      m.z = state_.wheel;
      std::memcpy(m.buttons, state_.buttons.data(), 4);
      // Movement and wheel are relative and handed out once: two turns of 120 read as 240, then 0.
      // Buttons stay as set.
      state_.dx = state_.dy = state_.wheel = 0;
    }
    std::memcpy(out, &m, sizeof m);
    return input_result::kOk;
  }

 private:
  int32_t Result() { return FailsNow(state_) ? input_result::kFailed : input_result::kOk; }

  DeviceKind kind_;
  InputState& state_;
  bool acquired_ = false;
};

}  // namespace

int32_t ScriptedInput::Open() { return FailsNow(state_) ? input_result::kFailed : input_result::kOk; }

int32_t ScriptedInput::CreateDevice(DeviceKind kind, std::unique_ptr<InputDevice>& device) {
  // On failure the caller's device pointer is left unchanged.
  if (FailsNow(state_)) return input_result::kFailed;
  device = std::make_unique<ScriptedDevice>(kind, state_);
  return input_result::kOk;
}

// ---- the whole backend ----------------------------------------------------------------------

Platform::Platform() {
  previous_ = Install(Backend{&clock, &boxes, &windows, &input, &audio, &shell});
  audio.Pump();  // starts the count at the current virtual time
  // Each advance renders the time that passed and lets the refill threads catch up with it.
  clock.SetAdvanceHook([this] {
    audio.Pump();
    AwaitIdleEventWaiters();
  });
}

void Platform::UseModalPump(bool on) {
  // Starts from a copy of the installed backend so that only the modal part changes. The backend
  // saved in previous_ is untouched and still restored at the end.
  Backend backend = Current();
  backend.modal = on ? &windows : nullptr;
  Install(backend);
}

Platform::~Platform() {
  // The hook uses this object's audio and must not run once the members are being destroyed.
  // Nested platforms have to end in reverse order, since each puts back the backend it found.
  clock.SetAdvanceHook(nullptr);
  Install(previous_);
}

}  // namespace plat::headless
