// A headless engine slice for host-command tests: the virtual clock, a box log, an active main
// window, and a script machine that the frame driver runs pass by pass.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "headless/headless.h"
#include "qsb_assembler.h"
#include "script/frame_driver.h"
#include "script/qsb_machine.h"
#include "script/system_state.h"
#include "shell/input_manager.h"
#include "shell/window.h"

struct CommandTest : testing::Test {
  plat::headless::Platform platform;
  TQSBMachine machine;
  TMainWindow window;

  void SetUp() override {
    platform.boxes.SetEcho(false);
    ResetSystemState();
    ResetFrameDriver();
    gFrameServices = TFrameServices{};
    ASSERT_TRUE(RegisterBaseWindowClass("CRVN", nullptr, 0, "MAINICON", plat::Cursor::kArrow, 0));
    ASSERT_TRUE(window.Create("CRVN", "Corvane ver1.0", 0, 0, 0, 800, 600));
    window.active = 1;
    gMainWindow = &window;
    gScript = &machine;
  }
  void TearDown() override {
    delete gInput;
    gInput = nullptr;
    gScript = nullptr;
    gMainWindow = nullptr;
    ResetSystemState();
  }

  void Load(const qsb::QsiSpec& spec, const qsb::Assembler& a) {
    std::vector<uint8_t> qsi = qsb::BuildQsi(spec);
    ASSERT_TRUE(machine.SetQSI(qsi.data(), qsi.size()));
    std::vector<uint8_t> image = a.Image();
    ASSERT_TRUE(machine.SetQSB(image.data(), image.size())) << qsb::Disassemble(image);
  }

  // Runs passes until the script has ended (the quit command ran) or `maxPasses` ran; `beforePass`
  // is called before each pass. Returns the passes run.
  int Run(int maxPasses = 100000, const std::function<void()>& beforePass = {}) {
    int passes = 0;
    while (!QuitRequested() && passes < maxPasses) {
      if (beforePass) beforePass();
      RunFrame();
      ++passes;
    }
    return passes;
  }

  // A string variable's stored bytes, NUL included.
  std::string StringVar(int32_t index) { return std::string(machine.StringVarAt(index).View()); }
  void SetStringVar(int32_t index, const std::string& bytes) {
    machine.SetStringVar(index, static_cast<int32_t>(bytes.size()),
                         reinterpret_cast<const uint8_t*>(bytes.data()));
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const plat::headless::BoxRecord& box : platform.boxes.Boxes()) texts.push_back(box.text);
    return texts;
  }
};
