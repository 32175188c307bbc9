// Movie playback: a file decoded into frames shown over a window's client area and sound played
// on a buffer of the engine's sound device, with the end reported as an event.
//
// Every call is made on the main thread; the player decodes on threads of its own and presents
// frames only inside GetEvent.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio.h"
#include "platform/types.h"

namespace plat {

// The event posted once when the movie has played to its end.
constexpr int32_t kMovieComplete = 1;

class MoviePlayer {
 public:
  virtual ~MoviePlayer() = default;
  // Opens a native path for the window's client area; the sound goes to `sound` (none when
  // null). False, with the reason in `error`, when the file cannot be played: it needs a
  // decodable video stream.
  virtual bool Open(const std::string& nativePath, WindowHandle window, SoundDevice* sound,
                    std::string& error) = 0;
  // Starts decoding, the sound and the overlay; false when the player cannot start.
  virtual bool Play() = 0;
  // Silences at once and ends the threads; the last frame stays shown until Close.
  virtual bool Stop() = 0;
  // Shows the frame due now and takes one event, waiting at most `timeoutMs` on the platform
  // clock; false when none came.
  virtual bool GetEvent(int32_t& code, uint32_t timeoutMs) = 0;
  // Stops and turns the overlay off; harmless when nothing is open.
  virtual void Close() = 0;
};

// A player on the platform's decoders.
std::unique_ptr<MoviePlayer> NewMoviePlayer();

}  // namespace plat
