// Name entry and shell open: the name checks, the dialog procedure, the edit fields, and commands
// 78 and 113 through assembled scripts on a whole engine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../graphics/fake_glyph_source.h"
#include "base/message_box.h"
#include "engine_harness.h"
#include "forms/edit_field.h"
#include "forms/name_entry_dialog.h"
#include "forms/name_entry_form.h"
#include "graphics/glyph_renderer.h"
#include "platform/encoding.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"

namespace {

using plat::BoxAnswer;
using plat::BoxButtons;
using plat::ModalEvent;
using plat::ModalEventType;
using qsb::Assembler;
using qsb::Int;
using qsb::StrVar;
using qsb::Text;

std::string S(const char* utf8) { return plat::Utf8ToSjis(utf8); }

const char* const kLengthText = "苗字／名前が空白または全角４文字以上です。\n全角で３文字以下で入力してください。";
const char* const kForbiddenText =
    "\"？！、。，?!,.（）〔〕［］｛｝〈〉《》「」『』()[]{}\"の文字は使用できません。";
const char* const kKanaText = "半角カナ、スペースは使用できません";
const char* const kCheckCaption = "苗字／名前が正しくありません";

// The dialog as its procedure sees it, with a real window that owns its boxes.
struct FakeDialog final : TNameEntryWindow {
  std::string family, given;
  plat::WindowHandle owner = plat::kNoWindow;
  int32_t ended = -1;
  std::string EditText(int32_t id) const override { return id == name_entry::kFamilyEdit ? family : given; }
  void SetEditText(int32_t id, std::string_view text) override {
    (id == name_entry::kFamilyEdit ? family : given) = std::string(text);
  }
  plat::WindowHandle BoxOwner() const override { return owner; }
  void EndDialog(int32_t result) override { ended = result; }
};

struct NameEntryProcTest : testing::Test {
  plat::headless::Platform platform;
  FakeDialog dialog;
  void SetUp() override {
    platform.boxes.SetEcho(false);
    plat::WindowClass wc;
    wc.name = "DLG";
    ASSERT_TRUE(platform.windows.RegisterClass(wc));
    dialog.owner = platform.windows.CreateWindow("DLG", "", 0, 0, 0, 300, 200);
    gEnteredFamilyName[0] = gEnteredGivenName[0] = '\0';
  }
  // Presses OK on these names and returns the one box it showed.
  plat::headless::BoxRecord PressOk(const std::string& family, const std::string& given) {
    dialog.family = family;
    dialog.given = given;
    platform.boxes.Clear();
    EXPECT_TRUE(NameEntryDialogProc(dialog, NameEntryMessage::kCommand, name_entry::kOk));
    EXPECT_EQ(platform.boxes.Boxes().size(), 1u);
    return platform.boxes.Boxes().empty() ? plat::headless::BoxRecord{} : platform.boxes.Boxes()[0];
  }
};

TEST_F(NameEntryProcTest, ChecksRunInOrderOverBothNames) {
  enum Outcome { kAccepted, kLength, kForbidden, kKana };
  struct Case {
    std::string family;
    std::string given;
    Outcome outcome;
  };
  const Case cases[] = {
      {S("山田"), S("太郎"), kAccepted},
      {"a", S("太郎"), kAccepted},
      {"abcdef", "x", kAccepted},
      {S("ＡＢＣ"), S("太郎"), kAccepted},  // three full-width letters, 6 bytes
      {"\xA1\xA2\xA3\xA4\xA5", "x", kAccepted},  // half-width punctuation
      {S("まえ"), "x", kAccepted},  // え's trail byte 0xA6 is no kana
      {S("ａｂｃｄ"), S("太郎"), kLength},
      {"abcdefg", "x", kLength},
      {"", S("太郎"), kLength},
      {S("山田"), "", kLength},
      {S("山「"), "x", kForbidden},
      {"x", S("』"), kForbidden},
      {"a b", "x", kForbidden},  // the space meets the forbidden check first
      {"?", "x", kForbidden},
      {"\xB1", "x", kKana},  // ｱ
      {S("山　"), "x", kKana},
      {"x", "\xDF", kKana},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::SjisToUtf8(c.family) + " / " + plat::SjisToUtf8(c.given));
    const plat::headless::BoxRecord box = PressOk(c.family, c.given);
    EXPECT_EQ(box.owner, dialog.owner);
    switch (c.outcome) {
      case kAccepted:
        EXPECT_EQ(box.caption, S("確認"));
        EXPECT_EQ(box.buttons, BoxButtons::kYesNo);
        break;
      case kLength:
        EXPECT_EQ(box.text, S(kLengthText));
        break;
      case kForbidden:
        EXPECT_EQ(box.text, S(kForbiddenText));
        break;
      case kKana:
        EXPECT_EQ(box.text, S(kKanaText));
        break;
    }
    if (c.outcome != kAccepted) {
      EXPECT_EQ(box.caption, S(kCheckCaption));
      EXPECT_EQ(box.buttons, BoxButtons::kOk);
    }
    EXPECT_EQ(dialog.ended, -1);  // the No of the confirmation stays too
  }
  EXPECT_EQ(gEnteredFamilyName[0], '\0');
}

