// Bringing a restored game state back to the screen and the speakers: the pieces that the load
// of a slot and the return to the title data share.
#pragma once
#include <cstdint>
#include <vector>

// The normal scene and map current again, the right-click scene freed, every fade cleared.
void ResetScenesForRestore();

// The text-speed interval of each message window, noted before a restore replaces the windows
// and given back after it to each window that exists on both sides: the player's speed stays.
std::vector<uint32_t> NoteTextSpeeds();
void KeepTextSpeeds(const std::vector<uint32_t>& intervals);

// Loads the images of the normal scene again from the restored names: current layers, shown
// layers, current chips, shown chips. With `residentChipNames`, chips 0..31 take their resident
// name first when it is set. Each failure shows `failBoxSjis` and the next image follows.
void ReloadSceneImages(const char* failBoxSjis, bool residentChipNames);

// After a load: the command that the innermost open menu interrupted when the game was saved
// resumes. The restored stack holds one entry per menu that was open, the innermost on top; the
// restored call stack holds one restore-flag frame per menu that the restored machine runs
// inside. With k such frames, entry k is the interrupted command: it becomes gCommand and the top
// becomes k - 1, so the entries below stay for the returns of the outer menus. With fewer
// entries (a game saved outside any menu) nothing is popped and the restored command stays.
void ResumeInterruptedCommand();
