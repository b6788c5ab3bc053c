// SPDX-License-Identifier: GPL-3.0-or-later
// The companion tools' temporary files: each one new, under a name of the program's
// staged form that no one can guess; removed by SIGINT, SIGTERM and SIGHUP, which then
// end the process as they would; and, left by a process killed outright, removed by
// the next look at the folder once that process is gone. A StagedTempFile holds its
// folder's save lock from its making to its commit or its end (the lock that keeps a
// look at the folder from taking it for a leftover), and is gone after either.
#include "platform/storage/staged_temp.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "platform/storage/folder_lock.h"
#include "platform/storage/host_files.h"
#include "platform/storage/staged_commit.h"
#include "support/test_files.h"

namespace fenk::platform {
namespace {

namespace fs = std::filesystem;

class StagedTemp : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = test::freshFolder("fenk-staged-temp"); }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs `body` in a child process, which writes the temporary file's name into a pipe;
  // the name, and the child's wait status in `status`.
  template <class Body>
  std::string inChild(Body body, int& status) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(fds[0]);
      body(fds[1]);
      _exit(0);
    }
    ::close(fds[1]);
    std::string name;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
      name.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    ::waitpid(child, &status, 0);
    return name;
  }

  fs::path dir_;
};

void tell(int fd, const std::string& text) {
  [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
  ::close(fd);
}

TEST_F(StagedTemp, EachFileIsNewUnderAnUnguessableNameOfTheStagedForm) {
  const std::string target = (dir_ / "out.png").string();
  std::set<std::string> names;
  for (int k = 0; k < 8; ++k) {
    std::string temp;
    const int fd = createStagedTemp(target, temp);
    ASSERT_GE(fd, 0);
    ::close(fd);
    names.insert(fs::path(temp).filename().string());
  }
  EXPECT_EQ(names.size(), 8u);
  const std::regex form("\\.~out\\.png\\." + std::to_string(::getpid()) + "\\.[1-9][0-9]{8}");
  for (const auto& n : names) EXPECT_TRUE(std::regex_match(n, form)) << n;
}

TEST_F(StagedTemp, AQuitSignalRemovesTheFileAndEndsTheProcessAsItWould) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    int status = 0;
    const std::string temp = inChild(
        [&](int out) {
          std::string name;
          const int fd = createStagedTemp((dir_ / "out.csv").string(), name);
          removeOnQuitSignals(name);
          [[maybe_unused]] const ssize_t n = ::write(fd, "partial", 7);
          tell(out, name);
          ::raise(sig);
        },
        status);
    ASSERT_FALSE(temp.empty());
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_FALSE(fs::exists(temp));
  }
  // Held back, the signal comes once they are let through, and removes the file then.
  int status = 0;
  const std::string temp = inChild(
      [&](int out) {
        std::string name;
        ::close(createStagedTemp((dir_ / "o.sr").string(), name));
        removeOnQuitSignals(name);
        {
          const QuitSignalsHeld held;
          ::raise(SIGTERM);
          tell(out, fs::exists(name) ? name : "");
        }
        _exit(3);
      },
      status);
  ASSERT_FALSE(temp.empty());
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_FALSE(fs::exists(temp));
}

TEST_F(StagedTemp, AFileThatAGoneProcessLeftIsRemovedByTheNextLookAtTheFolder) {
  int status = 0;
  const std::string temp = inChild(
      [&](int out) {
        std::string name;
        ::close(createStagedTemp((dir_ / "out.csv").string(), name));
        tell(out, name);
      },
      status);
  ASSERT_TRUE(fs::exists(temp));
  finishInterruptedCommits(systemHostFiles(), dir_.string());
  EXPECT_FALSE(fs::exists(temp));
}

// 0 when the folder's lock can be taken at once (and gives it back), or the error.
int tryLock(const fs::path& folder) {
  FolderLock probe;
  const int e = lockFolder(systemHostFiles(), folder.string(), 0, probe);
  unlockFolder(systemHostFiles(), probe);
  return e;
}

TEST_F(StagedTemp, AStagedFileHoldsItsFolderLockUntilItsCommitOrItsEnd) {
  const struct {
    const char* name;
    int commit;  // 1: replacing, 0: under a free name only, -1: not committed
    int hostErrno;
    const char* standing;  // what stands under the name afterwards
  } cases[] = {
      {"new.csv", 0, 0, "new"},
      {"taken.csv", 1, 0, "new"},
      {"taken.csv", 0, EEXIST, "old"},
      {"dropped.csv", -1, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.commit));
    test::spit(dir_ / "taken.csv", "old");
    {
      StagedTempFile staged;
      ASSERT_EQ(staged.lock(dir_.string()), 0);
      const int fd = staged.create((dir_ / c.name).string());
      ASSERT_GE(fd, 0);
      [[maybe_unused]] const ssize_t n = ::write(fd, "new", 3);
      ::close(fd);
      const std::string temp = staged.path();
      EXPECT_EQ(tryLock(dir_), EWOULDBLOCK);
      EXPECT_TRUE(fs::exists(temp));
      if (c.commit >= 0) {
        const CommitFailure f = staged.commit(c.commit == 1);
        EXPECT_EQ(f.hostErrno, c.hostErrno);
        EXPECT_EQ(tryLock(dir_), 0);
      }
    }
    EXPECT_EQ(tryLock(dir_), 0);
    if (c.standing)
      EXPECT_EQ(test::slurp(dir_ / c.name), c.standing);
    else
      EXPECT_FALSE(fs::exists(dir_ / c.name));
    fs::remove(dir_ / "new.csv");
    EXPECT_EQ(test::entries(dir_), (std::set<std::string>{"taken.csv"}));
  }
}

}  // namespace
}  // namespace fenk::platform
