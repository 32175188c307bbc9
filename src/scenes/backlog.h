// The backlog: the pages and voices of past messages. Until it is built, what the message flow
// hands over is dropped here.
#pragma once
#include <cstdint>

#include "base/tstring.h"
#include "sound/voice.h"

class TBackLog {
 public:
  // A finished page of window `window`.
  void Add(int32_t /*window*/, const TString& /*pageText*/) {}
  // The voice of the message that starts at the pen position (x, y) of its text area.
  void AddVoice(int32_t /*x*/, int32_t /*y*/, const TVoiceRegistration& /*voice*/) {}
};

extern TBackLog gBackLog;
