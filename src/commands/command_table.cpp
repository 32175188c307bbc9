// The command table: every host command by its number, and the step counts of the multi-frame
// commands.
#include "script/command_table.h"

#include "commands/backlog_commands.h"
#include "commands/choice_commands.h"
#include "commands/clickable_map_commands.h"
#include "commands/dialog_commands.h"
#include "commands/display_commands.h"
#include "commands/layer_commands.h"
#include "commands/message_flow_commands.h"
#include "commands/movie_commands.h"
#include "commands/msgbox_commands.h"
#include "commands/rclick_commands.h"
#include "commands/save_commands.h"
#include "commands/script_flow.h"
#include "commands/setting_commands.h"
#include "commands/slot_screen_commands.h"
#include "commands/sound_commands.h"
#include "commands/system_button_commands.h"
#include "commands/title_data_commands.h"
#include "commands/variable_commands.h"
#include "commands/wait_commands.h"
#include "commands/wait_icon_commands.h"
#include "script/frame_driver.h"

namespace {

// Number 12 has no operation: it finishes with the result 0.
int32_t NoOperation() { return FinishCommand(); }

}  // namespace

// Maps each command number to its handler by position alone, and tells how many steps a command
// has. The numbers in front of the entries are only comments, so an entry inserted or removed in
// the middle would shift every later command onto a wrong handler. Too few entries would still
// compile and leave null handlers at the end. A command that runs over several frames has one
// entry here, such as ClickableMap at 70, which runs its own step array. Its row in
// kMultiStepCommands repeats that array's length for CommandStepCount, so the two have to change
// together.
const TCommandHandler gCommandTable[kCommandCount] = {
    /*   0 */ RunQSB,
    /*   1 */ Quit,
    /*   2 */ ReturnQSB,
    /*   3 */ DummyCommand,
    /*   4 */ DummyCommand,
    /*   5 */ DummyCommand,
    /*   6 */ DummyCommand,
    /*   7 */ DummyCommand,
    /*   8 */ DummyCommand,
    /*   9 */ DummyCommand,
    /*  10 */ LoadQSB,
    /*  11 */ CallQSB,
    /*  12 */ NoOperation,
    /*  13 */ StartWaitTimer,
    /*  14 */ WaitTimer,
    /*  15 */ WaitClick,
    /*  16 */ CreateLayers,
    /*  17 */ CreateChipLayers,
    /*  18 */ LoadLayer,
    /*  19 */ LoadChipLayer,
    /*  20 */ SetLayerVisible,
    /*  21 */ SetLayerPosition,
    /*  22 */ SetLayerSource,
    /*  23 */ SetLayerChip,
    /*  24 */ SetLayerBlend,
    /*  25 */ SetViewRect,
    /*  26 */ StartupGraphicEffect,
    /*  27 */ SetEffectInterval,
    /*  28 */ SetSceneBrightness,
    /*  29 */ CreateMsgBoxes,
    /*  30 */ SetMsgBoxFont,
    /*  31 */ SetMsgBoxFontStyle,
    /*  32 */ SetMsgBoxAntialias,
    /*  33 */ SetMsgBoxGlyphPlacement,
    /*  34 */ SetMsgBoxShadow,
    /*  35 */ SetMsgBoxTextColor,
    /*  36 */ SetMsgBoxShadowColor,
    /*  37 */ SetMsgBoxShadowOffset,
    /*  38 */ SetMsgBoxRects,
    /*  39 */ SetMsgBoxCallbackFlag,
    /*  40 */ SetMsgBoxKinsoku,
    /*  41 */ SetMsgBoxBracketIndent,
    /*  42 */ SetMsgBoxBackLog,
    /*  43 */ SetMsgBoxSpeed,
    /*  44 */ MessageFlow,
    /*  45 */ CreateDSB,
    /*  46 */ SetDSBPack,
    /*  47 */ SetDSBStreaming,
    /*  48 */ PlayDSB,
    /*  49 */ CreateSoundPacks,
    /*  50 */ SetPackFileName,
    /*  51 */ StopDSB,
    /*  52 */ SetMsgBoxVoiceChannel,
    /*  53 */ SetMsgBoxInstant,
    /*  54 */ CreateSystemButtons,
    /*  55 */ SetSystemButtonLayer,
    /*  56 */ SetSystemButtonEnabled,
    /*  57 */ SetSystemButtonVisible,
    /*  58 */ SetSystemButton,
    /*  59 */ SetSystemButtonSound,
    /*  60 */ HideMsgBoxes,
    /*  61 */ SetLayerHideWithWindows,
    /*  62 */ BindScreenModeVariable,
    /*  63 */ BindEffectVariable,
    /*  64 */ BindInstantTextVariable,
    /*  65 */ BindDSBVolumeVariable,
    /*  66 */ ApplyScreenMode,
    /*  67 */ ApplyDSBVolume,
    /*  68 */ ReadyToClickableMap,
    /*  69 */ ClearClickableMap,
    /*  70 */ ClickableMap,
    /*  71 */ SetClickableMapChoice,
    /*  72 */ SetDSBVolume,
    /*  73 */ EnableRClickProcess,
    /*  74 */ BindSkipUnreadVariable,
    /*  75 */ SetMsgBoxSpacing,
    /*  76 */ SkipModeOn,
    /*  77 */ ShowMessageBox,
    /*  78 */ NameEntryDialog,
    /*  79 */ ChoiceMenu,
    /*  80 */ SetBackLogMsgBox,
    /*  81 */ SetBackLogIcon,
    /*  82 */ BackLog,
    /*  83 */ ScrollBackLogOlder,
    /*  84 */ ScrollBackLogNewer,
    /*  85 */ EndRClickProcess,
    /*  86 */ SetMsgBoxOverEffect,
    /*  87 */ SetSpaceSystemButton,
    /*  88 */ SetWheelSystemButton,
    /*  89 */ EnableWaitIcon,
    /*  90 */ SetWaitIcon,
    /*  91 */ StoreTitleData,
    /*  92 */ TitleBack,
    /*  93 */ SetQSBTitle,
    /*  94 */ SetThumbnailSize,
    /*  95 */ Save,
    /*  96 */ LoadSaveData,
    /*  97 */ PrepareSaveLoadClickableMap,
    /*  98 */ ClearSaveLoadClickableMap,
    /*  99 */ SaveLoadClickableMap,
    /* 100 */ ResetSaveLoadClickableMapsChoise,
    /* 101 */ PlayMovie,
    /* 102 */ JumpRClickProcess,
    /* 103 */ BindRClickHideVariable,
    /* 104 */ GetRandomNumber,
    /* 105 */ CompareStrings,
    /* 106 */ UnloadLayer,
    /* 107 */ ReadyToChipClickableMap,
    /* 108 */ ClearChipClickableMap,
    /* 109 */ ChipClickableMap,
    /* 110 */ SetChipClickableMapChoice,
    /* 111 */ UnloadChipLayer,
    /* 112 */ ReplayMsgBoxSound,
    /* 113 */ ShellOpen,
    /* 114 */ ClearVariables,
    /* 115 */ GetSubString,
    /* 116 */ ConcatStrings,
    /* 117 */ SaveCurrent,
    /* 118 */ GetLocalDateTime,
    /* 119 */ BindAutoWaitVariable,
    /* 120 */ BindReservedVariable,
    /* 121 */ AutoModeOn,
    /* 122 */ AutoModeOff,
    /* 123 */ IntToString,
    /* 124 */ FadeInPlayDSB,
    /* 125 */ FadeOutDSB,
    /* 126 */ CreateDirectInputManager,
    /* 127 */ GetLayerSize,
    /* 128 */ RedrawMsgBox,
    /* 129 */ UpdateMsgBoxColors,
    /* 130 */ GetStringLength,
    /* 131 */ BindDSBPanVariable,
    /* 132 */ ApplyDSBPan,
    /* 133 */ GetVoicedMsgBox,
    /* 134 */ WaitTimerWithSkipFlag,
    /* 135 */ LoadResidentChipLayer,
    /* 136 */ SetSaveThumbnailName,
    /* 137 */ DiscardCommandState,
    /* 138 */ DiscardCallFrame,
    /* 139 */ ShowCallStackDepth,
    /* 140 */ BindVoiceStopVariable,
    /* 141 */ ChoiceMenuWithTimer,
    /* 142 */ SetLayerAnimation,
    /* 143 */ BindLayerDiffVariable,
    /* 144 */ ApplyLayerDiff,
    /* 145 */ BindLayerVisibleVariable,
    /* 146 */ ApplyLayerVisible,
};

