// The SDL backend with a shown 800 x 600 main window in which boxes and dialogs are drawn.
#pragma once
#include "base/message_box.h"
#include "forms/message_form.h"
#include "platform/glyphs.h"
#include "sdl_fixture.h"
#include "shell/window.h"

class SdlFormWindowTest : public SdlTest {
 protected:
  void SetUp() override {
    SdlTest::SetUp();
    if (plat::ResolveFace(SJ("ＭＳ Ｐゴシック")).path.empty()) GTEST_SKIP() << "no Japanese face";
    ASSERT_TRUE(main.Create("CRVN", "Corvane", kStyle, 0, 0, 800, 600));
    plat::windows().Show(main.handle, plat::ShowCommand::kShow);
    gMainWindow = &main;
    SetInWindowBoxes(ShowMessageForm);
  }
  void TearDown() override {
    SetInWindowBoxes(nullptr);
    gMainWindow = nullptr;
  }

  TMainWindow main;
};
