/*
 * Checks the SDL backend's message boxes and its opener for files and links, with nobody there to
 * answer. The box tests call through plat::dialogs() and compare the answer and the line echoed to
 * standard error; one supplies its own show function, the other makes showing fail. The shell
 * tests first check how a path or link becomes an address, then run a small script named xdg-open
 * that records its arguments. Environment variables steer two of the tests, and these belong to
 * the whole process.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "sdl_fixture.h"

namespace {

using plat::BoxAnswer;
using plat::BoxButtons;

// What the show function was last given; flags[i] belongs to labels[i]. The texts are copied so
// that they can be compared after the call has returned.
struct SeenBox {
  std::string title, message;
  std::vector<std::string> labels;
  std::vector<uint32_t> flags;
  SDL_Window* window = nullptr;
};

TEST_F(SdlTest, BoxesOfferTheirButtonsAndMapTheAnswers) {
  plat::WindowHandle w = MakeWindow();
  ASSERT_NE(w, plat::kNoWindow);
  SeenBox seen;
  int answerId = 0;
  int showResult = 0;
  // The captures are references, so setting answerId or showResult steers the next box without
  // installing the function again.
  platform.dialogs.SetShowFunction([&](const SDL_MessageBoxData& data, int& id) {
    // A fresh value drops the previous box's labels and flags, which would otherwise pile up.
    seen = SeenBox{data.title, data.message, {}, {}, data.window};
    for (int i = 0; i < data.numbuttons; ++i) {
      seen.labels.emplace_back(data.buttons[i].text);
      seen.flags.push_back(data.buttons[i].flags);
      // Only an id that a button really carries is returned, so 1 and 2 below also check the ids
      // of Yes and No.
      if (data.buttons[i].buttonid == answerId) id = answerId;
    }
    if (answerId < 0) id = -1;
    return showResult;
  });
  // "終了します。よろしいですか？" / "終了確認" in Shift-JIS.
  const char* text = "\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x81\x42\x82\xe6\x82\xeb\x82\xb5\x82\xa2\x82\xc5\x82\xb7\x82\xa9\x81\x48";
  const char* caption = "\x8f\x49\x97\xb9\x8a\x6d\x94\x46";
  testing::internal::CaptureStderr();
  answerId = 1;
  EXPECT_EQ(plat::dialogs().MessageBox(w, text, caption, BoxButtons::kYesNo), BoxAnswer::kYes);
  std::string err = testing::internal::GetCapturedStderr();
  // The arguments are Shift-JIS, but the echo and the texts handed to SDL are UTF-8.
  EXPECT_EQ(err, "[終了確認] 終了します。よろしいですか？\n");
  EXPECT_EQ(seen.title, "終了確認");
  EXPECT_EQ(seen.message, "終了します。よろしいですか？");
  EXPECT_EQ(seen.window, platform.windows.Native(w));
  ASSERT_EQ(seen.labels, (std::vector<std::string>{"はい", "いいえ"}));
  EXPECT_EQ(seen.flags[0], uint32_t{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT});
  EXPECT_EQ(seen.flags[1], uint32_t{SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT});

  answerId = 2;
  EXPECT_EQ(plat::dialogs().MessageBox(w, text, caption, BoxButtons::kYesNo), BoxAnswer::kNo);
  answerId = -1;  // closed without a button
  EXPECT_EQ(plat::dialogs().MessageBox(w, text, caption, BoxButtons::kYesNo), BoxAnswer::kNo);
  answerId = 1;
  // answerId is still 1, so the function picks Yes and then reports failure: the failure must win
  // over the id.
  showResult = -1;  // the box could not be shown
  EXPECT_EQ(plat::dialogs().MessageBox(w, text, caption, BoxButtons::kYesNo), BoxAnswer::kNo);

  showResult = 0;
  answerId = 0;
  EXPECT_EQ(plat::dialogs().MessageBox(plat::kNoWindow, "x", "error", BoxButtons::kOk), BoxAnswer::kOk);
  EXPECT_EQ(seen.window, nullptr);
  ASSERT_EQ(seen.labels, (std::vector<std::string>{"OK"}));
  EXPECT_EQ(seen.flags[0], uint32_t{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT |
                                    SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT});
}

TEST_F(SdlTest, BoxThatCannotBeShownCountsAsNoAndIsStillLogged) {
  // No desktop to show a box on, and no helper program that SDL could start for one instead
  // (zenity, where installed): its complaints would land in the standard error compared here.
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  char noHelpers[] = "/tmp/no_box_helpers_XXXXXX";
  ASSERT_NE(::mkdtemp(noHelpers), nullptr);
  // Copied before setenv, which may invalidate the pointer from getenv.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", noHelpers, 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(plat::dialogs().MessageBox(plat::kNoWindow, "q", "c", BoxButtons::kYesNo), BoxAnswer::kNo);
  EXPECT_EQ(plat::dialogs().MessageBox(plat::kNoWindow, "m", "error", BoxButtons::kOk), BoxAnswer::kOk);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[c] q\n[error] m\n");
  ::setenv("PATH", path.c_str(), 1);
  ::rmdir(noHelpers);
}

TEST(SdlShell, AddressesForFilesAndLinks) {
  using plat::sdl::SdlShell;
  EXPECT_EQ(SdlShell::AddressFor("https://example.com/a?b=1;c"), "https://example.com/a?b=1;c");
  EXPECT_EQ(SdlShell::AddressFor("mailto:a@example.com"), "mailto:a@example.com");
  EXPECT_EQ(SdlShell::AddressFor("/games/my game/read me.txt"), "file:///games/my%20game/read%20me.txt");
  // Escaping works on UTF-8 bytes: the one character あ becomes %E3%81%82, while the slashes stay.
  EXPECT_EQ(SdlShell::AddressFor("/g/\xe3\x81\x82;$(x)"), "file:///g/%E3%81%82%3B%24%28x%29");
  // Neither an address nor an absolute path: nothing is opened.
  for (const char* refused : {"", "-x", "--help", "readme.txt", ":x", "1http://a", "ht tp://a",
                              "http://a\nb", "C:\\x.txt"}) {
    // The empty string means refusal. Without it, "C:\x.txt" could pass for a link with a
    // one-letter scheme.
    EXPECT_EQ(SdlShell::AddressFor(refused), "") << refused;
  }
  EXPECT_FALSE(plat::sdl::SdlShell().Open("-x"));
}

TEST(SdlShell, OpensThroughTheDesktopOpenerAsOneArgument) {
  char pattern[] = "/tmp/shell_test_XXXXXX";
  std::string dir = ::mkdtemp(pattern);
  std::string out = dir + "/args";
  std::string opener = dir + "/xdg-open";
  {
    // The inner block closes the stream before the script is run, so its text is complete and the
    // file is no longer open for writing.
    std::ofstream script(opener);
    // Writing to a temporary name and renaming it means the polling loop below never reads a
    // half-written file.
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << out << ".tmp' && mv '" << out
           << ".tmp' '" << out << "'\n";
  }
  ::chmod(opener.c_str(), 0755);
  // The test's folder comes first, so its xdg-open is found before an installed one.
  std::string path = dir + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  ::setenv("PATH", path.c_str(), 1);

  const char* url = "https://example.com/?q=a b;touch x&y=$(id)";
  EXPECT_TRUE(plat::sdl::SdlShell().Open(url));
  std::string got;
  // Open may return before the script has finished, so the result is polled for about 3 s (300
  // times 10 ms).
  for (int i = 0; i < 300 && got.empty(); ++i) {
    std::ifstream in(out);
    std::stringstream s;
    s << in.rdbuf();
    got = s.str();
    if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The leading 1 is the argument count: the space and the shell characters did not split the
  // link.
  EXPECT_EQ(got, std::string("1\n") + url + "\n");
  EXPECT_NE(::access((dir + "/x").c_str(), F_OK), 0);
  ::unlink(out.c_str());
  ::unlink(opener.c_str());
  ::rmdir(dir.c_str());
}

}  // namespace
