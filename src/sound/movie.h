// Movie playback: the counted movie-support holders and the player object.
//
// `gDShowObj`, a static object, takes a use of movie support for the whole process; its
// `comAvailable` byte says whether movies can open at all (tests clear it). `TDShowMovie` plays
// one file over the main window through the platform's movie player, which decodes on threads of
// its own; every call here is made on the main thread.
#pragma once
#include <cstdint>
#include <memory>

#include "base/tstring.h"
#include "platform/movie.h"
#include "platform/types.h"

// Counted uses of movie support: the previous count, or -1 when support cannot start.
int32_t COMInitialize();
void COMUninitialize();

class TDefoCOMUse {
 public:
  TDefoCOMUse() = default;
  virtual ~TDefoCOMUse() = default;
  TDefoCOMUse(const TDefoCOMUse&) = delete;
  TDefoCOMUse& operator=(const TDefoCOMUse&) = delete;

  // The counted pair as members: the result kept, released only when it succeeded.
  bool Init();
  void Done();

  int32_t initResult = 0;
  uint8_t initialized = 0;
};

class TDShowObj : public TDefoCOMUse {
 public:
  TDShowObj();
  ~TDShowObj() override;

  uint8_t comAvailable = 0;
};

extern TDShowObj gDShowObj;

class TDShowMovie {
 public:
  TDShowMovie() = default;
  virtual ~TDShowMovie();
  TDShowMovie(const TDShowMovie&) = delete;
  TDShowMovie& operator=(const TDShowMovie&) = delete;

  // `path` is an engine path inside the program folder. A failure writes one line to standard
  // error: the file and the reason.
  virtual bool Open(const TString& path, plat::WindowHandle window);
  virtual bool Play();
  virtual bool Stop();
  // True when the movie has ended (or there is no player); takes one event, waiting up to 4 ms.
  virtual bool IsComplete();
  // Stops, takes the picture off the window and shows the screen image again.
  void Close();

  uint8_t opened = 0;
  uint8_t playing = 0;
  TString fileName;
  std::unique_ptr<plat::MoviePlayer> player;
  plat::WindowHandle window = plat::kNoWindow;
};

// The movie of the running command 101; null otherwise.
extern TDShowMovie* gMovie;

// Shutdown's first step: deletes a movie still playing.
void ReleaseMovie();
