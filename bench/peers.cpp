// One small scene played by this engine and by ONScripter, interleaved on one X server: an
// 800 x 600 background, a half-black panel with one page of Japanese text typed at 20 ms a
// character, a click wait, the panel gone and a one-second cross-fade to a second background, a
// click wait, the end. The scene for this engine is built here with the script assembler; the
// peer's copy and the two backgrounds (which both play) live in bench/peers/onscripter/.
//
//   bench_peers [runs] [idle seconds]   (default 5 runs of each, 10 s of idle)
//   bench_peers --scene FOLDER [--full-screen]   writes this engine's scene into FOLDER (played
//                                                 full screen when asked) and ends
//
// Per run: exec to the window viewable and to the first picture (rows 60, 200 and 340 of the
// window match the first background; the window polled every millisecond), the CPU share over
// the idle seconds at the first click wait, resident memory and threads at that wait, then a
// click and the CPU time of the second that follows divided by the distinct frames the window
// showed in it. Medians are printed with the ratio of each to the peer's. Without a display the
// program runs itself again under xvfb-run.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/message_box.h"
#include "file_fixture.h"
#include "graphics/dib_surface.h"
#include "qsb_assembler.h"
#include "xvfb_rerun.h"

// Last: Xlib's macros would rename the assembler's operands.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#undef Bool

