// The single-instance guard: a lock on a file named after the program's mutex name.
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/encoding.h"

namespace plat {

std::string InstanceLock::PathFor(std::string_view nameSjis) {
  // A mutex name may hold backslashes (a namespace prefix) and other characters a file name
  // cannot; they become underscores.
  std::string file = SjisToUtf8(nameSjis);
  for (char& c : file) {
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  }
  if (file.empty() || file[0] == '.') file.insert(0, 1, '_');

  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return std::string(runtime) + "/" + file + ".lock";
  const char* temp = std::getenv("TMPDIR");
  std::string folder = temp && temp[0] == '/' ? temp : "/tmp";
  // The temporary folder is shared by every user: the name carries the user id, as a mutex is
  // private to the user's session.
  return folder + "/" + file + "-" + std::to_string(static_cast<unsigned long>(::getuid())) + ".lock";
}

LockResult InstanceLock::Acquire(std::string_view nameSjis) {
  Release();
  path_ = PathFor(nameSjis);
  // No symlink is followed (the folder may be shared), and the descriptor is not inherited by
  // programs started later, which would otherwise keep the lock after this process ends.
  int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return LockResult::kUnguarded;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? LockResult::kHeldElsewhere : LockResult::kUnguarded;
  }
  fd_ = fd;
  return LockResult::kAcquired;
}

void InstanceLock::Release() {
  if (fd_ < 0) return;
  // The file stays: removing it would let a third process lock a new file while a second one
  // still waits on the old.
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace plat