TEST_F(NameEntryProcTest, AnEditIsReadAsEightBytes) {
  // Nine bytes of which the ninth would be a forbidden character: the length check answers.
  EXPECT_EQ(PressOk("abcdefgh?", "x").text, S(kLengthText));
}

TEST_F(NameEntryProcTest, OpeningAndDefaultsFillTheEditsAndOnlyYesCloses) {
  std::strcpy(gDefaultFamilyName, S("山田").c_str());
  std::strcpy(gDefaultGivenName, S("太郎").c_str());
  EXPECT_TRUE(NameEntryDialogProc(dialog, NameEntryMessage::kInitDialog));
  EXPECT_EQ(dialog.family, S("山田"));
  EXPECT_EQ(dialog.given, S("太郎"));
  dialog.family = "abc";
  dialog.given = "";
  EXPECT_TRUE(NameEntryDialogProc(dialog, NameEntryMessage::kCommand, name_entry::kDefaults));
  EXPECT_EQ(dialog.family, S("山田"));
  EXPECT_EQ(dialog.given, S("太郎"));
  // Cancel (2) and any other command do nothing; other messages are not handled.
  EXPECT_TRUE(NameEntryDialogProc(dialog, NameEntryMessage::kCommand, 2));
  EXPECT_FALSE(NameEntryDialogProc(dialog, NameEntryMessage::kOther));
  EXPECT_TRUE(platform.boxes.Boxes().empty());
  EXPECT_EQ(dialog.ended, -1);

  const plat::headless::BoxRecord no = PressOk(S("山田"), S("太郎"));
  EXPECT_EQ(no.text, S("苗字：山田　名前：太郎\nでよろしいですか？"));
  EXPECT_EQ(gNameConfirmText.View(), no.text);
  EXPECT_EQ(dialog.ended, -1);
  platform.boxes.QueueAnswer(BoxAnswer::kYes);
  PressOk(S("鈴木"), S("花子"));
  EXPECT_EQ(dialog.ended, 1);
  EXPECT_EQ(std::string(gEnteredFamilyName), S("鈴木"));
  EXPECT_EQ(std::string(gEnteredGivenName), S("花子"));
}

struct EditFieldTest : testing::Test {
  FakeGlyphSource glyphs;
  TGlyphRenderer renderer;
  TEditField field{renderer};
  void SetUp() override {
    renderer.font.height = 12;
    field.SetBounds(TSurfaceRect{100, 50, 60, 21});
  }
};

TEST_F(EditFieldTest, TypingConvertsPerCharacterAndDropsControls) {
  field.Type("山😀a\x04\x05\x06\tb\x7F" "é");
  // The emoji is one '?', é has no Shift-JIS form either; the controls are gone.
  EXPECT_EQ(field.Text(), S("山") + "?ab?");
  field.SetText({});
  field.Paste("x\x05y\r\nsecond line");
  EXPECT_EQ(field.Text(), "xy");
  field.Paste("\nz");
  EXPECT_EQ(field.Text(), "xy");
  EXPECT_EQ(EditableSjis("?"), "?");
}

