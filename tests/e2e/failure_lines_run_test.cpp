// SPDX-License-Identifier: GPL-3.0-or-later
// Headless runs of the fenk binary whose files and printers fail for real: a save into
// a folder that is not there, a disk that takes no more (a file size limit), a folder
// the user may not write to, printer routes that fill up or end before they have read
// the job. The message line keeps its texts; standard error gets one line for each
// failure, naming the operation, the file or route and the host's reason, and a
// printer command's own error output comes through. A printer command that keeps the
// run waiting does not keep SIGTERM from ending it as Q does.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/run_folder.h"

namespace {

namespace fs = std::filesystem;
using fenk::test::slurp;

using RunResult = fenk::test::ProgramRun;

class FailureLinesRun : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = fenk::test::freshRunFolder("fenk-failure-lines"); }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }

  // The binary headless in the folder with `script` as its keys and `settings` in its
  // environment.
  fenk::test::Launch launch(const std::string& script, std::vector<std::string> settings = {}) {
    std::ofstream(dir_ / ".keys", std::ios::binary) << script;
    settings.insert(settings.begin(),
                    {"FENK_VIDEO=headless", "FENK_KEYS_TIMEOUT=5", "FENK_KEYS=.keys"});
    return fenk::test::fenkLaunch(dir_, {}, fenk::test::environmentWith(settings, {"FENK_KEYS"}));
  }
  RunResult run(const std::string& script, std::vector<std::string> settings = {}) {
    return fenk::test::runProgram(launch(script, std::move(settings)));
  }
  fs::path dir_;
};

// Keys enough for every "Press any key..." of a failing save, then Q; the keys left
// over are ignored at the menu.
const std::string kThenQuit = std::string(12, 'k') + "Q";

TEST_F(FailureLinesRun, ASaveIntoAFolderThatIsNotThere) {
  const RunResult r = run("SNO\\WAVE<Enter>sine<Enter>" + kThenQuit);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "FENK terminated correctly.\n");
  // The description file's open fails; its six lines on the closed channel, the sample
  // file's open and the first sample written to it fail for that one reason, each on
  // the message line, and say nothing more on standard error.
  EXPECT_EQ(r.err, "fenk: saving NO/WAVE.DSC: a folder in the name does not exist\n");
}

TEST_F(FailureLinesRun, ASaveThatTheDiskCannotHold) {
  // A file size limit of 8 KiB: the 32768 sample bytes do not fit (SIGXFSZ ignored).
  fenk::test::Launch limited = launch("SWAVE<Enter>sine<Enter>" + kThenQuit);
  limited.fileSize_bytes = 8192;
  const RunResult r = fenk::test::runProgram(limited);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "fenk: saving WAVE.WAV: File too large\n");
  EXPECT_FALSE(fs::exists(dir_ / "WAVE.WAV"));
  EXPECT_TRUE(fs::exists(dir_ / "GORVFENK.CFG"));
}

TEST_F(FailureLinesRun, AFileSizeLimitFailsTheSaveAndDoesNotKillTheRun) {
  // As a shell leaves it: SIGXFSZ at its default, which would end the run mid-write.
  std::ofstream(dir_ / "WAVE.DSC", std::ios::binary) << "old description";
  fenk::test::Launch limited = launch("SWAVE<Enter>sine<Enter>" + kThenQuit);
  limited.fileSize_bytes = 8192;
  limited.fileSizeSignalKept = true;
  const RunResult r = fenk::test::runProgram(limited);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "FENK terminated correctly.\n");
  EXPECT_EQ(r.err, "fenk: saving WAVE.WAV: File too large\n");
  EXPECT_EQ(slurp(dir_ / "WAVE.DSC"), "old description");
  EXPECT_FALSE(fs::exists(dir_ / "WAVE.WAV"));
}

TEST_F(FailureLinesRun, ClosedStandardStreamsTakeNoFileOrPipeOfTheRun) {
  // Standard output and error closed: the failing save's lines go nowhere, and the run
  // goes on to the second save and quits as Q does.
  fenk::test::Launch closed = launch("SNO\\WAVE<Enter>sine<Enter>" + kThenQuit.substr(0, 12) +
                                     "SGOOD<Enter>good<Enter>" + kThenQuit);
  closed.closedStreams = {1, 2};
  const RunResult r = fenk::test::runProgram(closed);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(fs::exists(dir_ / "GOOD.DSC"));
  EXPECT_TRUE(fs::exists(dir_ / "GOOD.WAV"));
  EXPECT_TRUE(fs::exists(dir_ / "GORVFENK.CFG"));
}

