// Deterministic stand-ins for the platform services, for tests and tools.
//
// Time is virtual: it moves only when the engine sleeps or a test advances it. Boxes are logged
// and answered from a queue. Windows keep a client framebuffer that tests can read. Input devices
// report the states a test sets, or a queue of snapshots consumed one per read.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/offline_audio.h"

namespace plat::headless {

class VirtualClock final : public Clock {
 public:
  uint32_t TickCount() override { return static_cast<uint32_t>(nowMicros_ / 1000) + 1u; }
  bool PerformanceFrequency(int64_t& countsPerSecond) override;
  bool PerformanceCounter(int64_t& count) override;
  void Sleep(uint32_t milliseconds) override;
  LocalTime Now() override { return localTime_; }
  int64_t UnixTime() override { return unixTime_; }

  void Advance(uint32_t milliseconds) { AdvanceMicros(int64_t{milliseconds} * 1000); }
  void AdvanceMicros(int64_t micros) {
    nowMicros_ += micros;
    if (onAdvance_) onAdvance_();
  }
  // Runs after every advance (the null audio output renders the time that passed).
  void SetAdvanceHook(std::function<void()> hook) { onAdvance_ = std::move(hook); }
  // Simulates a system without a high-resolution counter.
  void SetPerformanceCounterAvailable(bool available) { counterAvailable_ = available; }
  void SetLocalTime(const LocalTime& t) { localTime_ = t; }
  void SetUnixTime(int64_t seconds) { unixTime_ = seconds; }
  uint64_t TotalSleptMs() const { return totalSleptMs_; }
  uint64_t SleepCalls() const { return sleepCalls_; }

 private:
  int64_t nowMicros_ = 0;
  bool counterAvailable_ = true;
  LocalTime localTime_{2000, 1, 6, 1, 0, 0, 0, 0};
  int64_t unixTime_ = 946684800;
  uint64_t totalSleptMs_ = 0;
  uint64_t sleepCalls_ = 0;
  std::function<void()> onAdvance_;
};

struct BoxRecord {
  WindowHandle owner = kNoWindow;
  std::string text;     // Shift-JIS, as the engine passed it
  std::string caption;  // Shift-JIS
  BoxButtons buttons = BoxButtons::kOk;
  BoxAnswer answer = BoxAnswer::kOk;
};

class BoxLog final : public Dialogs {
 public:
  BoxAnswer MessageBox(WindowHandle owner, std::string_view textSjis, std::string_view captionSjis,
                       BoxButtons buttons) override;

  // Answers for the next Yes/No boxes, in order; when none is queued the answer is `fallback`.
  void QueueAnswer(BoxAnswer answer) { answers_.push_back(answer); }
  void SetFallbackAnswer(BoxAnswer answer) { fallback_ = answer; }
  const std::vector<BoxRecord>& Boxes() const { return boxes_; }
  void Clear() { boxes_.clear(); }
  // Whether boxes are also echoed to standard error (on by default).
  void SetEcho(bool echo) { echo_ = echo; }

 private:
  std::vector<BoxRecord> boxes_;
  std::deque<BoxAnswer> answers_;
  BoxAnswer fallback_ = BoxAnswer::kNo;
  bool echo_ = true;
};

struct HeadlessWindow {
  std::string className;
  std::string title;  // Shift-JIS
  uint32_t style = 0;
  int32_t x = 0, y = 0, outerWidth = 0, outerHeight = 0;
  ZOrder zOrder = ZOrder::kKeep;
  bool shown = false;
  bool foreground = false;
  int32_t clientWidth = 0, clientHeight = 0;
  // The client area, top row first, 3 bytes per pixel in blue, green, red order.
  std::vector<uint8_t> framebuffer;
  uint64_t presents = 0;
  uint64_t blits = 0;
};

class HeadlessWindows final : public WindowSystem, public ModalEvents {
 public:
  // The frame added around a client area: a border of `frame` on each side and a caption of
  // `caption` above, for styles with a caption; dialog frames get the border only.
  static constexpr int32_t kFrame = 3;
  static constexpr int32_t kCaption = 22;

  bool RegisterClass(const WindowClass& windowClass) override;
  WindowHandle CreateWindow(std::string_view className, std::string_view titleSjis, uint32_t style,
                            int32_t x, int32_t y, int32_t outerWidth,
                            int32_t outerHeight) override;
  void DestroyWindow(WindowHandle window) override;
  bool IsWindow(WindowHandle window) override { return windows_.count(window) != 0; }
  void Show(WindowHandle window, ShowCommand command) override;
  void SetForeground(WindowHandle window) override;
  void SetTitle(WindowHandle window, std::string_view titleSjis) override;
  void SetStyle(WindowHandle window, uint32_t style) override;
  void Place(WindowHandle window, int32_t x, int32_t y, int32_t outerWidth, int32_t outerHeight,
             ZOrder zOrder) override;
  Rect ClientRect(WindowHandle window) override;
  Rect AdjustForFrame(const Rect& client, uint32_t style) override;
  int32_t ScreenWidth() override { return screenWidth_; }
  int32_t ScreenHeight() override { return screenHeight_; }
  int32_t ScreenBitsPerPixel() override { return bitsPerPixel_; }
  // The mode change always succeeds unless a test made it fail; the screen then has that size.
  int32_t ChangeDisplayMode(int32_t width, int32_t height) override;
  void RestoreDisplayMode() override;
  void Blit(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height,
            const ImageView& source, int32_t sourceX, int32_t sourceY) override;
  void Present(WindowHandle window) override;
  bool PollEvent(Event& event) override;
  void PostQuit(int32_t code) override;