TEST_F(EditFieldTest, CaretMovesAndDeletesByCharacter) {
  field.SetText(S("山田") + "ab");
  EXPECT_EQ(field.Caret(), 0);
  field.MoveRight(false);
  EXPECT_EQ(field.Caret(), 2);
  field.MoveRight(true);  // Shift selects 田
  EXPECT_EQ(field.Anchor(), 2);
  EXPECT_EQ(field.Caret(), 4);
  field.Type("x");
  EXPECT_EQ(field.Text(), S("山") + "xab");
  field.MoveHome(false);
  field.DeleteForward();
  EXPECT_EQ(field.Text(), "xab");
  field.MoveEnd(false);
  field.Backspace();
  field.MoveLeft(false);
  field.Backspace();
  EXPECT_EQ(field.Text(), "a");
  field.SetText(S("田中"));
  field.MoveEnd(false);
  field.Backspace();
  EXPECT_EQ(field.Text(), S("田"));
  field.SelectAll();
  field.Backspace();
  EXPECT_EQ(field.Text(), "");
  field.Backspace();  // nothing to delete
  EXPECT_EQ(field.Caret(), 0);
}

TEST_F(EditFieldTest, ThePointerPlacesTheCaretAndTheViewScrollsToIt) {
  // Full-width characters are 12 pixels wide; the text starts 3 pixels inside the field.
  field.SetText(S("一二三四五六七八"));
  field.PlaceCaretAt(100 + 3 + 12 + 7, false);  // past the middle of the second character
  EXPECT_EQ(field.Caret(), 4);
  field.PlaceCaretAt(100 + 3 + 5, true);
  EXPECT_EQ(field.Caret(), 0);
  EXPECT_EQ(field.Anchor(), 4);
  field.MoveEnd(false);
  // 96 pixels of text in a 54-pixel view: the caret stays inside the field.
  const TSurfaceRect caret = field.CaretRect();
  EXPECT_GT(caret.x, 100);
  EXPECT_LT(caret.x, 160);
  field.MoveHome(false);
  EXPECT_EQ(field.CaretRect().x, 103);
  // A composition shows at the caret, its cursor where the input method says.
  field.SetComposition("やま", 3);
  EXPECT_TRUE(field.Composing());
  EXPECT_EQ(field.CaretRect().x, 103 + 12);
  field.SetComposition("", 0);
  EXPECT_FALSE(field.Composing());
}

// Command 78 on a whole engine: string variables 0 and 1 start as "x".
struct NameEntryCommandTest : testing::Test {
  EngineHarness h;
  void SetUp() override {
    h.Qsi({.stringVars = 2});
    h.platform.boxes.SetEcho(false);
    Assembler a;
    for (int32_t v : {0, 1}) a.PushRef(kKindStringVar, v).Push(Text("x")).Assign().Pop();
    a.Call(76, {}).Pop().Call(121, {}).Pop();
    a.Call(78, {Text(S("山田")), Text(S("太郎")), StrVar(0), StrVar(1)}).Pop();
    a.End();
    h.Script("INIT", a);
  }
  std::string Var(size_t i) const { return std::string(gScript->stringVars[i].View()); }
  void Queue(const ModalEvent& e) { h.platform.windows.QueueModalEvent(e); }
  void Key(uint8_t key, uint16_t modifiers = 0) {
    ModalEvent e;
    e.type = ModalEventType::kKey;
    e.key = key;
    e.down = true;
    e.modifiers = modifiers;
    Queue(e);
  }
  void Type(const char* utf8) {
    ModalEvent e;
    e.type = ModalEventType::kText;
    e.text = utf8;
    Queue(e);
  }
};

