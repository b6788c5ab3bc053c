// SPDX-License-Identifier: GPL-3.0-or-later
// Every writer under failure, step by step: for each (the waveform pair, the ASCII
// export, the configuration file, a printer's file, a screenshot, a key script's shot,
// fenk-convert's outputs and fenk-printview's pages) a clean run records the host
// calls it makes; then the disk fills up at every byte it writes (full, or the file
// too large), and each open, close and rename it makes fails in turn. Whatever fails,
// the folder holds either the old files exactly (and the failure is reported) or the
// new ones exactly (and the writer reports success), never a mixture and never a
// hidden file left behind; a failure of a file being written always counts; and a
// later run goes through.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

#include "files/ascii_export.h"
#include "files/config_file.h"
#include "files/files_fixture.h"
#include "files/waveform_files.h"
#include "output_files.h"
#include "platform/screen/png_writer.h"
#include "platform/screen/screen_model.h"
#include "platform/screen/shot_names.h"
#include "platform/storage/host_files.h"
#include "printview/page_outputs.h"
#include "support/faulty_files.h"
#include "support/pass_through_files.h"
#include "support/test_files.h"
#include "support/test_platform.h"

namespace fenk::files {
namespace {

namespace fs = std::filesystem;

using test::centred;
using test::keysAtWaits;
using test::slurp;
using test::spit;
using test::TestRig;
using test::typed;

using Folder = std::map<std::string, std::string>;  // name → contents

// The folder's files. A PDF records the second it was made: that is left out, so that
// two runs' PDFs compare equal.
Folder folderOf(const std::filesystem::path& dir) {
  static const std::regex made("\\(D:[0-9]{14}[^)]*\\)");
  Folder f;
  for (const auto& name : test::entries(dir)) {
    f[name] = slurp(dir / name);
    if (name.size() > 4 && name.substr(name.size() - 4) == ".pdf")
      f[name] = std::regex_replace(f[name], made, "(D:)");
  }
  return f;
}

// The folder in short: each name with its size and its first bytes.
std::string describe(const Folder& f) {
  std::string out;
  for (const auto& [name, bytes] : f)
    out += name + " (" + std::to_string(bytes.size()) + " bytes: " + bytes.substr(0, 20) + ") ";
  return out;
}

void putFolder(const std::filesystem::path& dir, const Folder& f) {
  for (const auto& e : std::filesystem::directory_iterator(dir))
    std::filesystem::remove_all(e.path());
  for (const auto& [name, bytes] : f) spit(dir / name, bytes);
}

// Passes every call to the host and records the opens, closes and renames; the n-th open, close or
// rename fails with `failErrno` (a failed close still releases the descriptor). fsync succeeds
// without reaching the disk: nothing here needs the data to survive the machine.
class StepFaults final : public test::PassThroughFiles {
 public:
  enum class Call { Open, Close, Rename };
  struct Step {
    Call call;
    std::string path;
    bool ofWrittenFile;  // an open that creates a file, or the close of one
  };

  std::vector<Step> steps;
  std::vector<std::int64_t> writeStarts;  // byte count over the save when each write began
  std::optional<std::size_t> failStep;
  int failErrno = EIO;

  int open(const std::string& path, int flags, unsigned mode) override {
    const bool creates = (flags & O_CREAT) != 0;
    if (record({Call::Open, path, creates})) return -failErrno;
    const int fd = host().open(path, flags, mode);
    if (fd >= 0) fds_[fd] = {path, creates};
    return fd;
  }
  std::int64_t pwrite(int fd, const void* data, std::size_t size, std::int64_t offset) override {
    writeStarts.push_back(written_);
    const std::int64_t n = host().pwrite(fd, data, size, offset);
    if (n > 0) written_ += n;
    return n;
  }
  std::int64_t write(int fd, const void* data, std::size_t size) override {
    writeStarts.push_back(written_);
    const std::int64_t n = host().write(fd, data, size);
    if (n > 0) written_ += n;
    return n;
  }
  int fsync(int) override { return 0; }
  int close(int fd) override {
    const auto [path, created] = fds_[fd];
    fds_.erase(fd);
    const int r = host().close(fd);
    if (record({Call::Close, path, created})) return -failErrno;
    return r;
  }
  int rename(const std::string& from, const std::string& to) override {
    if (record({Call::Rename, from + " -> " + to, false})) return -failErrno;
    return host().rename(from, to);
  }

