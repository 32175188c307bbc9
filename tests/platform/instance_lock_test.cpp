#include "platform/instance_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

constexpr const char* kName = "Pelmar Corvane";

// A runtime folder of this test's own, removed afterwards.
class RuntimeFolder {
 public:
  RuntimeFolder() {
    char pattern[] = "/tmp/lock_test_XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~RuntimeFolder() {
    ::unlink((path_ + "/" + kName + ".lock").c_str());
    ::rmdir(path_.c_str());
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Runs the start of a second instance in a child process with the given runtime folder: exit
// code 1 when the lock is held elsewhere, as the program ends then, else 0.
int SecondInstance(const std::string& runtime) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    plat::InstanceLock lock;
    ::_exit(lock.Acquire(kName) == plat::LockResult::kHeldElsewhere ? 1 : 0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InstanceLock, SecondProcessIsRefusedWhileTheFirstHoldsIt) {
  RuntimeFolder runtime;
  ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  plat::InstanceLock lock;
  ASSERT_EQ(lock.Acquire(kName), plat::LockResult::kAcquired);
  EXPECT_EQ(lock.Path(), runtime.Path() + "/Pelmar Corvane.lock");
  EXPECT_EQ(SecondInstance(runtime.Path()), 1);
  lock.Release();
  EXPECT_EQ(SecondInstance(runtime.Path()), 0);
  // The lock file itself stays, so a later instance locks the same file.
  struct stat st {};
  EXPECT_EQ(::stat(lock.Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(InstanceLock, SeparateRuntimeFoldersDoNotCollide) {
  RuntimeFolder first, second;
  ::setenv("XDG_RUNTIME_DIR", first.Path().c_str(), 1);
  plat::InstanceLock lock;
  ASSERT_EQ(lock.Acquire(kName), plat::LockResult::kAcquired);
  EXPECT_EQ(SecondInstance(second.Path()), 0);
  EXPECT_EQ(SecondInstance(first.Path()), 1);
}

TEST(InstanceLock, LockEndsWithTheProcess) {
  RuntimeFolder runtime;
  // A child takes the lock and dies without releasing it.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    static plat::InstanceLock held;  // _exit runs no destructor
    ::_exit(held.Acquire(kName) == plat::LockResult::kAcquired ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  plat::InstanceLock lock;
  EXPECT_EQ(lock.Acquire(kName), plat::LockResult::kAcquired);
}

TEST(InstanceLock, UnmakeableLockFileRunsUnguarded) {
  ::setenv("XDG_RUNTIME_DIR", "/nonexistent/runtime", 1);
  plat::InstanceLock lock;
  EXPECT_EQ(lock.Acquire(kName), plat::LockResult::kUnguarded);
  EXPECT_FALSE(lock.Held());
}

TEST(InstanceLock, FallsBackToTheTemporaryFolderPerUser) {
  RuntimeFolder temp;
  ::unsetenv("XDG_RUNTIME_DIR");
  ::setenv("TMPDIR", temp.Path().c_str(), 1);
  std::string expected = temp.Path() + "/Pelmar Corvane-" + std::to_string(::getuid()) + ".lock";
  EXPECT_EQ(plat::InstanceLock::PathFor(kName), expected);
  // Separators in the name never reach the folder structure.
  EXPECT_EQ(plat::InstanceLock::PathFor("Global\\a/b"),
            temp.Path() + "/Global_a_b-" + std::to_string(::getuid()) + ".lock");
  // A symlink planted under the lock file's name is not followed.
  std::string target = temp.Path() + "/target";
  ASSERT_EQ(::symlink(target.c_str(), expected.c_str()), 0);
  plat::InstanceLock lock;
  EXPECT_EQ(lock.Acquire(kName), plat::LockResult::kUnguarded);
  EXPECT_NE(::access(target.c_str(), F_OK), 0);
  ::unlink(expected.c_str());
}

}  // namespace