namespace {

using Clock = std::chrono::steady_clock;
using qsb::Assembler;
using qsb::Bool;
using qsb::Int;
using qsb::Text;

constexpr int kWidth = 800, kHeight = 600;
constexpr int kProbeRows[] = {60, 200, 340};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool WriteImage(const std::string& path, int32_t w, int32_t h, uint8_t grey) {
  TDIBSurface s;
  if (!s.Create(w, h, 24)) return false;
  for (int32_t y = 0; y < h; ++y) std::memset(s.PixelAt(0, y), grey, static_cast<size_t>(w) * 3);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = s.SavePNG(f);
  return std::fclose(f) == 0 && ok;
}

// The scene as this engine's script: layer 1 the background, layer 0 the panel (black through
// a mid-grey mask: half covered), one message window over it.
std::vector<uint8_t> SceneScript(bool fullScreen) {
  Assembler a;
  a.LineMarker(1);
  a.Call(126, {}).Pop();  // keyboard and mouse
  // Transitions on: persistent int 0 is their setting; persistent int 1 the full-screen one.
  a.Call(63, {qsb::PersistentInt(0)}).Pop();
  a.PushRef(kKindPersistentInt, 0).Push(Int(1)).Assign().Pop();
  if (fullScreen) {
    a.PushRef(kKindPersistentInt, 1).Push(Int(1)).Assign().Pop();
    a.Call(62, {qsb::PersistentInt(1)}).Pop().Call(66, {}).Pop();
  }
  a.Call(16, {Int(2)}).Pop().Call(17, {Int(1)}).Pop();
  a.Call(19, {Int(0), Text("PANELMASK")}).Pop();
  auto place = [&](int32_t layer, const char* name, int32_t x, int32_t y, int32_t chip) {
    a.Call(18, {Int(layer), Text(name)}).Pop();
    a.Call(22, {Int(layer), Int(0), Int(0), Int(-1), Int(-1)}).Pop();
    a.Call(21, {Int(layer), Int(x), Int(y)}).Pop();
    a.Call(23, {Int(layer), Int(chip)}).Pop();
    a.Call(20, {Int(layer), Int(1)}).Pop();
  };
  // One window: IPAGothic 24 px in white, 28 characters a line, a character every 20 ms.
  a.Call(29, {Int(1)}).Pop();
  a.Call(30, {Int(0), Text(SJ(u8"ＭＳ ゴシック")), Int(24), Int(400)}).Pop();
  a.Call(32, {Int(0), Int(1)}).Pop();
  a.Call(34, {Int(0), Int(0)}).Pop();
  a.Call(35, {Int(0), Int(255), Int(255), Int(255)}).Pop();
  a.Call(38, {Int(0), Int(40), Int(420), Int(720), Int(160), Int(64), Int(440), Int(672), Int(120)}).Pop();
  a.Call(43, {Int(0), Int(20)}).Pop();
  a.Call(53, {Int(0), Int(0)}).Pop();
  a.Call(129, {Int(0)}).Pop();
  a.LineMarker(2);
  place(1, "BG1", 0, 0, -1);
  place(0, "PANEL", 40, 420, 0);
  a.Call(26, {Int(-1), Int(1)}).Pop();  // shown at once
  a.LineMarker(3);
  const std::string text = SJ(u8"川沿いの小道を歩いていくと、古い石橋の向こうに小さな喫茶店が見えて"
                              u8"きた。窓辺の席に座り、温かい珈琲を頼んで本を開いた。");
  a.Push(Int(0)).Push(Text("\x03" + text + "\x02")).Push(Int(2)).Push(Int(1)).HostCommand(44).Pop();
  a.LineMarker(4);
  a.Call(20, {Int(0), Int(0)}).Pop();
  a.Call(29, {Int(0)}).Pop();  // the text goes with its window
  a.Call(18, {Int(1), Text("BG2")}).Pop();
  a.Call(26, {Int(0), Int(62), Bool(false), Int(3)}).Pop();  // 62 ticks of 16 ms
  a.Call(15, {Int(0)}).Pop();
  a.End();
  return a.Image();
}

bool WriteScene(const std::string& folder, const std::string& sources, bool fullScreen = false) {
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream out(folder + name, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
  };
  qsb::QsiSpec info;
  info.intVars = 4;
  info.flags = 4;
  info.persistentInts = 4;
  info.persistentFlags = 4;
  const auto qsi = qsb::BuildQsi(info);
  const auto qsb = SceneScript(fullScreen);
  return write("VOLAMEM.QSI", std::string(qsi.begin(), qsi.end())) &&
         write("INIT.QSB", std::string(qsb.begin(), qsb.end())) && write("BG1.PNG", Slurp(sources + "onscripter/bg1.png")) &&
         write("BG2.PNG", Slurp(sources + "onscripter/bg2.png")) && WriteImage(folder + "PANEL.PNG", 720, 160, 0) &&
         WriteImage(folder + "PANELMASK.PNG", 720, 160, 128);
}

// --- the X side: finding the window, reading its rows, clicking ---

struct Rows {
  std::vector<uint32_t> px;  // the probe rows, 0xRRGGBB
  bool operator==(const Rows&) const = default;
};

Rows ExpectedRows(const std::string& png) {
  TDIBSurface s;
  std::FILE* f = std::fopen(png.c_str(), "rb");
  Rows r;
  if (!f) return r;
  const bool ok = s.LoadPNG(f);
  std::fclose(f);
  if (!ok) return r;
  for (int y : kProbeRows) {
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* p = s.PixelAt(x, y);
      r.px.push_back(uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
    }
  }
  return r;
}

bool Near(const Rows& a, const Rows& b) {
  if (a.px.size() != b.px.size() || a.px.empty()) return false;
  size_t off = 0;
  for (size_t i = 0; i < a.px.size(); ++i) {
    for (int shift : {0, 8, 16}) {
      const int d = static_cast<int>((a.px[i] >> shift) & 255) - static_cast<int>((b.px[i] >> shift) & 255);
      if (d > 3 || d < -3) {
        ++off;
        break;
      }
    }
  }
  return off * 100 < a.px.size();  // 99 % of the pixels within 3 levels
}

struct X {
  Display* d = XOpenDisplay(nullptr);
  ~X() {
    if (d) XCloseDisplay(d);
  }
  std::set<Window> TopLevels() {
    std::set<Window> out;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) out.insert(children, children + n);
    if (children) XFree(children);
    return out;
  }
  // A new viewable 800 x 600 top-level window, or 0.
  Window NewViewable(const std::set<Window>& before) {
    for (Window w : TopLevels()) {
      if (before.count(w)) continue;
      XWindowAttributes a;
      if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable && a.width == kWidth && a.height == kHeight) return w;
    }
    return 0;
  }
  Rows Read(Window w) {
    Rows r;
    for (int y : kProbeRows) {
      XImage* image = XGetImage(d, w, 0, y, kWidth, 1, AllPlanes, ZPixmap);
      if (!image) return Rows{};
      for (int x = 0; x < kWidth; ++x) r.px.push_back(static_cast<uint32_t>(XGetPixel(image, x, 0) & 0xFFFFFF));
      XDestroyImage(image);
    }
    return r;
  }
  // Return, the keyboard's click (both engines take it without the pointer), pressed and
  // released at once.
  void Click(Window w) {
    for (int type : {KeyPress, KeyRelease}) {
      XEvent e{};
      e.xkey.type = type;
      e.xkey.display = d;
      e.xkey.window = w;
      e.xkey.root = DefaultRootWindow(d);
      e.xkey.time = CurrentTime;
      e.xkey.same_screen = True;
      e.xkey.keycode = XKeysymToKeycode(d, XK_Return);
      XSendEvent(d, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
    }
    XFlush(d);
  }
};

