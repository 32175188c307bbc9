// The backlog commands: the viewer's settings, the viewer itself (its steps are the viewer's own,
// in scenes/backlog.h) and the scrolling of its page.
#pragma once
#include <cstdint>

int32_t SetBackLogMsgBox();    // 80: window, layer
int32_t SetBackLogIcon();      // 81: layer, sx, sy, w, h
int32_t BackLog();             // 82: the viewer; steps BackLogReady, BackLogProcess, BackLogClose
int32_t ScrollBackLogOlder();  // 83
int32_t ScrollBackLogNewer();  // 84