  // The form feed plays the events a test queued, at once. With none left it answers a
  // terminate (heard by the main loop too), so a test that queued too few ends instead of hanging.
  bool WaitEvent(ModalEvent& event, uint32_t timeoutMs) override;
  void SetTextInput(WindowHandle window, bool on, const Rect& area) override;
  void ForgetGameInput() override { ++inputForgets_; }
  std::string ClipboardText() override { return clipboard_; }

  // Test controls.
  void QueueModalEvent(const ModalEvent& event) { modalEvents_.push_back(event); }
  size_t PendingModalEvents() const { return modalEvents_.size(); }
  bool TextInputOn() const { return textInput_; }
  // Where the last call that turned text input on put the composition, in client coordinates.
  const Rect& TextInputArea() const { return textInputArea_; }
  void SetClipboardText(std::string utf8) { clipboard_ = std::move(utf8); }
  uint64_t InputForgets() const { return inputForgets_; }
  void PushEvent(const Event& event) { events_.push_back(event); }
  void SetScreenSize(int32_t width, int32_t height) {
    screenWidth_ = width;
    screenHeight_ = height;
  }
  void SetScreenBitsPerPixel(int32_t bits) { bitsPerPixel_ = bits; }
  void FailNextDisplayChange() { failDisplayChange_ = true; }
  bool DisplayChanged() const { return displayChanged_; }
  void FailNextRegistration() { failRegistration_ = true; }
  void FailNextCreation() { failCreation_ = true; }
  // Window classes live as long as the process: a second run in one test forgets them.
  void ForgetClasses() { classes_.clear(); }
  const HeadlessWindow* Find(WindowHandle window) const;
  // Blue, green, red of a client pixel, (0, 0) the top-left corner.
  std::array<uint8_t, 3> Pixel(WindowHandle window, int32_t x, int32_t y) const;
  size_t PendingEvents() const { return events_.size(); }

 private:
  std::map<std::string, WindowClass> classes_;
  std::map<WindowHandle, HeadlessWindow> windows_;
  std::deque<Event> events_;
  std::deque<ModalEvent> modalEvents_;
  bool textInput_ = false;
  Rect textInputArea_;
  std::string clipboard_;
  uint64_t inputForgets_ = 0;
  WindowHandle nextHandle_ = 1;
  int32_t screenWidth_ = 1920;
  int32_t screenHeight_ = 1080;
  int32_t desktopWidth_ = 1920;
  int32_t desktopHeight_ = 1080;
  int32_t bitsPerPixel_ = 32;
  bool displayChanged_ = false;
  bool failDisplayChange_ = false;
  bool failRegistration_ = false;
  bool failCreation_ = false;
};

// Live device state as a test sets it, shared by the devices the engine creates.
struct InputState {
  std::array<uint8_t, 256> keys{};
  std::array<uint8_t, 4> buttons{};
  int32_t wheel = 0;  // accumulated since the last mouse read
  int32_t dx = 0, dy = 0;
  bool foreground = true;  // acquiring fails while false, as for a window in the background
  // Snapshots consumed one per read before the live state is used.
  std::deque<std::array<uint8_t, 256>> keyboardQueue;
  std::deque<MouseState> mouseQueue;
  // A step of device creation that fails: 0 none, else the 1-based number of the call that fails
  // in the order Open, CreateDevice(keyboard), ... (see ScriptedInput::FailCall).
  int failCall = 0;
  int calls = 0;
  bool lost = false;  // the next read answers "input lost" once
  uint64_t keyboardReads = 0, mouseReads = 0;
};

class ScriptedInput final : public InputSystem {
 public:
  int32_t Open() override;
  int32_t CreateDevice(DeviceKind kind, std::unique_ptr<InputDevice>& device) override;

  InputState& State() { return state_; }
  void Press(uint8_t key) { state_.keys[key] = 0x80; }
  void Release(uint8_t key) { state_.keys[key] = 0; }
  void SetButton(int index, bool down) { state_.buttons[static_cast<size_t>(index)] = down ? 0x80 : 0; }
  void TurnWheel(int32_t delta) { state_.wheel += delta; }
  // Makes the n-th device call from now fail (1 = the next one); calls are counted across
  // Open, CreateDevice and every device operation.
  void FailCall(int n) {
    state_.failCall = n;
    state_.calls = 0;
  }

 private:
  InputState state_;
};

// Records what the engine asked to open.
class RecordingShell final : public Shell {
 public:
  bool Open(std::string_view targetUtf8) override {
    opened_.emplace_back(targetUtf8);
    return result_;
  }
  const std::vector<std::string>& Opened() const { return opened_; }
  void SetResult(bool result) { result_ = result; }

 private:
  std::vector<std::string> opened_;
  bool result_ = true;
};

// The whole headless backend, installed for the lifetime of the object.
class Platform {
 public:
  Platform();
  ~Platform();
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  VirtualClock clock;
  BoxLog boxes;
  HeadlessWindows windows;
  ScriptedInput input;
  // The null audio output: mixes only as the virtual clock advances and captures the mix.
  OfflineAudio audio{clock};
  RecordingShell shell;

  // Boxes go to `boxes` unless the form feed is on; then they are drawn in the window and
  // answered by the events queued with windows.QueueModalEvent.
  void UseModalPump(bool on);

 private:
  Backend previous_;
};

}  // namespace plat::headless