// --- the process side ---

// Seconds on a processor of every thread of the process so far.
double CpuSeconds(pid_t pid) {
  double total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return 0;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream in(tasks + "/" + e->d_name + "/schedstat");
    unsigned long long ns = 0;
    if (in >> ns) total += static_cast<double>(ns) / 1e9;
  }
  closedir(dir);
  return total;
}

long StatusKb(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  }
  return -1;
}

// The process's threads by name, "name" or "name x count".
std::string ThreadNames(pid_t pid) {
  std::map<std::string, int> names;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return {};
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::string name = Slurp(tasks + "/" + e->d_name + "/comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    ++names[name];
  }
  closedir(dir);
  std::string out;
  for (const auto& [name, n] : names) {
    out += (out.empty() ? "" : ", ") + name + (n > 1 ? " x" + std::to_string(n) : "");
  }
  return out;
}

struct Run {
  double viewableMs = -1, pictureMs = -1, idleShare = -1, rssMiB = -1, hwmMiB = -1, fadeFrameMs = -1;
  int threads = -1, fadeFrames = 0;
  std::string threadNames;
};

void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

std::optional<Run> Play(const std::vector<std::string>& command, const Rows& first, double idleSeconds) {
  X x;
  if (!x.d) return std::nullopt;
  const std::set<Window> before = x.TopLevels();
  std::vector<char*> args;
  for (const std::string& a : command) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(126);
    execvp(args[0], args.data());
    _exit(127);
  }
  if (pid < 0) return std::nullopt;
  auto ms = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
  Run run;
  Window w = 0;
  while (ms() < 10000 && run.pictureMs < 0) {
    if (!w && (w = x.NewViewable(before)) != 0) run.viewableMs = ms();
    if (w && Near(x.Read(w), first)) run.pictureMs = ms();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (run.pictureMs >= 0) {
    // The page (about 60 characters at 20 ms) is out well within this.
    Sleep(2.5);
    const double c0 = CpuSeconds(pid);
    Sleep(idleSeconds);
    run.idleShare = (CpuSeconds(pid) - c0) / idleSeconds;
    run.rssMiB = static_cast<double>(StatusKb(pid, "VmRSS:")) / 1024;
    run.hwmMiB = static_cast<double>(StatusKb(pid, "VmHWM:")) / 1024;
    run.threads = static_cast<int>(StatusKb(pid, "Threads:"));
    run.threadNames = ThreadNames(pid);
    // The click, then the second of the fade: its CPU time over the distinct frames shown.
    x.Click(w);
    const double f0 = CpuSeconds(pid);
    const auto fadeStart = Clock::now();
    Rows last = x.Read(w);
    while (Clock::now() - fadeStart < std::chrono::seconds(1)) {
      Rows now = x.Read(w);
      if (!(now == last)) ++run.fadeFrames;
      last = std::move(now);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double fadeCpu = CpuSeconds(pid) - f0;
    if (run.fadeFrames > 0) run.fadeFrameMs = fadeCpu * 1000 / run.fadeFrames;
  }
  kill(pid, SIGTERM);
  for (int i = 0; i < 300 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) Sleep(0.01);
  if (waitpid(pid, nullptr, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  if (run.pictureMs < 0) return std::nullopt;
  return run;
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string JapaneseFace() {
  for (const char* path : {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf"}) {
    if (access(path, R_OK) == 0) return path;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  const std::string sources = PEERS_SCENE_DIR "/";
  if (argc >= 3 && std::strcmp(argv[1], "--scene") == 0) {
    std::string folder = argv[2];
    if (folder.back() != '/') folder += '/';
    return WriteScene(folder, sources, argc > 3 && std::strcmp(argv[3], "--full-screen") == 0) ? 0 : 1;
  }
  RerunUnderXvfb(argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const double idleSeconds = argc > 2 ? std::max(1.0, std::atof(argv[2])) : 10.0;
  setenv("SDL_AUDIODRIVER", "dummy", 1);

  TempFolder game, peer, runtime;
  setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  const std::string face = JapaneseFace();
  if (!WriteScene(game.Path(), sources) || face.empty()) {
    std::fprintf(stderr, "cannot write the scene (or no IPAGothic face)\n");
    return 1;
  }
  for (const char* file : {"0.txt", "bg1.png", "bg2.png"}) {
    peer.Write(file, Slurp(sources + "onscripter/" + file));
  }
  if (symlink(face.c_str(), peer.Native("default.ttf").c_str()) != 0) return 1;

  const Rows first = ExpectedRows(sources + "onscripter/bg1.png");
  const std::vector<std::vector<std::string>> commands = {
      {CORVANE_PROGRAM, game.Path()}, {access("/usr/games/onscripter", X_OK) == 0 ? "/usr/games/onscripter" : "onscripter", "--window", "-r", peer.Path()}};
  const char* names[] = {"this engine", "ONScripter"};
  std::vector<Run> results[2];
  for (int i = 0; i < runs; ++i) {
    for (int e = 0; e < 2; ++e) {
      std::optional<Run> run = Play(commands[e], first, idleSeconds);
      if (!run) {
        std::fprintf(stderr, "%s: no first picture in run %d\n", names[e], i + 1);
        return 1;
      }
      results[e].push_back(*run);
    }
  }

  struct Row {
    const char* measure;
    const char* unit;
    std::function<double(const Run&)> of;
  };
  const Row rows[] = {
      {"exec to window viewable", "ms", [](const Run& r) { return r.viewableMs; }},
      {"exec to first picture", "ms", [](const Run& r) { return r.pictureMs; }},
      {"CPU idle at a click wait", "% of a core", [](const Run& r) { return r.idleShare * 100; }},
      {"resident memory at that wait", "MiB", [](const Run& r) { return r.rssMiB; }},
      {"peak resident memory (VmHWM)", "MiB", [](const Run& r) { return r.hwmMiB; }},
      {"CPU per frame during the 1 s cross-fade", "ms", [](const Run& r) { return r.fadeFrameMs; }},
      {"frames seen in that second", "", [](const Run& r) { return r.fadeFrames; }},
      {"threads", "", [](const Run& r) { return r.threads; }},
  };
  std::printf("medians of %d interleaved runs each, %.0f s of idle\n\n", runs, idleSeconds);
  std::printf("| measure | this engine | ONScripter | ratio |\n|---|---|---|---|\n");
  for (const Row& row : rows) {
    double m[2];
    for (int e = 0; e < 2; ++e) {
      std::vector<double> v;
      for (const Run& r : results[e]) v.push_back(row.of(r));
      m[e] = Median(v);
    }
    std::printf("| %s | %.2f %s | %.2f %s | %.2fx |\n", row.measure, m[0], row.unit, m[1], row.unit,
                m[1] > 0 ? m[0] / m[1] : 0.0);
  }
  for (int e = 0; e < 2; ++e) std::printf("\nthreads of %s: %s", names[e], results[e].back().threadNames.c_str());
  std::printf("\n");
  return 0;
}
