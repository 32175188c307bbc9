// The name-entry dialog on the real SDL backend (offscreen driver): keys, text input and the
// input method's composition as SDL's queue delivers them.
#include "forms/name_entry_form.h"

#include <cstring>

#include "platform/encoding.h"
#include "sdl_form_fixture.h"

namespace {

std::string S(const char* utf8) { return plat::Utf8ToSjis(utf8); }

class SdlNameEntryTest : public SdlFormWindowTest {
 protected:
  void SetUp() override {
    SdlFormWindowTest::SetUp();
    std::strcpy(gDefaultFamilyName, S("山田").c_str());
    std::strcpy(gDefaultGivenName, S("太郎").c_str());
    gEnteredFamilyName[0] = gEnteredGivenName[0] = '\0';
  }
  void Tap(SDL_Scancode scancode, uint16_t mod = KMOD_NONE) {
    for (bool down : {true, false}) {
      SDL_Event e{};
      e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.windowID = Id(main.handle);
      e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
      e.key.keysym.scancode = scancode;
      e.key.keysym.mod = mod;
      SDL_PushEvent(&e);
    }
  }
  void Compose(const char* utf8, int32_t cursorChars) {
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    e.edit.windowID = Id(main.handle);
    std::strncpy(e.edit.text, utf8, sizeof e.edit.text - 1);
    e.edit.start = cursorChars;
    SDL_PushEvent(&e);
  }
  void Commit(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = Id(main.handle);
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    SDL_PushEvent(&e);
  }
};

TEST_F(SdlNameEntryTest, ACompositionCommitsAsShiftJisAndKeepsItsKeys) {
  Tap(SDL_SCANCODE_DELETE);  // the selected default goes
  Compose("やまだ", 3);
  // Enter, Escape and Tab belong to the input method while it composes.
  Tap(SDL_SCANCODE_RETURN);
  Tap(SDL_SCANCODE_ESCAPE);
  Tap(SDL_SCANCODE_TAB);
  Compose("山田", 2);
  Commit("山田");
  Compose("", 0);
  Tap(SDL_SCANCODE_RETURN);  // OK: the confirmation
  Tap(SDL_SCANCODE_Y);
  EXPECT_EQ(ShowNameEntryForm(), 1);
  EXPECT_EQ(std::string(gEnteredFamilyName), S("山田"));
  EXPECT_EQ(std::string(gEnteredGivenName), S("太郎"));
  EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(SdlNameEntryTest, TabOrderBackspaceAndAPasteOfOneLine) {
  SDL_SetClipboardText("ab\x05" "c\td\nsecond");
  Tap(SDL_SCANCODE_TAB);  // to the given name
  Tap(SDL_SCANCODE_V, KMOD_LCTRL);
  Tap(SDL_SCANCODE_BACKSPACE);
  // OK, "デフォルトに戻す", then the family name again, its text selected. (Text events would be
  // flushed while a button has the focus, since text input is off there: keys only.)
  Tap(SDL_SCANCODE_TAB);
  Tap(SDL_SCANCODE_TAB);
  Tap(SDL_SCANCODE_TAB);
  Tap(SDL_SCANCODE_INSERT, KMOD_LSHIFT);
  Tap(SDL_SCANCODE_KP_ENTER);
  Tap(SDL_SCANCODE_Y);
  EXPECT_EQ(ShowNameEntryForm(), 1);
  EXPECT_EQ(std::string(gEnteredFamilyName), "abcd");
  EXPECT_EQ(std::string(gEnteredGivenName), "abc");
}

}  // namespace