TEST_F(NameEntryCommandTest, WithoutTheDialogABoxSaysSoAndTheVariablesStay) {
  ASSERT_TRUE(h.Start());
  h.RunUntilQuit(1000);
  const auto& boxes = h.platform.boxes.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, S("Dialog表示失敗 in NameEntryDialog()"));
  EXPECT_EQ(boxes[0].caption, "error");
  EXPECT_NE(boxes[0].owner, plat::kNoWindow);  // the main window
  EXPECT_EQ(Var(0), "x");
  EXPECT_EQ(Var(1), "x");
  EXPECT_EQ(gSystemState.settings.skipMode, 0);
  EXPECT_EQ(gSystemState.settings.autoMode, 0);
}

TEST_F(NameEntryCommandTest, InTheWindowTheConfirmedNamesAreStoredWithTheirNul) {
  FakeGlyphSource glyphs;
  ASSERT_TRUE(h.Start());
  h.platform.UseModalPump(true);
  // Escape and a close request do nothing; the family edit opens on the default, selected.
  Key(plat::key::kEscape);
  Queue(ModalEvent{.type = ModalEventType::kClose});
  Key(plat::key::kTab);  // to the given name, selected
  Type("花子");
  Key(plat::key::kReturn);  // OK from an edit: the confirmation
  Key(0x31);                // N: back in the dialog
  Key(plat::key::kReturn);
  Key(0x15);  // Y
  h.RunUntilQuit(1000);
  EXPECT_EQ(h.platform.windows.PendingModalEvents(), 0u);
  EXPECT_TRUE(h.platform.boxes.Boxes().empty());
  EXPECT_EQ(Var(0), S("山田") + '\0');  // 5 bytes
  EXPECT_EQ(Var(0).size(), 5u);
  EXPECT_EQ(Var(1), S("花子") + '\0');
  EXPECT_FALSE(h.platform.windows.TextInputOn());
}

TEST_F(NameEntryCommandTest, ABadNameShowsItsBoxOverTheDialog) {
  FakeGlyphSource glyphs;
  ASSERT_TRUE(h.Start());
  h.platform.UseModalPump(true);
  h.platform.windows.SetClipboardText("\xEF\xBD\xB1");  // ｱ
  Key(plat::key::kV, plat::modifier::kControl);  // pasted over the selected family name
  Key(plat::key::kReturn);  // the kana box
  Key(plat::key::kReturn);  // its OK
  // "デフォルトに戻す" by Tab, Tab, Tab and Space, then OK from the keyboard.
  for (int i = 0; i < 3; ++i) Key(plat::key::kTab);
  Key(plat::key::kSpace);
  Key(plat::key::kTab, plat::modifier::kShift);  // back to OK
  Key(plat::key::kReturn);
  Key(0x15);
  h.RunUntilQuit(1000);
  EXPECT_EQ(h.platform.windows.PendingModalEvents(), 0u);
  EXPECT_EQ(Var(0), S("山田") + '\0');
  EXPECT_EQ(Var(1), S("太郎") + '\0');
}

