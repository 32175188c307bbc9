#include <algorithm>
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
    while (!events->IsIdle()) std::this_thread::yield();
  }
}

}  // namespace plat
