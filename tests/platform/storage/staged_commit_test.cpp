// What a crash in the middle of a waveform save leaves, and how the next look at the
// folder deals with it: a journal that stands has its renames finished, so the new
// pair stands whole; a save that never reached its journal leaves the old pair; a
// journal that would reach outside its folder or over an ordinary file is not obeyed.
#include "platform/storage/staged_commit.h"

#include <gtest/gtest.h>

#include <map>

#include "support/test_files.h"
#include "support/test_platform.h"

namespace fenk::platform {
namespace {

using test::slurp;
using test::spit;
using test::TestRig;
using Folder = std::map<std::string, std::string>;

Folder folderOf(const std::filesystem::path& dir) {
  Folder f;
  for (const auto& name : test::entries(dir)) f[name] = slurp(dir / name);
  return f;
}

TEST(InterruptedCommit, TheNextLookAtTheFolderFinishesOrIgnoresIt) {
  const std::string journal = ".~WAVE.DSC.commit";
  const std::string names = ".~WAVE.DSC.7.0\nWAVE.DSC\n.~WAVE.WAV.7.1\nWAVE.WAV\n";
  struct Case {
    const char* label;
    Folder before;
    Folder after;
  };
  const std::vector<Case> cases = {
      {"killed between the two renames",
       {{"WAVE.DSC", "new dsc"},
        {"WAVE.WAV", "old wav"},
        {".~WAVE.WAV.7.1", "new wav"},
        {journal, names}},
       {{"WAVE.DSC", "new dsc"}, {"WAVE.WAV", "new wav"}}},
      {"killed before the first rename",
       {{"WAVE.DSC", "old dsc"},
        {"WAVE.WAV", "old wav"},
        {".~WAVE.DSC.7.0", "new dsc"},
        {".~WAVE.WAV.7.1", "new wav"},
        {journal, names}},
       {{"WAVE.DSC", "new dsc"}, {"WAVE.WAV", "new wav"}}},
      {"killed after the renames",
       {{"WAVE.DSC", "new dsc"}, {"WAVE.WAV", "new wav"}, {journal, names}},
       {{"WAVE.DSC", "new dsc"}, {"WAVE.WAV", "new wav"}}},
      {"killed while the journal was written: the old pair stays",
       {{"WAVE.DSC", "old dsc"},
        {"WAVE.WAV", "old wav"},
        {".~WAVE.DSC.7.0", "new dsc"},
        {".~WAVE.WAV.7.1", "new wav"},
        {journal + ".7", names.substr(0, 20)}},
       {{"WAVE.DSC", "old dsc"},
        {"WAVE.WAV", "old wav"},
        {".~WAVE.DSC.7.0", "new dsc"},
        {".~WAVE.WAV.7.1", "new wav"},
        {journal + ".7", names.substr(0, 20)}}},
      {"a journal reaching outside the folder",
       {{"WAVE.DSC", "old dsc"}, {".~x", "x"}, {journal, ".~x\n../WAVE.DSC\n.~x\nA\n"}},
       {{"WAVE.DSC", "old dsc"}, {".~x", "x"}, {journal, ".~x\n../WAVE.DSC\n.~x\nA\n"}}},
      {"a journal moving an ordinary file",
       {{"WAVE.DSC", "old dsc"}, {"OTHER", "o"}, {journal, "OTHER\nWAVE.DSC\n"}},
       {{"WAVE.DSC", "old dsc"}, {"OTHER", "o"}, {journal, "OTHER\nWAVE.DSC\n"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TestRig rig;
    for (const auto& [name, bytes] : c.before) spit(rig.dir / name, bytes);
    EXPECT_TRUE(rig.io->files.fileExists("wave.dsc"));
    EXPECT_EQ(folderOf(rig.dir), c.after);
    EXPECT_TRUE(rig.trapped.empty());
  }
}

TEST(InterruptedCommit, AJournalLeftAfterTheFolderWasSearchedIsFinishedAtTheNameLookedUp) {
  // The channel searches a folder once; a journal another run leaves there later is
  // still found by the look-up of the pair's own name.
  TestRig rig;
  spit(rig.dir / "WAVE.DSC", "old dsc");
  spit(rig.dir / "WAVE.WAV", "old wav");
  EXPECT_TRUE(rig.io->files.fileExists("WAVE.WAV"));  // the folder is searched: nothing to do
  spit(rig.dir / ".~WAVE.DSC.1.0", "new dsc");
  spit(rig.dir / ".~WAVE.WAV.1.1", "new wav");
  spit(rig.dir / ".~WAVE.DSC.commit", ".~WAVE.DSC.1.0\nWAVE.DSC\n.~WAVE.WAV.1.1\nWAVE.WAV\n");
  EXPECT_TRUE(rig.io->files.fileExists("wave.dsc"));
  EXPECT_EQ(folderOf(rig.dir), (Folder{{"WAVE.DSC", "new dsc"}, {"WAVE.WAV", "new wav"}}));
}

}  // namespace
}  // namespace fenk::platform