namespace {

// The commands that run over several frames, with the length of their step tables.
struct TMultiStepCommand {
  // The command's index in gCommandTable. No check ties the two together, so a renumbered command
  // needs its row changed as well.
  int32_t command;
  // The number of handlers in the command's step array, not the number of frames it takes, since a
  // waiting step may run many times. ClickableMap lists ready, choice and hidden, hence 3.
  int32_t steps;
};
// Only commands with more than one step need a row, as a missing row counts as one step. 79 has
// the steps ready, select, decide and hidden, while 141 has no hidden step, hence 4 against 3. The
// search does not rely on the order of the rows, but with two rows for one command the first would
// win.
constexpr TMultiStepCommand kMultiStepCommands[] = {
    {14, 2},   // WaitTimer
    {15, 2},   // WaitClick
    {44, 6},   // MessageFlow
    {60, 3},   // HideMsgBoxes
    {70, 3},   // ClickableMap
    {79, 4},   // ChoiceMenu
    {82, 3},   // BackLog
    {92, 2},   // TitleBack
    {96, 2},   // LoadSaveData
    {97, 3},   // PrepareSaveLoadClickableMap
    {99, 2},   // SaveLoadClickableMap
    {101, 3},  // PlayMovie
    {102, 2},  // JumpRClickProcess
    {109, 3},  // ChipClickableMap
    {134, 2},  // WaitTimerWithSkipFlag
    {141, 3},  // ChoiceMenuWithTimer
};

}  // namespace

// Checks the range first, then looks for a row, and falls back to one step: -1 gives 0, 12 gives 1
// and 70 gives 3.
int32_t CommandStepCount(int32_t command) {
  // 0 means that there is no such command. kCommandCount is itself out of range, because the
  // table's last index is one below it.
  if (command < 0 || command >= kCommandCount) return 0;
  for (const TMultiStepCommand& c : kMultiStepCommands) {
    if (c.command == command) return c.steps;
  }
  // A number in range without a row counts as a single step, the DummyCommand entries included. A
  // multi-frame command left out of the rows would also be reported as 1, with no error to show
  // it.
  return 1;
}
