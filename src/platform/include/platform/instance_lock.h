// The single-instance guard: a lock on a file named after the program's mutex name.
//
// The lock file lives in $XDG_RUNTIME_DIR (per user and session), else in the temporary folder
// with the user id in its name, so that one user's running game never blocks another's. The lock
// is an flock on an open file description, released when the object goes or the process ends.
#pragma once
#include <string>
#include <string_view>

namespace plat {

enum class LockResult {
  kAcquired,     // this process is the only instance
  kHeldElsewhere,  // another process holds the lock
  kUnguarded,    // the lock file could not be made; run without the guard
};

class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock() { Release(); }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // nameSjis is the mutex name in Shift-JIS. Never blocks.
  LockResult Acquire(std::string_view nameSjis);
  void Release();
  bool Held() const { return fd_ >= 0; }
  // The lock file the last Acquire used; empty before.
  const std::string& Path() const { return path_; }

  // The lock file for a name, as Acquire would use it now.
  static std::string PathFor(std::string_view nameSjis);

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace plat