  std::int64_t bytesWritten() const { return written_; }

 private:
  // True when this step is the one to fail.
  bool record(Step step) {
    steps.push_back(std::move(step));
    return failStep && *failStep == steps.size() - 1;
  }

  std::map<int, std::pair<std::string, bool>> fds_;
  std::int64_t written_ = 0;
};

struct Save {
  const char* label;
  Folder old;
  std::function<void(TestRig&)> prepare;  // the state whose files the save writes
  // Types the keys and saves through the host given (the program's saves end at the
  // closing message); a writer of the platform or a tool records its failure as -1.
  std::function<void(TestRig&, platform::HostFiles&)> run;
  std::string savedMessage;  // row 43 at the end; "" for a save that shows none
  std::string errorMessage;
};

// What a save leaves behind: the folder, row 43 and the failure numbers reported.
struct Outcome {
  Folder folder;
  std::string message;
  std::vector<int> trapped;
};

Outcome runSave(TestRig& rig, const Save& save, platform::HostFiles& host) {
  putFolder(rig.dir, save.old);
  rig.trapped.clear();
  rig.s.errorFlag = state::kFalse;
  rig.io->files.useHostFiles(host);
  rig.io->printers.useHostFiles(host);
  save.prepare(rig);
  save.run(rig, host);
  rig.io->files.useHostFiles(platform::systemHostFiles());
  rig.io->printers.useHostFiles(platform::systemHostFiles());
  return {folderOf(rig.dir), rig.rowText(43), rig.trapped};
}

void saveWaveformUntilTheClosingMessage(TestRig& rig, platform::HostFiles&) {
  keysAtWaits(rig, typed({"WAVE\r", "new description\r"}), false);
  EXPECT_THROW(saveWaveform(rig.s, *rig.io), test::KeysExhausted);
}

void exportUntilTheClosingMessage(TestRig& rig, platform::HostFiles&) {
  keysAtWaits(rig, typed({"data\r"}), false);
  EXPECT_THROW(exportAscii(rig.s, *rig.io), test::KeysExhausted);
}

void fillSamples(TestRig& rig) {
  rig.s.current = {5, state::Fixed4::fromRaw(2000), 4095, -1};
  for (int k = 0; k < state::kSampleCells; ++k)
    rig.s.ch1Samples[static_cast<std::size_t>(k)] = static_cast<std::int16_t>((k * 13) & 255);
}

// A pair of fenk-convert's, different from column to column.
convert::Pair toolPair() {
  convert::Pair p;
  p.description = "a test pair";
  p.settings = {5, state::Fixed4::fromRaw(500), 4095, state::kTrue};
  for (int k = 0; k <= 4095; ++k) p.samples.push_back(static_cast<std::uint8_t>(k * 37 + k / 7));
  return p;
}

// fenk-convert writing `name` (of the kind `kind`) over an older file of that name.
Save convertOutput(const char* name, convert::Kind kind) {
  Folder old = {{name, "an older output"}};
  if (kind == convert::Kind::Pair) old = {{"OUT.DSC", "old\r\n"}, {"OUT.WAV", "old samples"}};
  return {name,
          old,
          [](TestRig&) {},
          [name, kind](TestRig& rig, platform::HostFiles& host) {
            convert::ToolPlatform tool;
            convert::Options o;
            o.force = true;
            try {
              convert::writeOutput(host, tool, name, kind, {toolPair()}, o);
            } catch (const convert::FileError&) {
              rig.trapped.push_back(-1);
            }
          },
          "",
          ""};
}

// fenk-printview's pages of a one-page job, as PNG or as a PDF, over older ones.
Save printviewPages(bool pdf) {
  const Folder old = pdf ? Folder{{"job.pdf", "an older PDF"}} : Folder{{"job-1.png", "older"}};
  return {pdf ? "fenk-printview PDF" : "fenk-printview PNG",
          old,
          [](TestRig&) {},
          [pdf](TestRig& rig, platform::HostFiles& host) {
            // What the tool says of each page and failure is not looked at here.
            std::ostringstream said;
            std::streambuf* const out = std::cout.rdbuf(said.rdbuf());
            std::streambuf* const err = std::cerr.rdbuf(said.rdbuf());
            const std::string job = slurp(fs::path(FENK_PRINTVIEW_CORPUS) / "pcl-two-rows.prn");
            printview::PageWriter writer(host, {pdf, false, printview::Paper::printed}, false,
                                         pdf ? "job.pdf" : "job", {});
            for (auto& page : printview::decodePrintJob(job)) writer.page(std::move(page));
            if (writer.finish() != printview::kWritten) rig.trapped.push_back(-1);
            std::cout.rdbuf(out);
            std::cerr.rdbuf(err);
          },
          "",
          ""};
}

std::vector<Save> allSaves() {
  return {
      {"waveform pair",
       {{"WAVE.DSC", "old\r\n 1 \r\n 1 \r\n .001 \r\n 4095 \r\n 0 \r\n"},
        {"WAVE.WAV", std::string(4097, '\x07')},
        {"OTHER.WAV", "not touched"}},
       fillSamples,
       saveWaveformUntilTheClosingMessage,
       "File saved OK. Press any key...",
       "ERROR while saving file. Press any key..."},
      {"ASCII export",
       {{"DATA.ASC", " 1\r\n 2\r\n"}, {"OTHER.WAV", "not touched"}},
       fillSamples,
       exportUntilTheClosingMessage,
       "data.ASC saved OK. Press any key...",
       "ERROR while saving ASCII file. Press any key..."},
      {"configuration file",
       {{"GORVFENK.CFG", " 632 \r\n 0 \r\n-1 \r\n 2 \r\n .5 \r\n 8191 \r\n-1 \r\n"}},
       [](TestRig& rig) {
         rig.s.portBase = 956;
         rig.s.current = {50, state::Fixed4::fromRaw(20), 16383, 0};
       },
       [](TestRig& rig, platform::HostFiles&) { saveConfiguration(rig.s, *rig.io); },
       "",
       ""},
      {"printer file",
       {{"LPT1.PRN", "an earlier job\r\n"}},
       [](TestRig&) {},
       [](TestRig& rig, platform::HostFiles&) {
         rig.io->files.openFile("LPT1", platform::FileMode::Binary);
         for (int k = 0; k < 40; ++k) rig.io->files.writeBytes(std::string(100, 'a' + k % 26));
         rig.io->files.closeFiles();
       },
       "",
       ""},
      {"screenshot",
       {{"FENK0000.PNG", "the user's own"}},
       [](TestRig&) {},
       [](TestRig& rig, platform::HostFiles& host) {
         const auto& model = rig.io->screen.model();
         if (!platform::writeScreenshot(host, rig.dir, model.pageData(0)).empty())
           rig.trapped.push_back(-1);
       },
       "",
       ""},
      {"key script's shot",
       {{"shot.png", "an older shot"}},
       [](TestRig&) {},
       [](TestRig& rig, platform::HostFiles& host) {
         std::string why;
         if (!platform::writeIndexedPng("shot.png", rig.io->screen.model().pageData(0),
                                        platform::kScreenWidth, platform::kScreenHeight, why, host))
           rig.trapped.push_back(-1);
       },
       "",
       ""},
      convertOutput("out.csv", convert::Kind::Csv),
      convertOutput("out.png", convert::Kind::Png),
      convertOutput("out.wav", convert::Kind::Audio),
      convertOutput("out.sr", convert::Kind::Session),
      convertOutput("OUT", convert::Kind::Pair),
      printviewPages(false),
      printviewPages(true),
  };
}

// The bytes at which the disk fills: every byte within 64 of the start or end of a
// write, every 61st in between.
std::vector<std::int64_t> diskFullPoints(const StepFaults& clean) {
  std::vector<std::int64_t> edges = clean.writeStarts;
  edges.push_back(clean.bytesWritten());
  std::vector<std::int64_t> points;
  for (std::int64_t b = 0; b < clean.bytesWritten();) {
    points.push_back(b);
    bool nearEdge = false;
    for (auto e : edges) nearEdge = nearEdge || (b + 64 > e && b < e + 64);
    b += nearEdge ? 1 : 61;
  }
  return points;
}

// Checks that a failed or successful save left the folder whole; true when it failed.
bool expectOldOrNew(const Outcome& got, const Save& save, const Outcome& clean) {
  const bool failed = !got.trapped.empty();
  const Folder& expected = failed ? save.old : clean.folder;
  EXPECT_TRUE(got.folder == expected)
      << (failed ? "failed" : "reported success") << ", left " << describe(got.folder)
      << "instead of " << describe(expected);
  if (failed) {
    EXPECT_EQ(got.message, save.errorMessage.empty() ? "" : centred(save.errorMessage));
  } else {
    EXPECT_EQ(got.message, clean.message);
  }
  return failed;
}

TEST(WriterFaults, EveryByteAndEveryStepOfEveryWriterFailsCleanly) {
  for (const Save& save : allSaves()) {
    SCOPED_TRACE(save.label);
    TestRig rig;
    StepFaults recorder;
    const Outcome clean = runSave(rig, save, recorder);
    ASSERT_TRUE(clean.trapped.empty());
    ASSERT_NE(clean.folder, save.old);
    EXPECT_EQ(clean.message, save.savedMessage.empty() ? "" : centred(save.savedMessage));

    // The disk fills up, or the file grows too large, by turns: the failing write
    // reports 61 and nothing is replaced.
    int turn = 0;
    for (const std::int64_t b : diskFullPoints(recorder)) {
      const int full = turn++ % 2 == 0 ? ENOSPC : EFBIG;
      SCOPED_TRACE("disk full after byte " + std::to_string(b) + ", " + std::strerror(full));
      StepFaults steps;
      test::FaultyFiles faulty(test::FaultPlan{}, steps);
      faulty.plan().diskFullAfterBytes = b;
      faulty.plan().diskFullErrno = full;
      const Outcome got = runSave(rig, save, faulty);
      ASSERT_TRUE(expectOldOrNew(got, save, clean));
      const bool reported =
          std::find(got.trapped.begin(), got.trapped.end(), 61) != got.trapped.end() ||
          got.trapped == std::vector<int>{-1};
      EXPECT_TRUE(reported);
    }

    // Each open, close and rename fails in turn.
    for (std::size_t n = 0; n < recorder.steps.size(); ++n) {
      const StepFaults::Step& step = recorder.steps[n];
      const char* const callNames[] = {"open", "close", "rename"};
      SCOPED_TRACE("step " + std::to_string(n) + ": " + callNames[static_cast<int>(step.call)] +
                   " " + step.path);
      StepFaults steps;
      steps.failStep = n;
      steps.failErrno = step.call == StepFaults::Call::Open ? EACCES : EIO;
      const Outcome got = runSave(rig, save, steps);
      const bool failed = expectOldOrNew(got, save, clean);
      if (step.ofWrittenFile) {
        EXPECT_TRUE(failed);
      }
    }

    // The program goes on: the next save, without faults, replaces the old files.
    const Outcome after = runSave(rig, save, platform::systemHostFiles());
    EXPECT_EQ(after.folder, clean.folder);
    EXPECT_TRUE(after.trapped.empty());
  }
}

}  // namespace
}  // namespace fenk::files