TEST_F(FailureLinesRun, ASaveIntoAFolderTheUserMayNotWriteTo) {
  // Permissions do not bind root: root runs the program as the user nobody. The build
  // may lie in a folder nobody cannot enter (a clone in root's home folder, or in a
  // mktemp -d folder), so nobody runs a copy of the program in the test's own folder.
  fenk::test::Launch save = launch("SRO\\WAVE<Enter>sine<Enter>" + kThenQuit);
  if (geteuid() == 0) {
    fenk::test::Launch probe;
    probe.program = "setpriv";
    probe.args = {"--version"};
    probe.env = save.env;
    if (fenk::test::runProgram(probe).status == 127) GTEST_SKIP() << "root, no setpriv";
    ASSERT_EQ(chown(dir_.c_str(), 65534, 65534), 0);
    const fs::path copy = dir_ / ".fenk";
    fs::copy_file(save.program, copy);
    fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    save.args = {"--reuid=65534", "--regid=65534", "--clear-groups", copy.string()};
    save.program = "setpriv";
    probe.args = {"--reuid=65534", "--regid=65534", "--clear-groups", copy.string(), "--version"};
    probe.dir = dir_;
    if (fenk::test::runProgram(probe).status != 0)
      GTEST_SKIP() << "the user nobody cannot reach " << dir_.string()
                   << " (a folder above it is private): no run without root's rights";
  }
  fs::create_directory(dir_ / "RO");
  fs::permissions(dir_ / "RO", fs::perms::owner_read | fs::perms::owner_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
  const RunResult r = fenk::test::runProgram(save);
  EXPECT_EQ(r.status, 0);
  // The message line shows each failing step as ever; standard error names the one cause.
  EXPECT_EQ(r.err,
            "fenk: saving RO/WAVE.DSC: cannot create a file in the folder RO: Permission denied\n");
}

TEST_F(FailureLinesRun, PrinterRoutesThatFailAndACommandsOwnErrorOutput) {
  // The Epson dump to each port in turn; each failure waits for a key.
  const RunResult r = run("P21kP22kP23k" + kThenQuit,
                          {"FENK_LPT1=/dev/full", "FENK_LPT2=|true",
                           "FENK_LPT3=|echo the spooler says no >&2; cat >/dev/null; exit 2"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "FENK terminated correctly.\n");
  EXPECT_EQ(r.err,
            "fenk: printing to LPT1 (/dev/full): No space left on device\n"
            "fenk: printing to LPT2 (|true): the command ended before it had read the whole job\n"
            "the spooler says no\n"
            "fenk: printing to LPT3 (|echo the spooler says no >&2; cat >/dev/null; exit 2): the "
            "command exited with status 2\n");
}

TEST_F(FailureLinesRun, APrinterCommandThatKeepsTheRunWaitingStillLetsSigtermEndIt) {
  // The command never reads its job and runs for a minute; its shell writes its number
  // first, so the test can end it afterwards.
  fenk::test::RunningProgram fenk(launch("P21", {"FENK_LPT1=|echo $$ >started; exec sleep 60"}));
  for (int i = 0; i < 500 && slurp(dir_ / "started").empty(); ++i) usleep(10000);
  const std::string started = slurp(dir_ / "started");
  usleep(200000);  // into the wait for the command's end
  fenk.signal(SIGTERM);
  const RunResult r = fenk.finish(10);  // a limit that only catches a hang
  if (!started.empty()) kill(std::stoi(started), SIGKILL);
  ASSERT_FALSE(started.empty()) << "the print did not start";
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "FENK terminated correctly.\n");
  EXPECT_EQ(r.err,
            "fenk: printing to LPT1 (|echo $$ >started; exec sleep 60): the program was asked "
            "to quit before the command had ended; it goes on by itself\n");
}

}  // namespace
