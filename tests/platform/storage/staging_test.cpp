// SPDX-License-Identifier: GPL-3.0-or-later
// The staged save every writer uses: each staged file new, under a name of the staged
// form that no one can guess, even when the host has no random numbers; in the tools,
// removed by SIGINT, SIGTERM and SIGHUP, which then end the process as they would;
// left by a process killed outright, removed by the next look at the folder once that
// process is gone. A Staging holds its folder's save lock from its first file to its
// commit or its end (the lock that keeps a look at the folder from taking its files
// for leftovers), and its files are gone after either.
#include "platform/storage/staging.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "platform/quit_signals.h"
#include "platform/storage/dos_names.h"
#include "platform/storage/folder_lock.h"
#include "platform/storage/host_files.h"
#include "platform/storage/staged_commit.h"
#include "platform/storage/staged_names.h"
#include "support/faulty_files.h"
#include "support/test_files.h"

namespace fenk::platform {
namespace {

namespace fs = std::filesystem;

class StagedSave : public ::testing::Test {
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

// A staged file for `name` in `dir`, made and closed through `host`; its name.
std::string stagedFile(HostFiles& host, const fs::path& dir, const std::string& name) {
  std::string temp;
  const int fd = createStagedFile(host, dir.string(), name, temp);
  if (fd >= 0) ::close(fd);
  return temp;
}

// A planted name can only make a save try the next one: with random numbers, and with
// the clock's when the host has none, no two names come out alike.
TEST_F(StagedSave, EachFileIsNewUnderAnUnguessableNameOfTheStagedForm) {
  const std::regex form("\\.~out\\.png\\." + std::to_string(::getpid()) + "\\.[1-9][0-9]{8}");
  for (const int randomErrno : {0, ENOSYS}) {
    SCOPED_TRACE(randomErrno);
    test::FaultPlan plan;
    plan.randomErrno = randomErrno;
    test::FaultyFiles host(plan);
    std::set<std::string> names;
    for (int k = 0; k < 8; ++k)
      names.insert(fs::path(stagedFile(host, dir_, "out.png")).filename().string());
    EXPECT_EQ(names.size(), 8u);
    for (const auto& n : names) EXPECT_TRUE(std::regex_match(n, form)) << n;
    for (const auto& n : names) fs::remove(dir_ / n);
  }
  // A link planted under a name never leads the write anywhere: that name is skipped.
  test::spit(dir_ / "victim", "keep me");
  for (int k = 0; k < 4; ++k) {
    const std::string temp = stagedFile(systemHostFiles(), dir_, "out.png");
    fs::remove(temp);
    fs::create_symlink(dir_ / "victim", temp);
  }
  EXPECT_EQ(test::slurp(dir_ / "victim"), "keep me");
}

// A new staged file for `name` in `dir`, written, closed and kept in `staging`.
StagedRename stageText(Staging& staging, const fs::path& dir, const std::string& name,
                       std::string_view text) {
  ResolvedName target;
  target.path = (dir / name).string();
  target.directory = dir.string();
  target.exists = fs::exists(fs::symlink_status(dir / name));
  const StagedOpen file = staging.open(target);
  EXPECT_GE(file.fd, 0) << file.reason;
  EXPECT_EQ(staging.writeWhole(file, text), 0);
  return file.names;
}

TEST_F(StagedSave, AQuitSignalRemovesTheFileAndEndsTheProcessAsItWould) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    int status = 0;
    const std::string temp = inChild(
        [&](int out) {
          endOnQuitSignals();
          Staging staging;
          const StagedRename names = stageText(staging, dir_, "out.csv", "partial");
          tell(out, names.temp);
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
        endOnQuitSignals();
        Staging staging;
        const StagedRename names = stageText(staging, dir_, "o.sr", "partial");
        {
          const QuitSignalsHeld held;
          ::raise(SIGTERM);
          tell(out, fs::exists(names.temp) ? names.temp : "");
        }
        _exit(3);
      },
      status);
  ASSERT_FALSE(temp.empty());
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_FALSE(fs::exists(temp));
}

// Under nohup a quit signal is ignored, and stays so: the run goes on, and its staged
// file with it.
TEST_F(StagedSave, AQuitSignalTheCallerIgnoresStaysIgnored) {
  int status = 0;
  const std::string temp = inChild(
      [&](int out) {
        ::signal(SIGHUP, SIG_IGN);
        endOnQuitSignals();
        Staging staging;
        const StagedRename names = stageText(staging, dir_, "out.csv", "partial");
        ::raise(SIGHUP);
        tell(out, fs::exists(names.temp) ? names.temp : "");
        _exit(4);
      },
      status);
  EXPECT_FALSE(temp.empty()) << "the staged file went";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4) << status;
}

TEST_F(StagedSave, AFileThatAGoneProcessLeftIsRemovedByTheNextLookAtTheFolder) {
  int status = 0;
  const std::string temp =
      inChild([&](int out) { tell(out, stagedFile(systemHostFiles(), dir_, "out.csv")); }, status);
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

TEST_F(StagedSave, AStagingHoldsItsFolderLockUntilItsCommitOrItsEnd) {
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
      Staging staging;
      const std::string temp = stageText(staging, dir_, c.name, "new").temp;
      EXPECT_EQ(tryLock(dir_), EWOULDBLOCK);
      EXPECT_TRUE(fs::exists(temp));
      if (c.commit >= 0) {
        const CommitFailure f =
            staging.commit(c.commit == 1 ? Placement::Replace : Placement::FreeName);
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