TEST_F(NameEntryCommandTest, ThePointerFocusesPressesAndSelects) {
  FakeGlyphSource glyphs;
  ASSERT_TRUE(h.Start());
  h.platform.UseModalPump(true);
  std::strcpy(gDefaultFamilyName, S("山田").c_str());
  std::strcpy(gDefaultGivenName, "ab");
  TNameEntryForm form(800, 600);
  ASSERT_TRUE(form.HasFace());
  form.Open();
  EXPECT_EQ(form.Focus(), TNameEntryForm::kFamilyField);
  EXPECT_TRUE(h.platform.windows.TextInputOn());
  auto mouse = [&](ModalEventType type, const TSurfaceRect& r, int32_t dx, bool down = false) {
    ModalEvent e;
    e.type = type;
    e.down = down;
    e.x = r.x + dx;
    e.y = r.y + r.h / 2;
    return form.Handle(e);
  };
  const TSurfaceRect given = form.ControlRect(TNameEntryForm::kGivenField);
  ModalEvent composing{.type = ModalEventType::kPreedit, .text = "や"};
  form.Handle(composing);
  EXPECT_TRUE(form.Field(TNameEntryForm::kFamilyField).Composing());
  // Pressed at the field's left edge and dragged to its right: the whole text selected; the
  // composition in the other field ends.
  mouse(ModalEventType::kMouseButton, given, 1, true);
  EXPECT_FALSE(form.Field(TNameEntryForm::kFamilyField).Composing());
  mouse(ModalEventType::kMouseMove, given, given.w - 2);
  mouse(ModalEventType::kMouseButton, given, given.w - 2, false);
  EXPECT_EQ(form.Focus(), TNameEntryForm::kGivenField);
  EXPECT_EQ(form.Field(TNameEntryForm::kGivenField).Anchor(), 0);
  EXPECT_EQ(form.Field(TNameEntryForm::kGivenField).Caret(), 2);
  // The candidates of the input method follow the caret.
  EXPECT_EQ(h.platform.windows.TextInputArea().left, form.Field(TNameEntryForm::kGivenField).CaretRect().x);
  ModalEvent typed{.type = ModalEventType::kText, .text = "z"};
  form.Handle(typed);
  EXPECT_EQ(form.EditText(name_entry::kGivenEdit), "z");
  // A click on "デフォルトに戻す" puts the defaults back; a button has no text input.
  const TSurfaceRect defaults = form.ControlRect(TNameEntryForm::kDefaultsButton);
  mouse(ModalEventType::kMouseButton, defaults, 5, true);
  mouse(ModalEventType::kMouseButton, defaults, 5, false);
  EXPECT_EQ(form.EditText(name_entry::kGivenEdit), "ab");
  EXPECT_EQ(form.Focus(), TNameEntryForm::kDefaultsButton);
  EXPECT_FALSE(h.platform.windows.TextInputOn());
  // Pressed on OK and released elsewhere is no click.
  const TSurfaceRect ok = form.ControlRect(TNameEntryForm::kOkButton);
  mouse(ModalEventType::kMouseButton, ok, 5, true);
  mouse(ModalEventType::kMouseButton, defaults, -20, false);
  EXPECT_FALSE(form.Closed());
  EXPECT_TRUE(h.platform.boxes.Boxes().empty());
}

// Command 113 with the recording shell.
struct ShellOpenTest : testing::Test {
  EngineHarness h;
  void SetUp() override {
    h.Qsi({});
    h.platform.boxes.SetEcho(false);
  }
  std::vector<std::string> Run(const std::vector<std::pair<std::string, int32_t>>& calls) {
    Assembler a;
    for (const auto& [name, flag] : calls) a.Call(113, {Text(name), Int(flag)}).Pop();
    a.End();
    h.Script("INIT", a);
    EXPECT_TRUE(h.Start());
    h.RunUntilQuit(1000);
    return h.platform.shell.Opened();
  }
};

TEST_F(ShellOpenTest, ProgramFolderFilesOpenByNativePathAndAddressesAsTheyStand) {
  h.Write("docs/マニュアル.html", "<html>");
  h.Write("a; rm -rf x.txt", "");
  const std::vector<std::string> opened = Run({
      {S("DOCS\\マニュアル.HTML"), 0},
      {"a; rm -rf x.txt", 0},
      {"http://example.com/?q=1; rm -rf ~", 1},
      {"docs", 0},
      // Refused: outside the program folder, missing, or no address.
      {"..\\x", 0},
      {"missing.txt", 0},
      {"/etc/passwd", 1},
      {"readme.txt", 1},
      {"C:\\x.txt", 1},
      {"-x", 1},
  });
  EXPECT_EQ(opened, (std::vector<std::string>{h.Folder().Native("docs/マニュアル.html"),
                                              h.Folder().Native("a; rm -rf x.txt"),
                                              "http://example.com/?q=1; rm -rf ~",
                                              h.Folder().Native("docs")}));
  EXPECT_TRUE(h.platform.boxes.Boxes().empty());
}

}  // namespace
