// The audio event waiters in use, so that a stop can wait until every one of them is idle.
#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio.h"

namespace plat {
namespace {

std::mutex& WatchedMutex() {
  static std::mutex m;
  return m;
}

std::vector<AudioEvents*>& Watched() {
  static std::vector<AudioEvents*> watched;
  return watched;
}

}  // namespace

void WatchEventWaiter(AudioEvents* events) {
  std::lock_guard<std::mutex> lock(WatchedMutex());
  Watched().push_back(events);
}

void UnwatchEventWaiter(AudioEvents* events) {
  std::lock_guard<std::mutex> lock(WatchedMutex());
  std::erase(Watched(), events);
}

void AwaitIdleEventWaiters() {
  std::lock_guard<std::mutex> lock(WatchedMutex());
  for (AudioEvents* events : Watched()) {
    // Sleeping, not spinning: a spinning waiter would take the time the refill thread needs.
    while (!events->IsIdle()) std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

}  // namespace plat
