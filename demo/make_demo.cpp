// Writes the demo game into a folder: the script information and the compiled scripts, built
// with the project's script assembler, and the images, drawn here pixel by pixel.
//   make_demo [--unattended] <game folder>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "graphics/dib_surface.h"
#include "base/message_box.h"
#include "backlog.h"
#include "choices.h"
#include "clickable_map.h"
#include "common_data.h"
#include "name_entry.h"
#include "lettering.h"
#include "opening_movie.h"
#include "play_mode.h"
#include "qsb_assembler.h"
#include "slot_screen.h"
#include "question.h"
#include "save_slot.h"
#include "sound_fixtures.h"
#include "streamed_sound.h"
#include "system_buttons.h"
#include "title.h"

namespace {

using qsb::Assembler;
using qsb::Bool;
using qsb::Int;
using qsb::IntVar;
using qsb::PersistentInt;
using qsb::Text;

constexpr int32_t kFullScreenSetting = 0;  // persistent int 0 holds the full-screen setting
constexpr int32_t kEffectSetting = 1;      // persistent int 1: transitions on
constexpr int32_t kAutoWaitSetting = 2;    // persistent int 2: auto-mode wait per character
constexpr int32_t kSkipUnreadSetting = 3;  // persistent int 3: skipping passes unread messages
constexpr int32_t kFirstReadMark = 1;      // persistent flags 1...: the messages have been read
constexpr int32_t kFirstVolumeSetting = 4;  // persistent ints 4, 5, 6: music, effect, voice volume
constexpr int32_t kRunCount = 7;            // persistent int 7: the runs of the demo so far
constexpr int32_t kMusicChannel = 0;
constexpr int32_t kEffectChannel = 1;
constexpr int32_t kVoiceChannel = 2;

struct Rgb {
  int r, g, b;
};

// The scene's layers, from the front: the star (whose cells are also the wait icons), the message
// window's panel, the character, the background, the backlog's veil and icon, the system buttons,
// and the images that the timed choice's gauge and the maps draw from.
constexpr int32_t kPanelLayer = 1, kCharacterLayer = 2;
constexpr int32_t kSceneLayers = 8, kSceneChips = 8;
constexpr int32_t kPanelChip = 5;
constexpr int32_t kGaugeChip = 7;  // the gauge is masked by the chip of its layer's number
constexpr int32_t kAutoIconW = 64;  // the auto-mode wait icon's cells, 64 x 32 under the star's
constexpr int32_t kPanelX = 40, kPanelY = 420, kPanelW = 720, kPanelH = 160;

uint8_t Byte(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

// An image of w x h whose pixel (x, y) is colour(x, y), saved as PNG.
bool WritePng(const std::string& path, int32_t w, int32_t h, const std::function<Rgb(int32_t, int32_t)>& colour) {
  TDIBSurface s;
  if (!s.Create(w, h, 24)) return false;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      Rgb c = colour(x, y);
      uint8_t* p = s.PixelAt(x, y);
      p[0] = Byte(c.b);
      p[1] = Byte(c.g);
      p[2] = Byte(c.r);
    }
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = s.SavePNG(f);
  return std::fclose(f) == 0 && ok;
}

double Mix(double a, double b, double t) { return a + (b - a) * std::clamp(t, 0.0, 1.0); }

// A hill landscape under a sky, by day (sun) or by night (moon).
Rgb Landscape(int32_t x, int32_t y, bool night) {
  double t = y / 600.0;
  double hill = 420 + 40 * std::sin(x / 120.0) + 20 * std::sin(x / 37.0);
  double light = night ? 0.35 : 1.0;
  if (y > hill) {
    double d = (y - hill) / (600 - hill + 1);
    return {static_cast<int>(Mix(70, 20, d) * light), static_cast<int>(Mix(160, 90, d) * light),
            static_cast<int>(Mix(60, 30, d) * light)};
  }
  double dx = x - 640, dy = y - 130;
  double disc = std::sqrt(dx * dx + dy * dy);
  if (disc < 50) return night ? Rgb{235, 235, 210} : Rgb{255, 230, 120};
  double glow = std::max(0.0, 1 - (disc - 50) / 160) * 60;
  if (night) return {static_cast<int>(Mix(10, 40, t) + glow * 0.3), static_cast<int>(Mix(15, 45, t) + glow * 0.3), static_cast<int>(Mix(50, 90, t) + glow * 0.5)};
  return {static_cast<int>(Mix(70, 200, t) + glow), static_cast<int>(Mix(130, 225, t) + glow), static_cast<int>(Mix(230, 250, t))};
}

// How far (x, y) lies inside the character's outline: 1 inside, 0 outside, soft at the edge.
double Figure(int32_t x, int32_t y) {
  auto edge = [](double d) { return std::clamp(1 - d / 2, 0.0, 1.0); };
  double head = std::hypot(x - 100.0, y - 80.0) - 55;
  double bx = std::max(std::abs(x - 100.0) - (40 + (y - 140) * 0.25), 0.0);
  double body = y >= 140 && y < 400 ? bx : 1e9;
  return std::max(edge(head), edge(body));
}

Rgb Character(int32_t x, int32_t y) {
  if (y < 140) {
    double shade = 1 - std::hypot(x - 85.0, y - 65.0) / 140;
    return {static_cast<int>(250 * shade + 20), static_cast<int>(205 * shade + 20), static_cast<int>(180 * shade + 20)};
  }
  return {200, static_cast<int>(60 + (y - 140) / 4), static_cast<int>(90 + (x % 40 < 20 ? 20 : 0))};
}

// Four frames of a twinkling star, 32 x 32 each, side by side.
double Star(int32_t x, int32_t y) {
  int32_t frame = x / 32;
  if (y >= 32 || x >= 128) return 0;
  double cx = x % 32 - 15.5, cy = y - 15.5;
  double size = 6 + 3 * frame;
  double arms = std::min(std::abs(cx), std::abs(cy)) * 3 + std::max(std::abs(cx), std::abs(cy)) * 0.5;
  return std::clamp((size - arms) / 2, 0.0, 1.0);
}

// The star's mask with, below it, the auto-mode icon's: the word AUTO over an arrow that moves to
// the right from cell to cell.
bool WriteAutoIconMask(const std::string& path, const std::function<Rgb(int32_t, int32_t)>& star) {
  TDIBSurface s;
  if (!s.Create(4 * kAutoIconW, 64, 24)) return false;
  for (int32_t y = 0; y < 64; ++y) {
    for (int32_t x = 0; x < 4 * kAutoIconW; ++x) {
      Rgb c = star(x, y);
      s.FillRect(x, y, 1, 1, Byte(c.r), Byte(c.g), Byte(c.b));
    }
  }
  for (int32_t cell = 0; cell < 4; ++cell) {
    PixelLabel(s, "AUTO", cell * kAutoIconW, 33, kAutoIconW, 18, 2, {0, 0, 0});
    PixelLabel(s, ">", cell * kAutoIconW + 8 + cell * 12, 50, 12, 12, 1, {0, 0, 0});
  }
  return SaveImage(s, path);
}

// The message window's panel: a dark blue face, a light frame and rounded corners; its mask
// lets a quarter of the scene through the face.
bool WritePanel(const std::string& folder) {
  auto inside = [](int32_t x, int32_t y, int32_t inset) {
    constexpr int32_t r = 14;
    int32_t dx = std::max({inset + r - x, x - (kPanelW - 1 - inset - r), 0});
    int32_t dy = std::max({inset + r - y, y - (kPanelH - 1 - inset - r), 0});
    return dx * dx + dy * dy <= r * r;
  };
  return WritePng(folder + "MSGPANEL.PNG", kPanelW, kPanelH,
                  [&](int32_t x, int32_t y) { return inside(x, y, 2) ? Rgb{14, 18, 48} : Rgb{150, 160, 215}; }) &&
         WritePng(folder + "MSGPANELMASK.PNG", kPanelW, kPanelH, [&](int32_t x, int32_t y) {
           int v = inside(x, y, 2) ? 64 : inside(x, y, 0) ? 0 : 255;
           return Rgb{v, v, v};
         });
}

bool WriteImages(const std::string& folder) {
  auto mask = [](double inside) { int v = static_cast<int>(255 * (1 - inside)); return Rgb{v, v, v}; };
  return WritePng(folder + "BG.PNG", 800, 600, [](int32_t x, int32_t y) { return Landscape(x, y, false); }) &&
         WritePng(folder + "BG2.PNG", 800, 600, [](int32_t x, int32_t y) { return Landscape(x, y, true); }) &&
         WritePng(folder + "CHR.PNG", 200, 400, Character) &&
         WritePng(folder + "CHRMASK.PNG", 200, 400, [&](int32_t x, int32_t y) { return mask(Figure(x, y)); }) &&
         // The rule: a diagonal ramp, so the wipe sweeps from the top left.
         WritePng(folder + "RULE.PNG", 800, 600, [](int32_t x, int32_t y) {
           int v = 255 - (x + y) * 255 / 1398;
           return Rgb{v, v, v};
         }) &&
         // Under the star's cells, the four cells of the auto-mode wait icon.
         WritePng(folder + "SPARK.PNG", 4 * kAutoIconW, 64, [](int32_t, int32_t y) {
           return y < 32 ? Rgb{255, 250, 190} : Rgb{150, 220, 255};
         }) &&
         WriteAutoIconMask(folder + "SPARKMASK.PNG", [&](int32_t x, int32_t y) { return mask(Star(x, y)); }) &&
         WritePanel(folder);
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// Persistent int `index` = value.
void SetPersistent(Assembler& a, int32_t index, int32_t value) {
  a.PushRef(kKindPersistentInt, index).Push(Int(value)).Assign().Pop();
}

// A 16-bit mono WAV file at 22050 Hz, one sample per call of `sample` (t in seconds, -1..1).
bool WriteWav(const std::string& path, double seconds, const std::function<double(double)>& sample) {
  constexpr uint32_t kRate = 22050;
  uint32_t frames = static_cast<uint32_t>(seconds * kRate);
  std::vector<uint8_t> data;
  data.reserve(frames * 2);
  for (uint32_t i = 0; i < frames; ++i) {
    double v = std::clamp(sample(static_cast<double>(i) / kRate), -1.0, 1.0);
    uint16_t word = static_cast<uint16_t>(static_cast<int16_t>(v * 32000));
    data.push_back(static_cast<uint8_t>(word));
    data.push_back(static_cast<uint8_t>(word >> 8));
  }
  return WriteBytes(path, fixtures::WaveFile(fixtures::PcmFormat(1, 16, kRate), data));
}

// A rising and falling hum standing in for a voice; the music and the effects are streamed
// sounds.
constexpr double kPi = 3.14159265358979323846;

bool WriteSounds(const std::string& folder) {
  auto tone = [](double hz, double t) { return std::sin(2 * kPi * hz * t); };
  return WriteStreamedSounds(folder) &&
         WriteWav(folder + "snd/VOICE1.WAV", 1.8, [&](double t) {
           double pitch = 180 + 60 * std::sin(kPi * t / 1.8);
           double syllables = 0.5 + 0.5 * std::sin(2 * kPi * 3.5 * t);
           return 0.35 * syllables * std::sin(kPi * t / 1.8) * (tone(pitch, t) + 0.4 * tone(2 * pitch, t));
         });
}

// Six channels (music, effects, voice, the streamed jingle and the map's two sounds), each with
// its volume bound to a persistent int (the player's setting; the jingle and the map's sounds
// share the effects' one), the music fading in and looping.
void StartSound(Assembler& a) {
  a.Call(45, {Int(6)}).Pop();  // 3: the streamed jingle; 4 and 5: the map's sounds
  for (int32_t ch = 0; ch < 3; ++ch) a.Call(65, {Int(ch), PersistentInt(kFirstVolumeSetting + ch)}).Pop();
  for (int32_t ch : {4, 5}) a.Call(65, {Int(ch), PersistentInt(kFirstVolumeSetting + kEffectChannel)}).Pop();
  SetUpStreamedSound(a, kMusicChannel, kEffectChannel, kFirstVolumeSetting + kEffectChannel);
  a.Call(124, {Int(kMusicChannel), Text("BGM"), Int(1), Int(2000)}).Pop();
  a.Call(52, {Int(0), Int(kVoiceChannel)}).Pop();  // the window's voice channel
}

void Chime(Assembler& a) { a.Call(48, {Int(kEffectChannel), Text("CHIME"), Int(0)}).Pop(); }


void Wait(Assembler& a, int32_t ms) {
  a.Call(13, {}).Pop();
  a.Call(14, {Int(ms)}).Pop();
}

// Layer `layer` shows image `name` whole at (x, y), masked by chip `chip` (-1 none).
void PlaceLayer(Assembler& a, int32_t layer, const char* name, int32_t x, int32_t y, int32_t chip) {
  a.Call(18, {Int(layer), Text(name)}).Pop();
  a.Call(22, {Int(layer), Int(0), Int(0), Int(-1), Int(-1)}).Pop();
  a.Call(21, {Int(layer), Int(x), Int(y)}).Pop();
  a.Call(23, {Int(layer), Int(chip)}).Pop();
  a.Call(20, {Int(layer), Int(1)}).Pop();
}

// A cross-fade over about `ticks` ticks of the effect timer.
void CrossFade(Assembler& a, int32_t ticks) { a.Call(26, {Int(0), Int(ticks), Bool(false), Int(3)}).Pop(); }

// The scene: a landscape faded in, a character faded in over it, a rule wipe to night, a
// twinkling star, and the whole picture darkened and brightened again.
void SceneSteps(Assembler& a) {
  a.LineMarker(10);
  // Layers 4, 5 and chips 3, 4: the backlog; layer 6: the system buttons.
  a.Call(16, {Int(kSceneLayers)}).Pop().Call(17, {Int(kSceneChips)}).Pop();
  a.Call(19, {Int(0), Text("CHRMASK")}).Pop();
  a.Call(19, {Int(1), Text("RULE")}).Pop();
  a.Call(19, {Int(2), Text("SPARKMASK")}).Pop();
  a.Call(19, {Int(kPanelChip), Text("MSGPANELMASK")}).Pop();
  a.Call(19, {Int(kGaugeChip), Text("SPARKMASK")}).Pop();
  PlaceLayer(a, 3, "BG", 0, 0, -1);
  CrossFade(a, 48);
  a.LineMarker(11);
  // The robe reaches the bottom edge.
  PlaceLayer(a, kCharacterLayer, "CHR", 300, 200, 0);
  CrossFade(a, 32);
  Wait(a, 400);
  a.LineMarker(12);
  a.Call(18, {Int(3), Text("BG2")}).Pop();
  a.Call(26, {Int(1), Int(64), Int(1), Bool(false), Int(4)}).Pop();  // rule chip 1
  Wait(a, 400);
  // The star: four cells of 32 x 32, one every 90 ms; each redraw shows the current cell.
  a.LineMarker(13);
  PlaceLayer(a, 0, "SPARK", 560, 90, 2);
  a.Call(22, {Int(0), Int(0), Int(0), Int(32), Int(32)}).Pop();
  a.Call(142, {Int(0), Int(1), Int(0), Int(90), Int(4), Int(0), Int(0), Int(32), Int(0), Int(64), Int(0),
               Int(96), Int(0), Int(13)}).Pop();
  a.PushRef(kKindIntVar, 0).Push(Int(0)).Assign().Pop();
  a.Label("twinkle");
  a.Call(26, {Int(-1), Int(1)}).Pop();
  Wait(a, 45);
  a.PushRef(kKindIntVar, 0).PushValue(kKindIntVar, 0).Push(Int(1)).Add().Assign().Pop();
  a.PushValue(kKindIntVar, 0).Push(Int(30)).Compare(2).JumpIfTrue("twinkle");
  // The brightness shift over the whole view, in and out.
  a.LineMarker(14);
  a.Call(28, {Int(0), Int(-110)}).Pop();
  CrossFade(a, 24);
  Wait(a, 300);
  a.Call(28, {Int(-1), Int(0)}).Pop();
  CrossFade(a, 24);
  Wait(a, 300);
  // The message window's panel, before its first page.
  PlaceLayer(a, kPanelLayer, "MSGPANEL", kPanelX, kPanelY, kPanelChip);
  a.Call(61, {Int(kPanelLayer), Int(1)}).Pop();  // it goes when a right click hides the window
  CrossFade(a, 16);
}

// One message window along the bottom of the screen, over its panel: a 24-pixel gothic in warm
// white with a purple shadow; the page-wait icons at its lower right are four 32 x 32 cells of
// layer 0, masked by its chip: the star (icon 0), and in auto mode the word AUTO (icon 2).
// Each frame of the twinkling star in layer 0 redraws the screen without the icons, until their
// next tick: the icons' intervals are no multiple of the star's 90 ms, or an icon could tick just
// before every redraw and never stay on the screen.
void SetUpMessageWindow(Assembler& a) {
  a.Call(29, {Int(2)}).Pop();  // window 1 shows the backlog
  a.Call(30, {Int(0), Text(SJ(u8"ＭＳ ゴシック")), Int(24), Int(400)}).Pop();
  a.Call(31, {Int(0), Int(0), Int(0), Int(0)}).Pop();
  a.Call(32, {Int(0), Int(1)}).Pop();   // grey-level glyphs
  a.Call(33, {Int(0), Int(0)}).Pop();   // baseline placement
  a.Call(34, {Int(0), Int(1)}).Pop();
  a.Call(35, {Int(0), Int(255), Int(244), Int(214)}).Pop();
  a.Call(36, {Int(0), Int(48), Int(24), Int(80)}).Pop();
  a.Call(37, {Int(0), Int(2), Int(2)}).Pop();
  a.Call(38, {Int(0), Int(kPanelX), Int(kPanelY), Int(kPanelW), Int(kPanelH), Int(64), Int(440), Int(672), Int(120)})
      .Pop();
  a.Call(39, {Int(0), Int(0)}).Pop();
  a.Call(40, {Int(0), Int(1)}).Pop();
  a.Call(41, {Int(0), Int(1)}).Pop();
  a.Call(42, {Int(0), Int(1)}).Pop();
  a.Call(43, {Int(0), Int(20)}).Pop();  // a character every 20 ms
  a.Call(52, {Int(0), Int(-1)}).Pop();
  a.Call(53, {Int(0), Int(0)}).Pop();
  a.Call(75, {Int(0), Int(1), Int(6)}).Pop();
  a.Call(129, {Int(0)}).Pop();
  for (int32_t icon : {0, 2}) {
    const bool automatic = icon == 2;
    a.Call(90, {Int(icon), Int(0), Int(automatic ? 684 : 716), Int(540), Int(0), Int(automatic ? 32 : 0),
                Int(automatic ? kAutoIconW : 32), Int(32), Int(4), Int(automatic ? 170 : 110)})
        .Pop();
    a.Call(89, {Int(icon), Int(1)}).Pop();
  }
  a.Call(128, {Int(0), Int(0)}).Pop();
  a.Call(133, {IntVar(0)}).Pop();
}

// The messages: each page waits for a click (or, in auto mode, its time per character); Ctrl skips
// the pages read in earlier runs and a right click hides the window until the next click.
void ShowMessages(Assembler& a) {
  // Each message starts with a new-page code, which puts the pen at the text area's corner.
  const std::string page = "\x03";
  const std::string wait = "\x02";
  const std::vector<std::string> messages = {
      page + SJ(u8"「ようこそ、Corvane へ。」ここはメッセージウィンドウです。文字は一字ずつ現れ、"
                u8"ページの終わりでは星が待機アイコンとして瞬きます。") + wait,
      page + SJ(u8"クリックで次のページへ進みます。") + wait + SJ(u8"Ctrl を押している間は読み飛ばします。") +
          wait,
      page + SJ(u8"右クリックでウィンドウを隠し、もう一度クリックすると戻ります。") + wait,
  };
  int32_t readMark = kFirstReadMark;
  bool voiced = true;  // the first message speaks
  for (const std::string& text : messages) {
    a.Push(Int(0));
    if (voiced) a.Push(Text("VOICE1"));
    a.Push(Text(text)).Push(Int(voiced ? 3 : 2)).Push(Int(readMark++)).HostCommand(44).Pop();
    voiced = false;
  }
}

// The auto mode's wait per character: time to read for the player, a quick turn for the
// unattended runs.
int32_t AutoWaitPerCharacter() { return Unattended() ? 20 : 80; }

Assembler InitScript() {
  Assembler a;
  a.LineMarker(1);
  a.Call(126, {}).Pop();  // keyboard and mouse
  SettingsOfTheFirstRunAndRunCount(a, kRunCount, {{kFirstVolumeSetting, 70}, {kFirstVolumeSetting + 1, 100},
                                                  {kFirstVolumeSetting + 2, 100}, {kAutoWaitSetting, AutoWaitPerCharacter()},
                                                  {kSkipUnreadSetting, 0}});
  a.Call(62, {PersistentInt(kFullScreenSetting)}).Pop();
  a.Call(63, {PersistentInt(kEffectSetting)}).Pop();
  SetPersistent(a, kEffectSetting, 1);
  a.Call(119, {PersistentInt(kAutoWaitSetting)}).Pop();
  a.Call(74, {PersistentInt(kSkipUnreadSetting)}).Pop();
  PlayOpeningMovie(a);
  a.LineMarker(2);
  SetUpMessageWindow(a);
  TitleScreen(a, kSceneLayers, kSceneChips);
  // The unattended build turns its pages by itself from here on (again after a return to the
  // title).
  if (Unattended()) a.Call(121, {}).Pop();
  StartSound(a);
  Wait(a, 1000);
  SceneSteps(a);
  SetUpBackLog(a, 4, 3, kVoiceChannel);
  SlotScreenSettings(a);
  SystemButtonSteps(a, 6);
  a.LineMarker(20);
  // Before the first page: the menu, and the slot screens behind it, open from there on.
  SlotScreenSettings(a);
  StartFirstPage(a);
  ShowMessages(a);
  EnableRClickMenu(a);
  GreetingFromTheSecondRun(a, kRunCount, kFirstReadMark + 3);
  OfferBackLog(a);
  SaveBeforeTheChoice(a);
  ChoiceSteps(a);
  Chime(a);
  OfferQuestion(a, 9);
  OfferNameEntry(a, 0, 1, 21);
  ClickableMapSteps(a);
  PlayJingle(a);
  // Full screen for a moment, then back to the window.
  a.LineMarker(3);
  SetPersistent(a, kFullScreenSetting, 1);
  a.Call(66, {}).Pop();
  Wait(a, 1000);
  a.LineMarker(4);
  SetPersistent(a, kFullScreenSetting, 0);
  a.Call(66, {}).Pop();
  Say(a, u8"デモはここまでです。遊んでいただき、ありがとうございました。クリックで終わります。", 0, true);
  a.Call(125, {Int(kMusicChannel), Int(1000)}).Pop();
  Wait(a, 1000);
  a.End();
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  bool unattended = argc == 3 && std::string(argv[1]) == "--unattended";
  if (argc != 2 && !unattended) {
    std::fprintf(stderr, "usage: make_demo [--unattended] <game folder>\n");
    return 2;
  }
  SetUnattended(unattended);
  std::string folder = argv[argc - 1];
  mkdir(folder.c_str(), 0755);
  if (!folder.empty() && folder.back() != '/') folder += '/';

  qsb::QsiSpec info;
  info.intVars = 16;
  info.flags = 16;
  info.stringVars = 8;
  info.persistentInts = 16;
  info.persistentFlags = 64;
  mkdir((folder + "snd").c_str(), 0755);
  bool ok = WriteSounds(folder) && WriteBytes(folder + "VOLAMEM.QSI", qsb::BuildQsi(info)) &&
            WriteBytes(folder + "INIT.QSB", InitScript().Image()) && WriteImages(folder) &&
            WriteClickableMapAssets(folder) && WriteBackLogImages(folder) && WriteSlotScreenAssets(folder) && WriteChoiceImages(folder) &&
            WriteSystemButtonAssets(folder) && WriteTitleAssets(folder);
  if (!ok) {
    std::fprintf(stderr, "make_demo: cannot write into %s\n", folder.c_str());
    return 1;
  }
  std::printf("demo game written to %s\n", folder.c_str());
  return 0;
}
